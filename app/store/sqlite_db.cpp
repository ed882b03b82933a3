#include "app/store/sqlite_db.h"

#include "app/core/text_encoding.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace vantrel {
namespace {

constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS t_configdata(config_id INTEGER PRIMARY KEY AUTOINCREMENT, profile INTEGER, "
    "key TEXT, value TEXT)",
    "CREATE TABLE IF NOT EXISTS t_profile_data(profile INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, "
    "status INTEGER, app TEXT, type INTEGER)",
    "CREATE INDEX IF NOT EXISTS profileindex ON t_profile_data(profile)",
    "CREATE TABLE IF NOT EXISTS t_key_macro_data(key_id INTEGER PRIMARY KEY AUTOINCREMENT, profile INTEGER, "
    "fn_layer INTEGER, key_code INTEGER, layout_value INTEGER, layout_desc TEXT, macro_type INTEGER, "
    "macro_value INTEGER, macro_value2 INTEGER, macro_value3 INTEGER, macro_desc TEXT)",
    "CREATE INDEX IF NOT EXISTS keyindex ON t_key_macro_data(key_id)",
    "CREATE TABLE IF NOT EXISTS t_key_otherdata(macro_value INTEGER PRIMARY KEY AUTOINCREMENT, macro_desc TEXT, "
    "param TEXT, type INTEGER)",
    "CREATE INDEX IF NOT EXISTS otheridindex ON t_key_otherdata(macro_value)",
    "CREATE TABLE IF NOT EXISTS t_macro_data(macro_id INTEGER PRIMARY KEY AUTOINCREMENT, play_times INTEGER, "
    "delay_type INTEGER, delay_time INTEGER, link_count INTEGER, name TEXT)",
    "CREATE INDEX IF NOT EXISTS macroidindex ON t_macro_data(macro_id)",
    "CREATE TABLE IF NOT EXISTS t_macrorecord(record_id INTEGER PRIMARY KEY AUTOINCREMENT, macro_id INTEGER, "
    "type INTEGER, record_index INTEGER, desc TEXT, value INTEGER, delay_time INTEGER)",
    "CREATE INDEX IF NOT EXISTS macrorecordindex ON t_macrorecord(record_id)",
    "CREATE TABLE IF NOT EXISTS t_light_data(light_id INTEGER PRIMARY KEY AUTOINCREMENT, profile INTEGER, "
    "name TEXT, mode INTEGER, brightness INTEGER, speed INTEGER, direction INTEGER, colorful INTEGER, "
    "colorindex INTEGER, color_value INTEGER, config_func INTEGER, reserved INTEGER, status INTEGER)",
    "CREATE INDEX IF NOT EXISTS lightindex ON t_light_data(light_id)",
    "CREATE TABLE IF NOT EXISTS t_key_light_data(keylight_id INTEGER PRIMARY KEY AUTOINCREMENT, profile INTEGER, "
    "light_id INTEGER, key_code INTEGER, key_rgb INTEGER)",
    "CREATE INDEX IF NOT EXISTS keylightindex ON t_key_light_data(keylight_id)",
    "CREATE TABLE IF NOT EXISTS t_musiclayer_data(layer_id INTEGER PRIMARY KEY AUTOINCREMENT, profile INTEGER, "
    "name TEXT, deviceindex INTEGER, foremode INTEGER, fore_amplitude INTEGER, backmode INTEGER, "
    "backb_right INTEGER, sel INTEGER)",
    "CREATE INDEX IF NOT EXISTS musiclayerindex ON t_musiclayer_data(layer_id)",
};
static_assert(std::size(kSchema) == 17);

int QueryInt(sqlite3* db, const char* sql, int* value) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            *value = sqlite3_column_int(st, 0);
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(st);
    return rc;
}

// The files are small (a few hundred rows), so a full page check on open costs little and keeps
// a damaged file from being written to.
bool PassesQuickCheck(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK &&
              sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0) &&
              std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok";
    sqlite3_finalize(st);
    return ok;
}

// What the file holds: nothing yet, this program's tables, or something else.
enum class Contents { kEmpty, kOurs, kForeign, kUnreadable };

Contents ReadContents(sqlite3* db) {
    int objects = 0, ours = 0;
    if (QueryInt(db, "SELECT count(*) FROM sqlite_master", &objects) != SQLITE_OK ||
        QueryInt(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 't_profile_data'", &ours) !=
            SQLITE_OK)
        return Contents::kUnreadable;
    if (objects == 0) return Contents::kEmpty;
    return ours ? Contents::kOurs : Contents::kForeign;
}

// Stops a statement that another thread is running. Only then: an interrupt with nothing running
// stays pending and makes the checkpoint of the following close fail, which leaves the
// write-ahead log (and the space it took) behind.
void InterruptRunning(sqlite3* db) {
    if (!db) return;
    for (sqlite3_stmt* st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st))
        if (sqlite3_stmt_busy(st)) {
            sqlite3_interrupt(db);
            return;
        }
}

