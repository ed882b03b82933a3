// Light modes, per-key colours and the music layer.
#include "app/store/store.h"

namespace vantrel {
namespace {

// Fields are mapped by position because the queries use SELECT *: column 0 goes to light_id and so
// on up to column 12, which goes to status. The table's column order therefore decides which field
// gets which value.
void ReadLight(SQLiteStatement& st, LightRecord* r) {
    r->light_id = st.ColumnInt(0);
    r->profile = st.ColumnInt(1);
    r->name = st.ColumnText(2);
    r->mode = st.ColumnInt(3);
    r->brightness = st.ColumnInt(4);
    r->speed = st.ColumnInt(5);
    r->direction = st.ColumnInt(6);
    r->colorful = st.ColumnInt(7);
    r->colorindex = st.ColumnInt(8);
    r->color_value = st.ColumnInt(9);
    r->config_func = st.ColumnInt(10);
    r->reserved = st.ColumnInt(11);
    r->status = st.ColumnInt(12);
}

} // namespace

// count(*) always yields a row, so the fallback 0 appears only when the statement cannot be
// prepared, for example when no database is open.
int Store::CountLights(int profile) {
    Operation op(db_);
    return ReadInt("select count(*) FROM t_light_data WHERE profile = ?", {profile}, 0);
}

// SQLite assigns the row id; the record's light_id is not written.
int Store::InsertLight(const LightRecord& r) {
    Operation op(db_);
    return Insert("INSERT INTO t_light_data(profile, name, mode, brightness, speed, direction, \t\t\t\t\t colorful, "
                  "colorindex, color_value, config_func, reserved, status) \t\t\t\t\t VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                  "?, ?, ?, ?);",
                  {r.profile, r.name, r.mode, r.brightness, r.speed, r.direction, r.colorful, r.colorindex,
                   r.color_value, r.config_func, r.reserved, r.status});
}

// Only the setting columns of the matching row change; name and status stay as they are. A profile
// and mode that match no row still return true.
bool Store::UpdateLight(int profile, int mode, const LightRecord& r) {
    Operation op(db_);
    return Write("UPDATE t_light_data SET brightness = ?, speed = ?, direction = ?, colorful = ?, colorindex = ?,\t\t\t "
                 "color_value = ?, config_func = ?, reserved = ? WHERE profile = ? AND mode = ?",
                 {r.brightness, r.speed, r.direction, r.colorful, r.colorindex, r.color_value, r.config_func,
                  r.reserved, profile, mode});
}

bool Store::ActivateLight(int profile, int mode) {
    Operation op(db_);
    // Each profile keeps its own light mode: clearing the flag of every profile's rows made a
    // profile forget its light as soon as another one chose one.
    SQLiteAutoTransaction transaction(db_);
    // The first update clears the flag on every mode of this profile, and the second sets it on
    // the chosen mode. A false here leaves the transaction active, so its destructor rolls back
    // and the earlier active mode stays.
    if (!transaction.Active() || !Write("UPDATE t_light_data SET status = ? WHERE profile = ?", {0, profile}) ||
        !Write("UPDATE t_light_data SET status = ? WHERE profile = ? and mode = ?", {1, profile, mode}))
        return false;
    // Changes() counts only the rows of the second update, so 0 means the profile has no such
    // mode. Returning before End() also undoes the cleared flags.
    if (db_.Changes() == 0) {
        db_.NoteFailure(Status(StatusCode::kNotFound, db_.Path() + ": profile " + std::to_string(profile) +
                                                          " has no light mode " + std::to_string(mode)));
        return false;
    }
    return transaction.End();
}

// Returns the mode of the first row flagged 1, or 0 when the profile has none or the read fails.
int Store::GetActiveLightMode(int profile) {
    Operation op(db_);
    return ReadInt("SELECT mode FROM t_light_data WHERE profile = ? and status = ?", {profile, 1}, 0);
}

// out is written only when a row is found; after a false it is left as it was.
bool Store::GetLight(int profile, int mode, LightRecord* out) {
    Operation op(db_);
    SQLiteStatement st(db_);
    if (st.Prepare("SELECT * FROM t_light_data WHERE profile = ? AND mode = ?") != SQLITE_OK) return false;
    Bind(st, {profile, mode});
    if (st.Step() != SQLITE_ROW) return false;
    ReadLight(st, out);
    return true;
}

// out is cleared first, so a failed prepare returns 0 with an empty list. Store::Listed tells that
// case apart from an empty table.
int Store::ListLights(int profile, std::vector<LightRecord>* out) {
    Operation op(db_);
    out->clear();
    SQLiteStatement st(db_);
    if (st.Prepare("SELECT * FROM t_light_data WHERE profile = ?") != SQLITE_OK) return 0;
    Bind(st, {profile});
    while (st.Step() == SQLITE_ROW) {
        LightRecord r;
        ReadLight(st, &r);
        out->push_back(std::move(r));
    }
    return static_cast<int>(out->size());
}

// Returns the number of records stored, or 0 when any insert or the commit fails. An empty list
// also returns 0.
int Store::InsertKeyLights(const std::vector<KeyLightRecord>& records) {
    Operation op(db_);
    if (!db_.IsOpen()) return 0;
    SQLiteAutoTransaction transaction(db_);
    if (!transaction.Active()) return 0;
    // Each record keeps its own profile and light_id. The first failed insert returns while the
    // transaction is still active, which rolls back every row already inserted.
    for (const KeyLightRecord& r : records)
        if (!Insert("INSERT INTO t_key_light_data(profile, light_id, key_code, key_rgb) VALUES (?, ?, ?, ?);",
                    {r.profile, r.light_id, r.key_code, r.key_rgb}))
            return 0;
    return transaction.End() ? static_cast<int>(records.size()) : 0;
}

