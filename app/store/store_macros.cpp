// Macros and their events.
#include "app/store/store.h"

namespace vantrel {
namespace {

// Shared by InsertMacro and InsertMacroRecord; SQLite assigns macro_id.
constexpr const char* kInsertMacro =
    "INSERT INTO t_macro_data(play_times, delay_type, delay_time, link_count, name) VALUES (?, ?, ?, ?, ?);";
constexpr const char* kInsertEvent =
    "INSERT INTO t_macrorecord(macro_id, type, record_index, desc, value, delay_time) \t\t\t\t\t VALUES (?, ?, ?, "
    "?, ?, ?);";
// Events come back in record_index order, not in the order they were inserted.
constexpr const char* kListEvents = "SELECT * FROM t_macrorecord WHERE macro_id = ? ORDER BY record_index ASC";
// The event type that CountMacroActions leaves out of its count.
constexpr int kDelayEventType = 1;

void ReadMacro(SQLiteStatement& st, MacroRecord* r) {
    r->macro_id = st.ColumnInt(0);
    r->play_times = st.ColumnInt(1);
    r->delay_type = st.ColumnInt(2);
    r->delay_time = st.ColumnInt(3);
    r->link_count = st.ColumnInt(4);
    r->name = st.ColumnText(5);
}

} // namespace

int Store::InsertMacro(std::u16string_view name) {
    Operation op(db_);
    // A new macro gets play_times 1, delay_type 1, delay_time 0 and link_count 0.
    return Insert(kInsertMacro, {1, 1, 0, 0, name});
}

int Store::InsertMacroRecord(const MacroRecord& r) {
    Operation op(db_);
    return Insert(kInsertMacro, {r.play_times, r.delay_type, r.delay_time, r.link_count, r.name});
}

bool Store::RenameMacro(int macroId, std::u16string_view name) {
    Operation op(db_);
    return Write("UPDATE t_macro_data SET name = ? WHERE macro_id = ?", {name, macroId});
}

bool Store::UpdateMacroPlayback(const MacroRecord& r) {
    Operation op(db_);
    return Write("UPDATE t_macro_data SET play_times = ?, delay_type = ?, \t\t\t\t\t delay_time = ? WHERE macro_id = ?",
                 {r.play_times, r.delay_type, r.delay_time, r.macro_id});
}

bool Store::DeleteMacro(int macroId) {
    Operation op(db_);
    // All three or none: no key may be left pointing at a macro that is gone.
    SQLiteAutoTransaction transaction(db_);
    // Deletes the macro row, then its events, then every key function whose macro_type is
    // kMacroFunctionKind and whose macro_value is this id. && stops at the first false, and the
    // destructor rolls back the deletes already made.
    return transaction.Active() && Write("DELETE FROM t_macro_data WHERE macro_id = ?", {macroId}) &&
           Write("DELETE FROM t_macrorecord WHERE macro_id = ?", {macroId}) &&
           Write("DELETE FROM t_key_macro_data WHERE macro_type = ? and macro_value = ?", {kMacroFunctionKind, macroId}) &&
           transaction.End();
}

// *playTimes is written only when the macro exists; otherwise false leaves it unchanged.
bool Store::GetPlayTimes(int macroId, int* playTimes) {
    Operation op(db_);
    SQLiteStatement st(db_);
    if (st.Prepare("SELECT play_times FROM t_macro_data WHERE macro_id = ?") != SQLITE_OK) return false;
    Bind(st, {macroId});
    if (st.Step() != SQLITE_ROW) return false;
    *playTimes = st.ColumnInt(0);
    return true;
}

bool Store::GetMacro(int macroId, MacroRecord* out) {
    Operation op(db_);
    SQLiteStatement st(db_);
    if (st.Prepare("SELECT * FROM t_macro_data WHERE macro_id = ?") != SQLITE_OK) return false;
    Bind(st, {macroId});
    if (st.Step() != SQLITE_ROW) return false;
    ReadMacro(st, out);
    return true;
}

// The query has no ORDER BY, so rows come in whatever order SQLite returns them.
int Store::ListMacros(std::vector<MacroRecord>* out) {
    Operation op(db_);
    out->clear();
    SQLiteStatement st(db_);
    if (st.Prepare("SELECT * FROM t_macro_data") != SQLITE_OK) return 0;
    while (st.Step() == SQLITE_ROW) {
        MacroRecord r;
        ReadMacro(st, &r);
        out->push_back(std::move(r));
    }
    return static_cast<int>(out->size());
}

// Returns the new record_id, or 0 when nothing was stored.
int Store::InsertMacroEvent(const MacroEventRecord& r) {
    Operation op(db_);
    return Insert(kInsertEvent, {r.macro_id, r.type, r.record_index, r.desc, r.value, r.delay_time});
}

bool Store::InsertMacroEvents(const std::vector<MacroEventRecord>& records) {
    Operation op(db_);
    SQLiteAutoTransaction transaction(db_);
    if (!transaction.Active()) return false;
    // One statement for every event: preparing it anew for each took most of a long macro's import.
    SQLiteStatement st(db_);
    // A failed prepare returns while the transaction is still active, so nothing of the batch is
    // kept.
    if (st.Prepare(kInsertEvent) != SQLITE_OK) return false;
    for (const MacroEventRecord& r : records) {
        // All six parameters are bound again for each record, replacing the binds that Reset()
        // kept.
        Bind(st, {r.macro_id, r.type, r.record_index, r.desc, r.value, r.delay_time});
        // Any result other than SQLITE_DONE, a row included, aborts the batch and rolls back every
        // event already inserted.
        if (st.Step() != SQLITE_DONE) return false;
        // The statement must be reset before it can be stepped again for the next record.
        st.Reset();
    }
    return transaction.End();
}

// Columns are read by position from SELECT *, with rows in record_index order.
int Store::ListMacroEvents(int macroId, std::vector<MacroEventRecord>* out) {
    Operation op(db_);
    out->clear();
    SQLiteStatement st(db_);
    if (st.Prepare(kListEvents) != SQLITE_OK) return 0;
    Bind(st, {macroId});
    while (st.Step() == SQLITE_ROW) {
        MacroEventRecord r;
        r.record_id = st.ColumnInt(0);
        r.macro_id = st.ColumnInt(1);
        r.type = st.ColumnInt(2);
        r.record_index = st.ColumnInt(3);
        r.desc = st.ColumnText(4);
        r.value = st.ColumnInt(5);
        r.delay_time = st.ColumnInt(6);
        out->push_back(std::move(r));
    }
    return static_cast<int>(out->size());
}

// Removes only the events; the macro row itself stays.
bool Store::DeleteMacroEvents(int macroId) {
    Operation op(db_);
    return Write("DELETE FROM t_macrorecord WHERE macro_id = ?", {macroId});
}

int Store::CountMacroActions(int macroId) {
    Operation op(db_);
    SQLiteStatement st(db_);
    if (st.Prepare(kListEvents) != SQLITE_OK) return 0;
    Bind(st, {macroId});
    int count = 0;
    // Column 2 is the event type, and events of type kDelayEventType are not counted; for example,
    // types 0, 1, 0 count as 2.
    while (st.Step() == SQLITE_ROW)
        if (st.ColumnInt(2) != kDelayEventType) ++count;
    return count;
}

} // namespace vantrel