thread_local Status lastFailure;
thread_local Status fileFailure;

bool IsFileFailure(StatusCode code) {
    return code == StatusCode::kFull || code == StatusCode::kReadOnly || code == StatusCode::kDamaged ||
           code == StatusCode::kLocked || code == StatusCode::kIo;
}

// Whether the database file (when it exists) and its folder can be written.
bool Writable(const std::string& file) {
    if (::access(file.c_str(), W_OK) != 0 && errno != ENOENT) return false;
    // A folder that is missing is made in the nearest one that exists.
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(file).parent_path();
    while (!folder.empty() && folder != folder.parent_path() && !std::filesystem::exists(folder, ec))
        folder = folder.parent_path();
    return folder.empty() || ::access(folder.c_str(), W_OK) == 0;
}

constexpr const char* kDamagedCause = "the file is damaged or is not a Vantrel profile database (it is kept as it is)";

} // namespace

Status SQLiteDB::StatusOf(int rc) const {
    const std::string file = path_.empty() ? std::string("the profile database") : path_;
    const int system = connection_ ? sqlite3_system_errno(connection_) : 0;
    switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE: return {};
    case SQLITE_FULL: return {StatusCode::kFull, file + ": the disk is full"};
    case SQLITE_READONLY:
    case SQLITE_PERM: return {StatusCode::kReadOnly, file + ": the file or its folder is read-only"};
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return {StatusCode::kDamaged, file + ": " + kDamagedCause};
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return {StatusCode::kLocked, file + ": another program is using the file"};
    case SQLITE_MISUSE:
        if (!connection_) return openStatus_.ok() ? Status(StatusCode::kNotFound, file + ": not open") : openStatus_;
        break;
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
        if (system == ENOSPC || system == EDQUOT) return {StatusCode::kFull, file + ": the disk is full"};
        // The errno SQLite keeps is that of its last system call, often a look for a journal
        // that is not there: whether the file and its folder can be written is asked directly.
        if (system == EACCES || system == EPERM || system == EROFS || !Writable(file))
            return {StatusCode::kReadOnly, file + ": the file or its folder is read-only"};
        return {StatusCode::kIo, file + ": " + ((rc & 0xFF) == SQLITE_CANTOPEN ? "cannot be opened" : "input/output error") +
                                     (system ? std::string(" (") + std::strerror(system) + ")" : std::string())};
    default: break;
    }
    return {StatusCode::kInvalid, file + ": " + sqlite3_errstr(rc)};
}

Status SQLiteDB::OpenStatus() const {
    RecursiveMutexLock lock(storeLock_);
    return opened_ ? Status() : openStatus_;
}

bool SQLiteDB::Opened() const {
    RecursiveMutexLock lock(storeLock_);
    return opened_;
}

int SQLiteDB::ModelType() const {
    RecursiveMutexLock lock(storeLock_);
    return modelType_;
}

std::string SQLiteDB::Path() const {
    RecursiveMutexLock lock(storeLock_);
    return path_;
}

const Status& SQLiteDB::LastFailure() {
    return lastFailure;
}

void SQLiteDB::ClearFailure() {
    lastFailure = Status();
}

Status SQLiteDB::TakeFileFailure() {
    return std::exchange(fileFailure, Status());
}

void SQLiteDB::NoteFailure(int rc) {
    Status status = StatusOf(rc);
    if (fileFailure.ok() && IsFileFailure(status.code())) fileFailure = status;
    if (lastFailure.ok()) lastFailure = std::move(status);
}

void SQLiteDB::NoteFailure(Status status) {
    if (lastFailure.ok()) lastFailure = std::move(status);
}

int SQLiteDB::Changes() {
    return connection_ ? sqlite3_changes(connection_) : 0;
}

SQLiteDB::~SQLiteDB() {
    InterruptRunning(connection_);
    CloseLocked();
}

SQLiteDB& SQLiteDB::GetDatabase() {
    static SQLiteDB database; // construction is thread-safe
    return database;
}

std::filesystem::path SQLiteDB::ModelFile(const std::filesystem::path& dataFolder, std::u16string_view modelName) {
    std::string name = WideToUtf8(modelName);
    for (char& c : name)
        if (c == '/' || c == '\0') c = '_';
    return dataFolder / "db" / (name + "_data_v3.db");
}

bool SQLiteDB::IsOpen() const {
    RecursiveMutexLock lock(storeLock_);
    return connection_ != nullptr;
}

