// What the database layer tells a user: one sentence naming the database (never its password)
// and what to do, with the driver's detail and the SQL in the log; bad URLs refused before any
// connection is tried, files that are not databases refused at open.
#include "host/db/TXDatabase.h"
#include "tests/host/db/DbLogCapture.h"
#include "tests/support/TestDb.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>

namespace {

// The message of the EDatabaseError the call throws; empty (and a failure) when none.
QString MessageOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const EDatabaseError &e) {
        return e.Message;
    }
    ADD_FAILURE() << "no error";
    return QString();
}

QString OpenFails(const QString &url)
{
    return MessageOf([&] { TXDatabase(QStringLiteral("ErrorTest"), url); });
}

// One sentence: no line breaks, no SQL, ending with a full stop.
void ExpectSentence(const QString &message)
{
    EXPECT_FALSE(message.contains(u'\n')) << message.toStdString();
    EXPECT_FALSE(message.contains(QLatin1String("SQL:"))) << message.toStdString();
    EXPECT_TRUE(message.endsWith(u'.')) << message.toStdString();
}

class Errors : public ::testing::Test {
protected:
    void SetUp() override
    {
        KV8_REQUIRE_DB(testDb);
        db = testDb.Connect();
        db->ExecSQL(QStringLiteral("CREATE TABLE Cli (Id INTEGER NOT NULL PRIMARY KEY, Nome VARCHAR(10) NOT NULL)"));
        db->ExecSQL(QStringLiteral("INSERT INTO Cli (Id, Nome) VALUES (1, 'uno')"));
        shown = testDb.IsPostgres() ? testDb.Url() : testDb.Url().mid(QStringLiteral("sqlite:").size());
    }

    TestDb testDb;
    std::unique_ptr<TXDatabase> db;
    QString shown; // the database as messages name it
};

} // namespace

TEST(DatabaseUrls, PostgresUrlsSayWhatIsWrongBeforeConnecting)
{
    // port 1 on the loopback: a connection tried would fail with another message
    struct Case {
        const char *url;
        const char *says;
    } const cases[] = {
        {"postgresql://kv8@127.0.0.1:1", "non indica il nome del database"},
        {"postgresql://kv8@127.0.0.1:1/", "non indica il nome del database"},
        {"postgresql://kv8@127.0.0.1:1/?schema=s", "non indica il nome del database"},
        {"postgresql://kv8@127.0.0.1:abc/ditta", "La porta \"abc\""},
        {"postgresql://kv8@127.0.0.1:0/ditta", "La porta \"0\""},
        {"postgresql://kv8@127.0.0.1:65536/ditta", "La porta \"65536\""},
        {"postgresql://kv8@127.0.0.1:-5/ditta", "La porta \"-5\""},
        {"postgresql://kv8@127.0.0.1:/ditta", "La porta \"\""},
        {"postgresql://kv8@127.0.0.1:5 4/ditta", "La porta \"5 4\""},
        {"postgres://kv8@[::1]:99999/ditta", "La porta \"99999\""},
        {"postgresql://kv8@/ditta", "non indica il server"},
        {"postgresql:///ditta", "non indica il server"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        const QString message = OpenFails(QString::fromLatin1(c.url));
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.says))) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String("postgres"))) << message.toStdString(); // names the URL
        ExpectSentence(message);
    }
    // a port at the edge of the range passes the check and fails at the connection
    const QString edge = OpenFails(QStringLiteral("postgresql://kv8@127.0.0.1:65535/ditta"));
    EXPECT_FALSE(edge.contains(QLatin1String("porta \""))) << edge.toStdString();
    EXPECT_TRUE(edge.contains(QLatin1String("127.0.0.1:65535/ditta"))) << edge.toStdString();

    // the password shows nowhere, neither in the user part nor as an option
    for (const char *url : {"postgresql://kv8:Segreta1@127.0.0.1:abc/ditta", "postgresql://kv8:Segreta1@127.0.0.1:5432",
                            "postgresql://kv8@127.0.0.1:0/ditta?password=Segreta1&sslmode=disable",
                            "mysql://kv8:Segreta1@127.0.0.1/ditta"}) {
        SCOPED_TRACE(url);
        LogCapture log;
        const QString message = OpenFails(QString::fromLatin1(url));
        EXPECT_FALSE(message.isEmpty());
        EXPECT_FALSE(message.contains(QLatin1String("Segreta1"))) << message.toStdString();
        EXPECT_FALSE(log.Text().contains(QLatin1String("Segreta1"))) << log.Text().toStdString();
        EXPECT_TRUE(message.contains(QLatin1String("kv8@127.0.0.1"))) << message.toStdString();
    }
    EXPECT_TRUE(OpenFails(QStringLiteral("postgresql://kv8@127.0.0.1:0/ditta?password=x&sslmode=disable"))
                    .contains(QLatin1String("/ditta?sslmode=disable")));
    EXPECT_TRUE(OpenFails(QStringLiteral("sqlite:")).contains(QLatin1String("non indica il file")));
}

TEST(DatabaseUrls, SqliteFileThatIsNotADatabaseIsRefusedAtOpen)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ditta.db"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("Codice;Descrizione\nA;Articolo\n").repeated(40));
    file.close();

    LogCapture log;
    const QString message = OpenFails(QStringLiteral("sqlite:") + path);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Il file %1 non è un database").arg(path))) << message.toStdString();
    ExpectSentence(message);
    EXPECT_TRUE(log.Text().contains(QLatin1String("file is not a database"))) << log.Text().toStdString();
    // refused, not turned into a database
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_TRUE(after.readAll().startsWith("Codice;Descrizione"));

    // a folder that does not exist
    const QString missing = dir.filePath(QStringLiteral("nessuna/ditta.db"));
    const QString cannot = OpenFails(QStringLiteral("sqlite:") + missing);
    EXPECT_TRUE(cannot.contains(missing)) << cannot.toStdString();
    EXPECT_TRUE(cannot.contains(QLatin1String("cartella"))) << cannot.toStdString();
}

