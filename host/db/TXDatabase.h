#pragma once
// One connection to a company or local database, over Qt Sql (SQLite or PostgreSQL).
#include "host/core/Errors.h"
#include "host/core/NameKey.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

enum class DbEngine { SQLite, PostgreSQL };

struct SqlStatement;

namespace kv8db {
class PostgresBackend;
class SqliteBackend;
class TransactionListeners;
} // namespace kv8db

class TXTransactionListener;
class TXScan;

// Rows a dataset keeps for the commit of the open transaction (see TXDatabase::AddDeferred).
class TXDeferredWrites {
public:
    virtual ~TXDeferredWrites() = default;
    // The table the rows go to.
    virtual QString DeferredTable() const = 0;
    // Writes them now; a failure is thrown (the caller's transaction then rolls back).
    virtual void FlushDeferred() = 0;
};

class TXDatabase {
public:
    // url: "sqlite:path/to/file.db", "sqlite::memory:",
    //      "postgresql://user[:password]@host[:port]/dbname[?schema=name]".
    // A schema given in the URL is created when missing and put first on the search path.
    // Throws EDatabaseError when the connection cannot be opened: a PostgreSQL URL without a
    // server, a database name or a port of 1-65535 before any connection is tried, a file that
    // is not a database at once. A read-only SQLite file opens (its writes fail).
    TXDatabase(const QString &name, const QString &url);
    ~TXDatabase();
    TXDatabase(const TXDatabase &) = delete;
    TXDatabase &operator=(const TXDatabase &) = delete;

    const QString &Name() const { return name_; }
    const QString &Url() const { return url_; }
    DbEngine Engine() const { return engine_; }
    bool IsPostgres() const { return engine_ == DbEngine::PostgreSQL; }
    QSqlDatabase Connection() const;