void SQLiteDB::CloseLocked() {
    if (connection_ && sqlite3_close(connection_) == SQLITE_OK) connection_ = nullptr;
    if (connection_) { // statements left open: close when they are gone
        sqlite3_close_v2(connection_);
        connection_ = nullptr;
    }
}

void SQLiteDB::Close() {
    RecursiveMutexLock lock(storeLock_);
    InterruptRunning(connection_);
    CloseLocked();
    opened_ = false;
    openStatus_ = Status(StatusCode::kNotFound, "no profile database is open");
    transactionDepth_ = 0;
}

bool SQLiteDB::OpenFile(const std::string& path, int flags) {
    InterruptRunning(connection_);
    CloseLocked();
    transactionDepth_ = 0;
    if (int rc = sqlite3_open_v2(path.c_str(), &connection_, flags | SQLITE_OPEN_FULLMUTEX, nullptr); rc != SQLITE_OK) {
        openStatus_ = StatusOf(rc);
        sqlite3_close(connection_);
        connection_ = nullptr;
        return false;
    }
    sqlite3_busy_timeout(connection_, 2000);
    // A file that is not a database, is damaged, belongs to another program or comes from a newer
    // one: refuse it, untouched.
    int version = 0;
    const int rc = QueryInt(connection_, "PRAGMA user_version", &version);
    if (rc != SQLITE_OK || version > kSchemaVersion || !PassesQuickCheck(connection_) ||
        ReadContents(connection_) == Contents::kForeign) {
        const Status why = StatusOf(rc);
        openStatus_ = rc == SQLITE_OK || why.code() == StatusCode::kInvalid || why.code() == StatusCode::kDamaged
                          ? Status(StatusCode::kDamaged, path + ": " + kDamagedCause)
                          : why;
        CloseLocked();
        return false;
    }
    openStatus_ = Status();
    // Write-ahead log with normal syncing: a crash or power loss loses at most the last
    // transactions, never the file. A read-only file keeps its journal mode and stays readable.
    sqlite3_exec(connection_, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(connection_, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    return true;
}

bool SQLiteDB::CreateSchema() {
    if (!OpenFile(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) return false;
    // All of it or nothing, so that a full disk never leaves half a schema behind.
    int rc = sqlite3_exec(connection_, "BEGIN", nullptr, nullptr, nullptr);
    for (const char* statement : kSchema)
        if (rc == SQLITE_OK) rc = sqlite3_exec(connection_, statement, nullptr, nullptr, nullptr);
    std::string version = "PRAGMA user_version = " + std::to_string(kSchemaVersion);
    if (rc == SQLITE_OK) rc = sqlite3_exec(connection_, version.c_str(), nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(connection_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        openStatus_ = StatusOf(rc);
        if (!sqlite3_get_autocommit(connection_)) sqlite3_exec(connection_, "ROLLBACK", nullptr, nullptr, nullptr);
        CloseLocked();
        return false;
    }
    return true;
}

bool SQLiteDB::OpenForModel(const std::filesystem::path& dataFolder, std::u16string_view modelName, int modelType) {
    RecursiveMutexLock lock(storeLock_);
    path_ = ModelFile(dataFolder, modelName).string();
    modelType_ = modelType;
    return OpenPath();
}

// A store that could not be opened because its folder was read-only, full or failing is tried
// again on the next use, so that it recovers once the cause is gone; a damaged file is not.
bool SQLiteDB::RetryOpen() {
    RecursiveMutexLock lock(storeLock_);
    return RetryOpenLocked();
}

bool SQLiteDB::RetryOpenLocked() {
    if (opened_ || path_.empty()) return opened_;
    const StatusCode why = openStatus_.code();
    if (why != StatusCode::kReadOnly && why != StatusCode::kFull && why != StatusCode::kIo) return false;
    return OpenPath();
}

bool SQLiteDB::OpenPath() {
    std::error_code ec;
    const bool exists = std::filesystem::exists(path_, ec);
    if (ec) {
        openStatus_ = Status(StatusCode::kIo, path_ + ": " + ec.message());
        opened_ = false;
    } else if (!exists) {
        // The folder too, which a data folder that was read-only at start could not get.
        std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
        opened_ = CreateSchema();
    } else {
        opened_ = OpenFile(path_, SQLITE_OPEN_READWRITE);
        // An empty file (zero bytes, or a database without a table) holds nothing to lose: set it up.
        if (opened_ && ReadContents(connection_) == Contents::kEmpty) opened_ = CreateSchema();
    }
    return opened_;
}

bool SQLiteDB::DeleteModelFile(const std::filesystem::path& dataFolder, std::u16string_view modelName) {
    const std::filesystem::path file = ModelFile(dataFolder, modelName);
    std::error_code ec;
    for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(file.string() + suffix, ec);
    return std::filesystem::remove(file, ec);
}

int SQLiteDB::Execute(const char* sql) {
    RecursiveMutexLock lock(storeLock_);
    if (!connection_) RetryOpenLocked();
    if (!connection_) {
        NoteFailure(kSqliteMisuse);
        return kSqliteMisuse;
    }
    const int rc = sqlite3_exec(connection_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) NoteFailure(rc);
    return rc;
}

long long SQLiteDB::LastInsertId() {
    return connection_ ? sqlite3_last_insert_rowid(connection_) : -1;
}

SQLiteStatement::~SQLiteStatement() {
    RecursiveMutexLock lock(db_.storeLock_);
    sqlite3_finalize(statement_);
}

bool SQLiteStatement::Done() const {
    RecursiveMutexLock lock(db_.storeLock_);
    return done_;
}

int SQLiteStatement::Prepare(const char* sql) {
    RecursiveMutexLock lock(db_.storeLock_);
    sqlite3_finalize(statement_);
    statement_ = nullptr;
    done_ = true;
    if (!db_.Connection()) db_.RetryOpenLocked();
    if (!db_.Connection() || !sql) {
        db_.NoteFailure(kSqliteMisuse);
        return kSqliteMisuse;
    }
    int rc = sqlite3_prepare_v2(db_.Connection(), sql, -1, &statement_, nullptr);
    done_ = rc != SQLITE_OK;
    if (rc != SQLITE_OK) db_.NoteFailure(rc);
    return rc;
}

int SQLiteStatement::BindInt(int index, int value) {
    RecursiveMutexLock lock(db_.storeLock_);
    return statement_ ? sqlite3_bind_int(statement_, index, value) : kSqliteMisuse;
}

int SQLiteStatement::BindText(int index, std::u16string_view text) {
    RecursiveMutexLock lock(db_.storeLock_);
    if (!statement_) return kSqliteMisuse;
    std::string utf8 = WideToUtf8(text);
    return sqlite3_bind_text(statement_, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

int SQLiteStatement::Step() {
    RecursiveMutexLock lock(db_.storeLock_);
    if (!statement_) return kSqliteMisuse;
    int rc = sqlite3_step(statement_);
    if (rc == SQLITE_DONE) done_ = true;
    else if (rc != SQLITE_ROW && rc != SQLITE_OK) db_.NoteFailure(rc);
    return rc;
}

void SQLiteStatement::Reset() {
    RecursiveMutexLock lock(db_.storeLock_);
    if (!statement_) return;
    sqlite3_reset(statement_); // its result repeats the last step's, already noted
    done_ = false;
}

int SQLiteStatement::ColumnInt(int index) {
    RecursiveMutexLock lock(db_.storeLock_);
    return statement_ ? sqlite3_column_int(statement_, index) : 0;
}

std::u16string SQLiteStatement::ColumnText(int index) {
    RecursiveMutexLock lock(db_.storeLock_);
    if (!statement_) return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, index));
    if (!text) return {};
    return Utf8ToWide(std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(statement_, index))));
}

// A savepoint outside a transaction begins one; released as the outermost, it commits.
SQLiteAutoTransaction::SQLiteAutoTransaction(SQLiteDB& db) : db_(db) {
    RecursiveMutexLock lock(db_.storeLock_);
    active_ = db_.Execute("SAVEPOINT vantrel") == SQLITE_OK;
    if (active_) ++db_.transactionDepth_;
}

SQLiteAutoTransaction::~SQLiteAutoTransaction() {
    RecursiveMutexLock lock(db_.storeLock_);
    if (active_) Rollback();
}

void SQLiteAutoTransaction::Rollback() {
    active_ = false;
    --db_.transactionDepth_;
    sqlite3* c = db_.Connection();
    // A full disk or an I/O error may already have rolled the whole transaction back.
    if (!c || sqlite3_get_autocommit(c)) return;
    sqlite3_exec(c, "ROLLBACK TO vantrel", nullptr, nullptr, nullptr);
    sqlite3_exec(c, "RELEASE vantrel", nullptr, nullptr, nullptr);
}

bool SQLiteAutoTransaction::End() {
    RecursiveMutexLock lock(db_.storeLock_);
    if (!active_) return false;
    sqlite3* c = db_.Connection();
    if (!c || sqlite3_get_autocommit(c)) { // rolled back underneath: nothing of it is kept
        db_.NoteFailure(kSqliteMisuse);
        Rollback();
        return false;
    }
    if (db_.Execute("RELEASE vantrel") != SQLITE_OK) {
        Rollback();
        return false;
    }
    active_ = false;
    --db_.transactionDepth_;
    return true;
}

} // namespace vantrel
