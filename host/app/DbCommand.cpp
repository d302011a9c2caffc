#include "host/app/DbCommand.h"

#include "host/core/Errors.h"
#include "host/db/SchemaInstaller.h"
#include "host/db/TXDatabase.h"
#include "host/ui/ModuleLoader.h"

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
                          "       kv8 [--database URL] --menu CODE [--set NAME=VALUE] [--click NAME] [--key KEY]\n"
                          "           [--page NAME] [--menu CODE ...] [--answers yes,no,...] [--screenshot FILE]\n"
                          "                             unattended: sends each menu choice in turn; the steps after\n"
                          "                             a choice act in the window it opened: type VALUE into the\n"
                          "                             control NAME, press the button NAME, send KEY (F10, Escape,\n"
                          "                             Enter, ...), show the page NAME; PARENT/NAME names a control\n"
                          "                             inside PARENT. It writes every step, window and message to\n"
                          "                             standard error, answers the questions in order and saves a\n"
                          "                             PNG of the last window; offscreen without a display.\n"
                          "                             Exit status: 0 all done; 1 bad arguments, no database or no\n"
                          "                             screenshot; 2 a step could not be done; 3 a question left\n"
                          "                             without an answer; 4 an error was shown; 5 a menu code\n"
                          "                             nobody handles\n"
                          "       kv8 db create URL     create the tables of a company database\n"
                          "       kv8 db upgrade URL    add what a company database lacks\n"
                          "       kv8 db demo URL       create or upgrade, then load the demo company\n"
                          "       kv8 db --help         this text\n"
                          "URL: sqlite:path/to/file.db or postgresql://user[:password]@host[:port]/dbname\n"
                          "Without --database the company database is taken from KV8_DATABASE, else\n"
                          "sqlite:data/demo.db. The module library (libdusaria) is loaded from beside the program\n"
                          "or from KV8_MODULES (library files or folders, separated by ':'); its tables and its part\n"
                          "of the demo company come with it. The folder of a SQLite database must exist.\n");
}

int RunDbCommand(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    const QString command = arguments.value(0);
    if (arguments.size() == 1 && (command == QLatin1String("--help") || command == QLatin1String("-h"))) {
        out << Kv8Usage();
        out.flush();
        return 0;
    }
    if (arguments.size() != 2
        || (command != QLatin1String("create") && command != QLatin1String("upgrade")
            && command != QLatin1String("demo"))) {
        err << Kv8Usage();
        err.flush();
        return 1;
    }
    const QString &url = arguments.at(1);
    try {
        const QString file = SqliteFile(url);
        if (!file.isEmpty()) {
            const QFileInfo info(file);
            if (command == QLatin1String("upgrade") && !info.exists())
                throw Exception(
                    QStringLiteral("Non c'è nessun database in %1: crearlo con \"kv8 db create %2\".").arg(file, url));
            // a mistyped path must not leave folders behind
            if (!info.absoluteDir().exists())
                throw Exception(QStringLiteral("La cartella %1 non esiste: crearla prima, o correggere il percorso "
                                               "del database.")
                                    .arg(QDir::toNativeSeparators(info.absolutePath())));
        }
        // the module's tables and demo company come with its library
        TModuleLibrary module;
        QString moduleError;
        if (!module.Load(&moduleError)) {
            if (!moduleError.isEmpty())
                throw Exception(QStringLiteral("La libreria del modulo non si può usare (%1): correggerla, o "
                                               "toglierla da KV8_MODULES.")
                                    .arg(moduleError));
            err << QStringLiteral("kv8: nessuna libreria del modulo trovata: solo le tabelle e i dati del programma\n");
            err.flush();
        }
        TXDatabase db(QStringLiteral("GlobalDatabase"), url);
        SchemaInstaller installer;
        if (command == QLatin1String("create")) {
            Print(out, installer.Create(db),
                  QStringLiteral("Il database ha già tutte le tabelle: non c'è nulla da fare."));
        } else if (command == QLatin1String("upgrade")) {
            Print(out, installer.Upgrade(db), QStringLiteral("Il database è già aggiornato: non c'è nulla da fare."));
        } else {
            Print(out, installer.Upgrade(db), QStringLiteral("Il database è già aggiornato."));
            Print(out, installer.LoadDemo(db), QString());
            out << QStringLiteral("L'azienda dimostrativa è caricata.\n");
            out.flush();
        }
        return 0;
    } catch (const std::exception &e) {
        err << "kv8: " << QString::fromUtf8(e.what()) << '\n';
        err.flush();
        return 1;
    }
}