    // One transaction at a time; a second StartTransaction throws, as do Commit and Rollback
    // without one. Each is told to the connection's listeners (see TXTransactionListener);
    // before committing they may still write. A failed Commit (a listener's error or the
    // engine's) rolls the transaction back and throws; a Rollback called right after it does
    // nothing. Callers use the scope TXTransaction.
    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return inTransaction_; }
    // Whether the engine ended the open transaction on its own after a failed statement (SQLite
    // on a full disk, an I/O or memory error; PostgreSQL when the connection is gone): every
    // statement after it then fails with the same message, so nothing more is written, until
    // the caller rolls back; Commit fails too.
    bool TransactionLost() const { return !transactionLost_.isEmpty(); }
    // Throws ETransactionLost with what ended the open transaction, when the engine ended it: a
    // job whose step failed or refused on it fails with that, not with the step's own text.
    void CheckTransactionUsable() const;
    // Changes with every transaction started on the connection.
    quint64 TransactionSerial() const { return transactionSerial_; }
    // Whether a statement of the open transaction (or, once it ended, of the last one) may
    // have written the table; a statement whose table is not plain to see counts for every
    // table (the schema has no triggers or cascades).
    bool TransactionWrote(const QString &table) const;

    // Rows kept for the commit by a dataset: before ExecSQL, OpenQuery or ScalarValue runs a
    // text that names their table, they are written (FlushDeferred); the dataset writes the
    // rest before the commit and removes itself once written or rolled back.
    void AddDeferred(TXDeferredWrites *writer);
    void RemoveDeferred(TXDeferredWrites *writer);

    // SQLite: a stamp of the stored data; two equal stamps mean that no connection committed a
    // change in between (this one's drawn keys aside). None on PostgreSQL, where nothing tells
    // it so cheaply.
    struct Stamp {
        quint64 connection = 0; // this object's, never given to another
        qint64 version = 0;     // the engine's count of other connections' commits
        quint64 changes = 0;    // this connection's
        bool operator==(const Stamp &) const = default;
    };
    std::optional<Stamp> DataStamp() const;

    // Statements run by ExecSQL, OpenQuery and ScalarValue so far (what a test counts).
    quint64 StatementCount() const { return statements_; }
    // Of those, the ones that only read.
    quint64 ReadStatementCount() const { return readStatements_; }

    // Every text passes through SqlTranslator (T-SQL in, the engine's SQL out) and is cut into
    // its statements. The values are given in order: one per '?', or one per distinct ':name'
    // in order of first appearance (a name used twice takes the same value). They reach the
    // engine thus:
    // - SQLite: each statement is prepared with '?' parameters and the values are bound to it;
    //   the connection keeps up to 500 prepared statements (and pools those of OpenQuery).
    // - PostgreSQL: a single SELECT, INSERT, UPDATE, DELETE, VALUES or WITH is prepared on the
    //   server (with $n parameters) the first time it runs and then run by name: a statement
    //   whose rows are not read (ExecSQL, those before the last of the other calls) with its
    //   values sent as parameters in the server's input form, a reading as EXECUTE name (values),
    //   the values written as literals quoted by the driver; the server keeps the 300 run most
    //   recently, the others are deallocated. Any other statement is sent as text, its values
    //   quoted by the driver in place of the placeholders.
    // Inside a transaction on PostgreSQL a failed statement undoes only itself.
    // Errors: EKeyViolation for a taken unique key, EDatabaseError otherwise, each a sentence
    // naming the database; the driver's detail and the SQL go to the log (qWarning).
    int ExecSQL(const QString &sql, const QVariantList &params = {});
    // A positioned-before-first query for reading, its own object (several may be read at once);
    // forwardOnly for scans. On PostgreSQL the rows are fetched whole, so other statements may
    // run on the connection while it is being read.
    QSqlQuery OpenQuery(const QString &sql, const QVariantList &params = {}, bool forwardOnly = true);
    // A forward-only reading that holds a batch of rows at a time (see TXScan): on PostgreSQL
    // through a server-side cursor when the text ends in a plain SELECT, otherwise as OpenQuery.
    std::unique_ptr<TXScan> OpenScan(const QString &sql, const QVariantList &params = {});
    // Every row of a text read once, in order: layout gets the columns, then row each row
    // (neither may run a statement on the connection). On PostgreSQL outside a transaction a
    // single read-only statement comes a row at a time, the driver never holding the whole
    // result; otherwise as OpenQuery.
    void ReadAll(const QString &sql, const QVariantList &params, const std::function<void(const QSqlRecord &)> &layout,
                 const std::function<void(QSqlQuery &)> &row);
    // After a loop over the rows of a reading of this connection: a reading the engine ended on
    // an error, not at its last row, throws as a failed statement does (never a shorter result).
    void CheckReadEnd(const QSqlQuery &q, const QString &sql) const;
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant ScalarValue(const QString &sql, const QVariantList &params = {});

    // Next integer key of an autokey column (sequence on PostgreSQL, counter table on SQLite).
    qint64 NewKey(const QString &table, const QString &column);
    // Inside a transaction: the next count keys NewKey hands out for the column are taken at
    // most in one more statement (those still in hand first), not in growing blocks.
    void ReserveKeys(const QString &table, const QString &column, qint64 count);
    // Inside a transaction: how many keys of the column NewKey hands out next without a
    // statement (those it drew in a block, in order).
    qint64 KeysInHand(const QString &table, const QString &column) const;

    // A date literal that compares correctly with stored dates on this engine.
    QString FormatDataSQL(const QDateTime &value) const;
    QString FormatDataSQL(const QDate &value) const;
    // Stored form of a value bound as a parameter (dates normalised on SQLite).
    QVariant ToDb(const QVariant &value) const;
    // PostgreSQL: the values as one array literal ("{1,NULL,\"a\"}"), each element the text of
    // the literal a statement would send for it (dates with their zone, read as timestamptz).
    QString ArrayText(const QVariantList &values) const;

    bool TableExists(const QString &table) const;
    // Column names of a stored table, as the engine reports them.
    QStringList ColumnNames(const QString &table) const;