TEST(DatabaseUrls, ReadOnlySqliteFileOpensAndItsWritesNameIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ditta.db"));
    const QString url = QStringLiteral("sqlite:") + path;
    {
        TXDatabase db(QStringLiteral("ReadOnlyTest"), url);
        db.ExecSQL(QStringLiteral("PRAGMA journal_mode=DELETE"));
        db.ExecSQL(QStringLiteral("CREATE TABLE Cli (Id INTEGER NOT NULL PRIMARY KEY)"));
        db.ExecSQL(QStringLiteral("INSERT INTO Cli (Id) VALUES (1)"));
    }
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    TXDatabase db(QStringLiteral("ReadOnlyTest"), url); // the file as it is, read-only
    EXPECT_EQ(db.ScalarValue(QStringLiteral("SELECT COUNT(*) FROM Cli")).toInt(), 1);

    // the write refused: by the file's permissions, or (as a superuser) by the connection
    if (QFile(path).open(QIODevice::ReadWrite))
        db.ExecSQL(QStringLiteral("PRAGMA query_only = ON"));
    LogCapture log;
    const QString message = MessageOf([&] { db.ExecSQL(QStringLiteral("INSERT INTO Cli (Id) VALUES (2)")); });
    EXPECT_EQ(message, QStringLiteral("Il database %1 è in sola lettura: controllare i permessi del file e della sua "
                                      "cartella, poi ripetere l'operazione.")
                           .arg(path));
    EXPECT_TRUE(log.Text().contains(QLatin1String("attempt to write a readonly database"))) << log.Text().toStdString();
    EXPECT_TRUE(log.Text().contains(QLatin1String("INSERT INTO Cli (Id) VALUES (2)"))) << log.Text().toStdString();
    EXPECT_TRUE(log.Text().contains(path)) << log.Text().toStdString();
}

TEST_F(Errors, StatementFailuresNameTheDatabaseAndLogTheStatement)
{
    {
        LogCapture log;
        try {
            db->ExecSQL(QStringLiteral("INSERT INTO Cli (Id, Nome) VALUES (?, ?)"), {1, QStringLiteral("due")});
            FAIL() << "no error";
        } catch (const EKeyViolation &e) {
            EXPECT_EQ(e.Message, QStringLiteral("Un record con la stessa chiave esiste già nella tabella Cli del "
                                                "database %1: usare un codice diverso o rileggere i dati e ripetere "
                                                "l'operazione.")
                                     .arg(shown));
        }
        EXPECT_TRUE(log.Text().contains(QLatin1String("INSERT INTO Cli (Id, Nome) VALUES")))
            << log.Text().toStdString();
        EXPECT_TRUE(log.Text().contains(shown)) << log.Text().toStdString();
    }

    struct Case {
        const char *sql;
        const char *says;
    } const cases[] = {
        {"SELECT Id FROM Fornitori", "kv8 db upgrade"},
        {"SELECT Codice FROM Cli", "kv8 db upgrade"},
        {"INSERT INTO Cli (Id, Nome) VALUES (2, NULL)", "Manca un valore obbligatorio"},
        {"SELEC 1", "segnalarlo all'assistenza"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        LogCapture log;
        const QString message = MessageOf([&] { db->ScalarValue(QString::fromLatin1(c.sql)); });
        EXPECT_TRUE(message.contains(QStringLiteral("database %1").arg(shown))) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.says))) << message.toStdString();
        ExpectSentence(message);
        EXPECT_TRUE(log.Text().contains(QString::fromLatin1(c.sql))) << log.Text().toStdString();
    }

    // wrong use by the program: as many values as the statement takes
    const QString count = MessageOf([&] { db->ExecSQL(QStringLiteral("DELETE FROM Cli WHERE Id = ?"), {}); });
    EXPECT_TRUE(count.contains(shown)) << count.toStdString();
    ExpectSentence(count);
    EXPECT_EQ(db->ScalarValue(QStringLiteral("SELECT COUNT(*) FROM Cli")).toInt(), 1);

    // on PostgreSQL, inside a transaction: a failure leaves the transaction usable
    db->StartTransaction();
    EXPECT_THROW(db->ExecSQL(QStringLiteral("INSERT INTO Cli (Id, Nome) VALUES (1, 'x')")), EKeyViolation);
    db->ExecSQL(QStringLiteral("INSERT INTO Cli (Id, Nome) VALUES (3, 'tre')"));
    db->Commit();
    EXPECT_EQ(db->ScalarValue(QStringLiteral("SELECT COUNT(*) FROM Cli")).toInt(), 2);
}

TEST_F(Errors, PostgresConnectionFailureNamesTheDatabaseWithoutPassword)
{
    if (!testDb.IsPostgres())
        GTEST_SKIP() << "PostgreSQL only";
    QUrl url(testDb.Url());
    url.setPath(QStringLiteral("/kv8_nessun_database"));
    url.setPassword(QStringLiteral("Segreta1"));
    LogCapture log;
    const QString message = OpenFails(url.toString());
    EXPECT_TRUE(message.contains(QLatin1String("non esiste"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QLatin1String("/kv8_nessun_database"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QLatin1String("Segreta1"))) << message.toStdString();
    EXPECT_FALSE(log.Text().contains(QLatin1String("Segreta1"))) << log.Text().toStdString();
    ExpectSentence(message);
}
