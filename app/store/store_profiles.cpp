// Profiles and key functions.
#include "app/store/store.h"

namespace vantrel {
namespace {

// Maps columns 0 to 10 by position from SELECT *: key id, profile, layer, key code, the two layout
// fields, then the four macro fields and the macro description.
void ReadKeyFunction(SQLiteStatement& st, KeyFunctionRecord* r) {
    r->key_id = st.ColumnInt(0);
    r->profile = st.ColumnInt(1);
    r->fn_layer = st.ColumnInt(2);
    r->key_code = st.ColumnInt(3);
    r->layout_value = st.ColumnInt(4);
    r->layout_desc = st.ColumnText(5);
    r->macro_type = st.ColumnInt(6);
    r->macro_value = st.ColumnInt(7);
    r->macro_value2 = st.ColumnInt(8);
    r->macro_value3 = st.ColumnInt(9);
    r->macro_desc = st.ColumnText(10);
}

} // namespace

// A new profile starts inactive (status 0) with type 0; ActivateProfile is what sets the flag.
int Store::InsertProfile(std::u16string_view name, std::u16string_view app) {
    Operation op(db_);
    return Insert("INSERT INTO t_profile_data(name, status, app, type) VALUES (?, ?, ?, ?);", {name, 0, app, 0});
}

// Removes only the profile row; its key functions are removed separately by
// DeleteProfileKeyFunctions.
bool Store::DeleteProfile(int profile) {
    Operation op(db_);
    return Write("DELETE FROM t_profile_data WHERE profile = ?", {profile});
}

bool Store::RenameProfile(int profile, std::u16string_view name) {
    Operation op(db_);
    return Write("UPDATE t_profile_data SET name = ? WHERE profile = ?", {name, profile});
}

bool Store::GetProfileName(int profile, std::u16string* name) {
    Operation op(db_);
    // name is cleared first, so it is empty whenever false is returned.
    name->clear();
    SQLiteStatement st(db_);
    if (st.Prepare("SELECT name FROM t_profile_data WHERE profile = ?") != SQLITE_OK) return false;
    Bind(st, {profile});
    if (st.Step() != SQLITE_ROW) return false;
    *name = st.ColumnText(0);
    return true;
}

// Rows are read by position from SELECT *. A failed prepare returns 0 with an empty list.
int Store::ListProfiles(std::vector<ProfileRecord>* out) {
    Operation op(db_);
    out->clear();
    SQLiteStatement st(db_);
    if (st.Prepare("SELECT * FROM t_profile_data") != SQLITE_OK) return 0;
    while (st.Step() == SQLITE_ROW) {
        ProfileRecord r;
        r.profile = st.ColumnInt(0);
        r.name = st.ColumnText(1);
        r.status = st.ColumnInt(2);
        r.app = st.ColumnText(3);
        r.type = st.ColumnInt(4);
        out->push_back(std::move(r));
    }
    return static_cast<int>(out->size());
}

bool Store::ActivateProfile(int profile) {
    Operation op(db_);
    // One transaction, so that neither a crash nor a missing profile leaves no profile active.
    SQLiteAutoTransaction transaction(db_);
    // Every profile is cleared, then one is flagged. A false leaves the transaction active, so it
    // rolls back and the previous active profile is restored.
    if (!transaction.Active() || !Write("UPDATE t_profile_data SET status = ?", {0}) ||
        !Write("UPDATE t_profile_data SET status = ? WHERE profile = ?", {1, profile}))
        return false;
    // Anything but exactly one changed row returns before End(); an unknown id, for example, gives
    // 0. The rollback then undoes the clear, so the old profile stays active.
    if (db_.Changes() != 1) {
        db_.NoteFailure(Status(StatusCode::kNotFound, db_.Path() + ": no profile " + std::to_string(profile)));
        return false;
    }
    return transaction.End();
}

// Returns 0 when no profile is flagged active or the read fails.
int Store::GetActiveProfile() {
    Operation op(db_);
    return ReadInt("SELECT profile FROM t_profile_data WHERE status = ?", {1}, 0);
}

int Store::SaveKeyFunction(const KeyFunctionRecord& r) {
    // A key code of 0 is refused before the lock is taken or the database is touched.
    if (r.key_code == 0) return kKeyFunctionFailed;
    Operation op(db_);
    // Delete and insert together: a crash in between must not lose the assignment.
    SQLiteAutoTransaction transaction(db_);
    // The key's old row for this profile and layer is deleted before anything is inserted.
    if (!transaction.Active() ||
        !Write("DELETE FROM t_key_macro_data WHERE profile = ? and fn_layer = ? and key_code = ?",
               {r.profile, r.fn_layer, r.key_code}))
        return kKeyFunctionFailed;
    // For example, macro_value 0 and macro_value2 0 for key 30 only deletes the row, then commits
    // and returns kKeyFunctionReset. A nonzero macro_value3 alone does not prevent this.
    if (r.macro_value == 0 && r.macro_value2 == 0) // the key gets its own function back
        return transaction.End() ? kKeyFunctionReset : kKeyFunctionFailed;
    int id = Insert("INSERT INTO t_key_macro_data(profile, fn_layer, key_code, layout_value, layout_desc,                     "
                    "macro_type, macro_value, macro_value2, macro_value3, macro_desc) \t\t\t\t\t VALUES (?, ?, ?, ?, "
                    "?, ?, ?, ?, ?, ?);",
                    {r.profile, r.fn_layer, r.key_code, r.layout_value, r.layout_desc, r.macro_type, r.macro_value,
                     r.macro_value2, r.macro_value3, r.macro_desc});
    // An insert that returns 0 fails without End(), so the rollback brings back the row deleted
    // above.
    return id != 0 && transaction.End() ? id : kKeyFunctionFailed;
}

// Reads the first matching row; out is left untouched when there is none.
bool Store::GetKeyFunction(int profile, int fnLayer, int keyCode, KeyFunctionRecord* out) {
    Operation op(db_);
    SQLiteStatement st(db_);
    if (st.Prepare("SELECT * FROM t_key_macro_data WHERE profile = ? and fn_layer = ? and key_code = ?") != SQLITE_OK)
        return false;
    Bind(st, {profile, fnLayer, keyCode});
    if (st.Step() != SQLITE_ROW) return false;
    ReadKeyFunction(st, out);
    return true;
}

int Store::ListKeyFunctions(int profile, int fnLayer, std::vector<KeyFunctionRecord>* out) {
    Operation op(db_);
    out->clear();
    SQLiteStatement st(db_);
    if (st.Prepare("SELECT * FROM t_key_macro_data WHERE profile = ? and fn_layer = ?") != SQLITE_OK) return 0;
    Bind(st, {profile, fnLayer});
    while (st.Step() == SQLITE_ROW) {
        KeyFunctionRecord r;
        ReadKeyFunction(st, &r);
        out->push_back(std::move(r));
    }
    return static_cast<int>(out->size());
}

// Removes the profile's key functions on every fn layer.
bool Store::DeleteProfileKeyFunctions(int profile) {
    Operation op(db_);
    return Write("DELETE FROM t_key_macro_data WHERE profile = ?", {profile});
}

int Store::InsertOtherData(std::u16string_view macroDesc, std::u16string_view param, int type) {
    Operation op(db_);
    return Insert("INSERT INTO t_key_otherdata(macro_desc, param, type) VALUES (?, ?, ?);", {macroDesc, param, type});
}

// Returns true even when no row matches, and the outputs are then unchanged. It returns false only
// when the statement cannot be prepared.
bool Store::GetOtherData(int macroValue, std::u16string* macroDesc, std::u16string* param, int* type) {
    Operation op(db_);
    SQLiteStatement st(db_);
    if (st.Prepare("SELECT macro_desc, param, type FROM t_key_otherdata WHERE macro_value = ?") != SQLITE_OK)
        return false;
    Bind(st, {macroValue});
    if (st.Step() == SQLITE_ROW) {
        *macroDesc = st.ColumnText(0);
        *param = st.ColumnText(1);
        *type = st.ColumnInt(2);
    }
    return true;
}

} // namespace vantrel
