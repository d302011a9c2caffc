#include "host/app/DbCommand.h"

#include "host/core/Errors.h"
#include "host/db/SchemaInstaller.h"
#include "host/db/TXDatabase.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace {

void Print(QTextStream &out, const QStringList &lines, const QString &nothing)
{
    for (const QString &line : lines)
        out << line << '\n';
    if (lines.isEmpty())
        out << nothing << '\n';
    out.flush();
}

} // namespace

QString SqliteFile(const QString &url)
{
    static const QString prefix = QStringLiteral("sqlite:");
    if (!url.startsWith(prefix, Qt::CaseInsensitive))
        return QString();
    const QString path = url.mid(prefix.size());
    return path == QLatin1String(":memory:") ? QString() : path;
}

QString Kv8Usage()
{
    return QStringLiteral("usage: kv8 [--database URL] [--user ID]\n"
                          "       kv8 [--database URL] --menu CODE [--menu CODE ...] [--answers yes,no,...]\n"
                          "           [--screenshot FILE]\n"
                          "                             unattended: sends each menu choice in turn, writes every\n"
                          "                             message to standard error, answers the questions in order\n"
                          "                             (exit code 3 when one is left without an answer) and saves\n"
                          "                             a PNG of the last window opened; offscreen without a display\n"
                          "       kv8 db create URL     create the tables of a company database\n"
                          "       kv8 db upgrade URL    add what a company database lacks\n"
                          "       kv8 db demo URL       create or upgrade, then load the demo company\n"
                          "URL: sqlite:path/to/file.db or postgresql://user[:password]@host[:port]/dbname\n"
                          "Without --database the company database is taken from KV8_DATABASE, else\n"
                          "sqlite:data/demo.db. The module library (libdusaria) is loaded from beside the program\n"
                          "or from KV8_MODULES (library files or folders, separated by ':').\n");
}

int RunDbCommand(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    const QString command = arguments.value(0);
    if (arguments.size() != 2 || (command != QLatin1String("create") && command != QLatin1String("upgrade") &&
                                  command != QLatin1String("demo"))) {
        err << Kv8Usage();
        err.flush();
        return 1;
    }
    const QString url = arguments.at(1);
    try {
        const QString file = SqliteFile(url);
        if (!file.isEmpty()) {
            const QFileInfo info(file);
            if (command == QLatin1String("upgrade") && !info.exists())
                throw Exception(QStringLiteral("There is no database at %1").arg(file));
            if (!info.absoluteDir().exists() && !QDir().mkpath(info.absolutePath()))
                throw Exception(QStringLiteral("Cannot create the folder %1").arg(info.absolutePath()));
        }
        TXDatabase db(QStringLiteral("GlobalDatabase"), url);
        SchemaInstaller installer;
        if (command == QLatin1String("create")) {
            Print(out, installer.Create(db), QStringLiteral("The database already holds every table: nothing to do"));
        } else if (command == QLatin1String("upgrade")) {
            Print(out, installer.Upgrade(db), QStringLiteral("The database is up to date: nothing to do"));
        } else {
            Print(out, installer.Upgrade(db), QStringLiteral("The database is up to date"));
            Print(out, installer.LoadDemo(db), QString());
            out << "The demo company is loaded\n";
            out.flush();
        }
        return 0;
    } catch (const std::exception &e) {
        err << "kv8: " << QString::fromUtf8(e.what()) << '\n';
        err.flush();
        return 1;
    }
}
