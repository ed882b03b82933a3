// The statement helpers shared by the Store operations.
#include "app/store/store.h"

#include <climits>

namespace vantrel {

// Binds the values in order to parameters 1, 2, 3 and on, since SQLite counts from 1. Each Value
// goes in as text or as an integer according to isText, so {1, u"version", u"1.0.1"} binds one int
// and then two texts.
void Store::Bind(SQLiteStatement& st, std::initializer_list<Value> values) {
    int index = 1;
    for (const Value& v : values) {
        if (v.isText)
            st.BindText(index++, v.text);
        else
            st.BindInt(index++, v.number);
    }
}

// lock_ is built first because it is declared first. The comma expression then clears the thread's
// failure before the transaction begins, so a failure to begin is the one that LastFailure()
// reports.
Store::Batch::Batch(Store& store) : lock_(store.db_.StoreLock()), transaction_((SQLiteDB::ClearFailure(), store.db_)) {}

bool Store::Write(const char* sql, std::initializer_list<Value> values) {
    // A transaction that SQLite rolled back (full disk, I/O error) takes every later write with it.
    if (db_.TransactionDepth() > 0 && (!db_.Connection() || sqlite3_get_autocommit(db_.Connection()))) return false;
    SQLiteStatement st(db_);
    if (st.Prepare(sql) != SQLITE_OK) return false;
    Bind(st, values);
    int rc = st.Step();
    // SQLITE_ROW also counts as success, so a statement that yields a row still reports true after
    // its first step.
    return rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE;
}

int Store::Insert(const char* sql, std::initializer_list<Value> values) {
    if (!Write(sql, values)) return 0;
    long long id = db_.LastInsertId();
    // Row ids outside 1..INT_MAX come back as 0, the same as nothing stored; for example, a row id
    // of 3000000000 returns 0.
    return id > 0 && id <= INT_MAX ? static_cast<int>(id) : 0;
}

int Store::ReadInt(const char* sql, std::initializer_list<Value> values, int fallback) {
    SQLiteStatement st(db_);
    if (st.Prepare(sql) != SQLITE_OK) return fallback;
    Bind(st, values);
    return st.Step() == SQLITE_ROW ? st.ColumnInt(0) : fallback;
}

bool Store::WriteDefaultSettings() {
    static constexpr const char16_t* kRows[][2] = {
        {u"version", u"1.0.1"},       {u"keyboard_layout", u"1"}, {u"fn_layer", u"0"},
        {u"lightmode", u"1"},         {u"sleep_light", u"1"},     {u"userlight", u"0"},
        {u"customlight_run", u"0"},   {u"gamemode", u"0"},        {u"disable_alttab", u"0"},
        {u"disable_altf4", u"0"},     {u"disable_win", u"0"},
    };
    Operation op(db_);
    SQLiteAutoTransaction transaction(db_);
    if (!transaction.Active()) return false;
    for (const auto& row : kRows)
        if (!Write("INSERT INTO t_configdata(profile, key, value) VALUES (?, ?, ?);", {1, row[0], row[1]})) return false;
    return transaction.End();
}

} // namespace vantrel
