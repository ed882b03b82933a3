// Thin owners of the SQLite connection and statements of the profile database.
//
// One database file per keyboard model: "<data folder>/db/<model name>_data_v3.db". Every data
// operation holds the store lock from its first statement to its last (see Store); opening and
// closing take it too, so that a device task never runs a statement on a connection that a model
// switch or a factory reset is replacing.
#pragma once

#include "app/core/status.h"
#include "app/core/thread_annotations.h"

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace vantrel {

inline constexpr int kSqliteMisuse = SQLITE_MISUSE; // 21: the wrappers' failure value

class SQLiteDB {
public:
    SQLiteDB() = default;
    virtual ~SQLiteDB();
    SQLiteDB(const SQLiteDB&) = delete;
    SQLiteDB& operator=(const SQLiteDB&) = delete;

    // The process-wide database, made on first use.
    static SQLiteDB& GetDatabase();

    static std::filesystem::path ModelFile(const std::filesystem::path& dataFolder, std::u16string_view modelName);

    // Opens the model's file, or creates it with the schema when it does not exist or is empty. A
    // file that is not a database, is damaged, or was written by a newer schema is refused (false)
    // and left as it is; OpenStatus() then says why.
    [[nodiscard]] bool OpenForModel(const std::filesystem::path& dataFolder, std::u16string_view modelName, int modelType = 0)
        EXCLUDES(storeLock_);
    void Close() EXCLUDES(storeLock_);
    // Opens the file again when the last open failed for a cause that may pass (a read-only or
    // full folder, an I/O error); a damaged file stays refused. Every statement does this itself.
    bool RetryOpen() EXCLUDES(storeLock_);
    // Removes the model's file (and its write-ahead log); the connection must be closed first.
    [[nodiscard]] static bool DeleteModelFile(const std::filesystem::path& dataFolder, std::u16string_view modelName);

    // These take the store lock themselves: another thread may be opening another model's file.
    bool IsOpen() const;
    bool Opened() const;
    int ModelType() const;
    std::string Path() const;
    // Why the last open or create failed; ok while the database is open.
    Status OpenStatus() const;

    // The status of an SQLite result code on this file ("<file>: <cause>").
    Status StatusOf(int rc) const REQUIRES(storeLock_);
    // The first failure since ClearFailure() on the calling thread; each store operation starts
    // with a clear one, so after a failure value it tells why.
    static const Status& LastFailure();
    static void ClearFailure();
    // The first failure of the file itself (full, read-only, damaged, locked, I/O) on the calling
    // thread since the last call, which clears it: a command checks it once at its end, so that
    // no caller's unchecked write goes unreported.
    static Status TakeFileFailure();
    void NoteFailure(int rc) REQUIRES(storeLock_);
    static void NoteFailure(Status status);
    // Rows changed by the last statement; 0 without a connection. Meaningful only in the operation
    // that ran the statement, hence the lock.
    int Changes() REQUIRES(storeLock_);
    // Savepoints open on this connection (see SQLiteAutoTransaction).
    int TransactionDepth() const REQUIRES(storeLock_) { return transactionDepth_; }

    // sqlite3_exec without a row handler; 21 without a connection.
    [[nodiscard]] int Execute(const char* sql);
    // Row id of the last insert; -1 without a connection.
    long long LastInsertId() REQUIRES(storeLock_);

    // Recursive, so that a batch (an import) can hold it across the operations it runs.
    RecursiveMutex& StoreLock() RETURN_CAPABILITY(storeLock_) { return storeLock_; }
    sqlite3* Connection() REQUIRES(storeLock_) { return connection_; }

    // The schema version this program writes; a file with a higher one is never opened.
    static constexpr int kSchemaVersion = 3;

private:
    bool OpenFile(const std::string& path, int flags) REQUIRES(storeLock_);
    bool CreateSchema() REQUIRES(storeLock_);
    bool OpenPath() REQUIRES(storeLock_);
    bool RetryOpenLocked() REQUIRES(storeLock_);
    void CloseLocked() REQUIRES(storeLock_);

    friend class SQLiteAutoTransaction;
    friend class SQLiteStatement;

    // Every statement on the connection, and every look at what it is, holds this lock.
    mutable RecursiveMutex storeLock_;
    sqlite3* connection_ GUARDED_BY(storeLock_) = nullptr;
    Status openStatus_ GUARDED_BY(storeLock_){StatusCode::kNotFound, "no profile database is open"};
    int transactionDepth_ GUARDED_BY(storeLock_) = 0;
    std::string path_ GUARDED_BY(storeLock_);
    int modelType_ GUARDED_BY(storeLock_) = 0;
    bool opened_ GUARDED_BY(storeLock_) = false;
};

// Each call takes the store lock (it is recursive, so within an operation that already holds it this
// costs a counter): the statement lives on the shared connection.
class SQLiteStatement {
public:
    explicit SQLiteStatement(SQLiteDB& db) : db_(db) {}
    virtual ~SQLiteStatement();
    SQLiteStatement(const SQLiteStatement&) = delete;
    SQLiteStatement& operator=(const SQLiteStatement&) = delete;

    int Prepare(const char* sql);
    int BindInt(int index, int value);
    int BindText(int index, std::u16string_view text);
    int Step();
    // Makes a stepped statement ready to run again (its binds kept), so that a long run of rows
    // is prepared once.
    void Reset();
    int ColumnInt(int index);
    std::u16string ColumnText(int index);
    bool Done() const;

private:
    SQLiteDB& db_;
    sqlite3_stmt* statement_ GUARDED_BY(db_.storeLock_) = nullptr;
    bool done_ GUARDED_BY(db_.storeLock_) = true;
};

// A transaction that lands whole or not at all: it begins on construction, End() commits it,
// and destruction without a successful End() rolls every change back. Made inside another one it
// is a savepoint of it, so an operation is whole within a larger batch too.
class SQLiteAutoTransaction {
public:
    explicit SQLiteAutoTransaction(SQLiteDB& db);
    virtual ~SQLiteAutoTransaction();
    SQLiteAutoTransaction(const SQLiteAutoTransaction&) = delete;
    SQLiteAutoTransaction& operator=(const SQLiteAutoTransaction&) = delete;
    // False when the transaction could not begin; every write of the operation then fails.
    bool Active() const { return active_; }
    // Commits (or releases the savepoint); false when that failed, and then nothing is kept.
    [[nodiscard]] bool End();

private:
    void Rollback() REQUIRES(db_.storeLock_);

    SQLiteDB& db_;
    bool active_ = false;
};

} // namespace vantrel