private:
    struct Compiled;
    const Compiled &Compile(const QString &sql);
    class SharedCompiled;
    static SharedCompiled &SharedTexts();
    // Refuses a count of values that differs from the text's marks.
    void CheckCount(const Compiled &c, const QVariantList &params, const QString &sql) const;
    // The values in their stored form (ToDb), their count checked.
    QVariantList Values(const Compiled &c, const QVariantList &params, const QString &sql) const;
    // Whether ToDb gives another value for this one.
    static bool ChangedByToDb(const QVariant &value);
    // Before a statement runs: its listeners are told when it may write inside a transaction.
    void NoteStatement(const SqlStatement &st);
    // Writes the deferred rows of the tables the text names.
    void FlushDeferredFor(const QString &sql);
    void Raw(const QString &sql, int statements = 1);
    // Throws the error as a sentence naming the database (and the table written, when known);
    // the driver's detail and the statement go to the log. Inside a transaction the engine
    // ended, the sentence is kept for every statement after it (see TransactionLost).
    [[noreturn]] void Fail(const QSqlError &error, const QString &sql, const QString &table = QString()) const;
    // Keeps message as what ended the open transaction.
    void LoseTransaction(const QString &message) const;
    void Release();
    // Whether a name may stand unquoted in a statement: a letter or _, then letters, digits or _.
    static bool IsIdentifier(const QString &s);
    // Refuses a name IsIdentifier does not take, naming what it is (what) in the message.
    static void CheckIdentifier(const QString &s, const char *what, const QString &database);

    QString name_;
    QString url_;
    QString shown_; // the database as named in messages: no password
    QString connectionName_;
    DbEngine engine_ = DbEngine::SQLite;
    bool inTransaction_ = false;
    bool commitFailed_ = false;       // the last Commit failed and rolled back: a Rollback does nothing
    mutable QString transactionLost_; // what made the engine end the open transaction
    bool closing_ = false;            // the destructor runs
    friend class TXTransactionListener;
    friend class TXScan;
    friend class kv8db::SqliteBackend;
    friend class kv8db::PostgresBackend;
    std::unique_ptr<kv8db::TransactionListeners> listeners_;
    quint64 statements_ = 0;
    quint64 readStatements_ = 0;
    quint64 transactionSerial_ = 0;
    std::vector<TXDeferredWrites *> deferred_;
    QSet<NameKey> transactionWrote_;      // tables written in the transaction
    bool transactionWroteAny_ = false;    // a write whose table is not plain to see
    bool transactionChangedData_ = false; // a write of the transaction beyond the key store
    quint64 dataChanges_ = 0;             // writes committed by this connection, drawn keys aside
    quint64 serial_ = 0;                  // this object's, for DataStamp
    QSqlDatabase db_;
    QHash<QString, std::shared_ptr<const Compiled>> compiled_; // by text as written
    std::unique_ptr<kv8db::SqliteBackend> sqlite_;             // SQLite's statements
    std::unique_ptr<kv8db::PostgresBackend> pg_;               // PostgreSQL's statements
    bool keysTable_ = false;                                   // SQLite: kv8_keys known to exist
    QString keyStore_; // while the key store is made or filled: kv8_keys or the sequence
    // Inside a transaction: keys taken in blocks (SQLite: from kv8_keys, under the transaction's
    // write lock; PostgreSQL: from the sequence), handed out in order; SQLite gives the unused
    // ones back before the commit.
    struct KeyBlock {
        qint64 next = 0;
        qint64 last = -1;
        qint64 size = 0;   // of the growing blocks
        qint64 wanted = 0; // reserved: the least the next block takes
    };
    QHash<QString, KeyBlock> keyBlocks_; // "table.column", lower case; the sequence's name on PostgreSQL
    QString KeyBlockName(const QString &table, const QString &column) const;
    // The size of the block to draw next (the growing size, or more when reserved).
    static qint64 NextBlockSize(KeyBlock &block);
    static qint64 KeysLeft(const KeyBlock &block) { return std::max<qint64>(block.last - block.next + 1, 0); }
    // the last columns NewKey drew for, as asked, with the names of their blocks: asked again,
    // a key left in the block is handed out without working the names out again
    struct KeyAsked {
        QString table, column, block;
    };
    std::array<KeyAsked, 4> keysAsked_;
    size_t nextKeyAsked_ = 0;
    void NoteKeyAsked(const QString &table, const QString &column, const QString &block);
    // Runs a statement that makes or fills the key store (kv8_keys or a sequence).
    void WriteKeyStore(const QString &store, const QString &sql, const QVariantList &params);
    void ReturnUnusedKeys();
    // The texts of the dates written last, as stored (SQLite) or as literals (PostgreSQL): a
    // document's rows repeat a few dates, and writing one costs a look at the system time zone.
    mutable std::array<std::pair<QDateTime, QString>, 4> dateTexts_;
    mutable size_t nextDateText_ = 0;
    // The text of a date from the last written, else made and kept.
    template <typename Make> QString DateText(const QDateTime &date, Make make) const
    {
        for (const auto &[known, text] : dateTexts_)
            if (!text.isEmpty() && known == date)
                return text;
        auto &slot = dateTexts_[nextDateText_++ % dateTexts_.size()];
        slot = {date, make()};
        return slot.second;
    }
};

// Quotes a text as an SQL string literal: quotes doubled, no prefix.
QString XWideQuotedStr(const QString &text);