// Removes only the per-key colour slot kKeyColourLightId; rows of other light ids are untouched.
bool Store::DeleteKeyLights() {
    Operation op(db_);
    return Write("DELETE FROM t_key_light_data WHERE light_id = ?", {kKeyColourLightId});
}

bool Store::ReplaceKeyLights(int lightId, const std::vector<KeyLightRecord>& records) {
    Operation op(db_);
    if (!db_.IsOpen()) return false;
    SQLiteAutoTransaction transaction(db_);
    if (!transaction.Active()) return false;
    if (!Write("DELETE FROM t_key_light_data WHERE light_id = ?", {lightId})) return false;
    // Every row goes in under lightId rather than the record's own light_id, so all rows land in
    // the slot just cleared.
    for (const KeyLightRecord& r : records)
        if (!Insert("INSERT INTO t_key_light_data(profile, light_id, key_code, key_rgb) VALUES (?, ?, ?, ?);",
                    {r.profile, lightId, r.key_code, r.key_rgb}))
            return false;
    return transaction.End();
}

// Columns are read by position from SELECT *: id, profile, light id, key code, colour.
int Store::ListKeyLights(int lightId, std::vector<KeyLightRecord>* out) {
    Operation op(db_);
    out->clear();
    SQLiteStatement st(db_);
    if (st.Prepare("SELECT * FROM t_key_light_data WHERE light_id = ?") != SQLITE_OK) return 0;
    Bind(st, {lightId});
    while (st.Step() == SQLITE_ROW) {
        KeyLightRecord r;
        r.keylight_id = st.ColumnInt(0);
        r.profile = st.ColumnInt(1);
        r.light_id = st.ColumnInt(2);
        r.key_code = st.ColumnInt(3);
        r.key_rgb = st.ColumnInt(4);
        out->push_back(r);
    }
    return static_cast<int>(out->size());
}

// Counts only the layers of the fixed music profile.
int Store::CountMusicLayers() {
    Operation op(db_);
    return ReadInt("select count(*) FROM t_musiclayer_data WHERE profile = ?", {kMusicProfile}, 0);
}

// A new layer belongs to kMusicProfile and starts unselected (sel 0); it is flagged only by
// SelectMusicLayer.
int Store::InsertMusicLayer(std::u16string_view name, int foremode) {
    Operation op(db_);
    return Insert("INSERT INTO t_musiclayer_data(profile, name, deviceindex, foremode, fore_amplitude, backmode, "
                  "backb_right, sel) \t\t\t\t\t\t\t\t\t\t\t\t\tVALUES (?, ?, ?, ?, ?, ?, ?, ?);",
                  {kMusicProfile, name, 0, foremode, 300, 0, 100, 0});
}

// Columns 0 to 7 are read by position. sel is not read back here; GetSelectedMusicLayer reports
// it.
bool Store::GetMusicLayer(int layerId, MusicLayerRecord* out) {
    Operation op(db_);
    SQLiteStatement st(db_);
    if (st.Prepare("SELECT * FROM t_musiclayer_data WHERE layer_id = ?") != SQLITE_OK) return false;
    Bind(st, {layerId});
    if (st.Step() != SQLITE_ROW) return false;
    out->layer_id = st.ColumnInt(0);
    out->profile = st.ColumnInt(1);
    out->name = st.ColumnText(2);
    out->deviceindex = st.ColumnInt(3);
    out->foremode = st.ColumnInt(4);
    out->fore_amplitude = st.ColumnInt(5);
    out->backmode = st.ColumnInt(6);
    out->backb_right = st.ColumnInt(7);
    return true;
}

bool Store::UpdateMusicLayer(const MusicLayerRecord& r) {
    Operation op(db_);
    return Write("UPDATE t_musiclayer_data SET deviceindex= ?, foremode= ?, fore_amplitude = ?, backmode= ?, "
                 "backb_right= ? WHERE layer_id = ?",
                 {r.deviceindex, r.foremode, r.fore_amplitude, r.backmode, r.backb_right, kMusicLayerId});
}

// Clears sel on every layer of the music profile, then sets it on layer kMusicLayerId. && stops at
// the first false, and the transaction's destructor then rolls back the cleared flags.
bool Store::SelectMusicLayer() {
    Operation op(db_);
    SQLiteAutoTransaction transaction(db_);
    return transaction.Active() && Write("UPDATE t_musiclayer_data SET sel = ? WHERE profile = ?", {0, kMusicProfile}) &&
           Write("UPDATE t_musiclayer_data SET sel = ? WHERE profile = ? AND layer_id = ?",
                 {1, kMusicProfile, kMusicLayerId}) &&
           transaction.End();
}

// Returns 0 when no layer is selected or the read fails.
int Store::GetSelectedMusicLayer() {
    Operation op(db_);
    return ReadInt("SELECT layer_id FROM t_musiclayer_data WHERE profile = ? AND sel = ?", {kMusicProfile, 1}, 0);
}

} // namespace vantrel
