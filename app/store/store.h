// Store: every operation on the tables of the profile database.
//
// Each operation holds the store lock for its whole run, so the UI thread and the device worker
// never interleave statements; none calls another. Without an open database each returns its
// failure value: false, 0, an empty list, or (GetOtherData) its outputs unchanged. Inserts return
// the new row id, 0 when nothing was stored. Text goes into statements only through binds.
//
// A failure value says that nothing of the operation was stored: every operation of several
// statements is one transaction that lands whole or is rolled back. LastError() then tells what
// failed (full disk, read-only, damaged, locked) with the file's name, for the calling thread.
#pragma once

#include "app/store/records.h"
#include "app/store/sqlite_db.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Fixed rows of the lighting tables: the per-key colour set, and the one music layer of profile 1.
inline constexpr int kKeyColourLightId = 128;
inline constexpr int kMusicProfile = 1;
inline constexpr int kMusicLayerId = 1;

// SaveKeyFunction's answers other than a row id: the key got its own function back (its row is
// gone), or nothing was stored (LastError() says why).
inline constexpr int kKeyFunctionReset = 0;
inline constexpr int kKeyFunctionFailed = -1;

class Store {
public:
    explicit Store(SQLiteDB& db) : db_(db) {}

    // Why the calling thread's last operation failed; ok when it did not.
    static const Status& LastError() { return SQLiteDB::LastFailure(); }
    // Whether the list read that just returned `count` rows read the table: a list left empty
    // because the store refused the read is not an empty table.
    static bool Listed(int /*count*/) { return LastError().ok(); }

    // Several operations as one transaction, holding the store lock throughout: nothing of them
    // is kept unless Commit() succeeds.
    class SCOPED_CAPABILITY Batch {
    public:
        explicit Batch(Store& store) ACQUIRE(store.db_.StoreLock());
        ~Batch() RELEASE() {}
        [[nodiscard]] bool Commit() { return transaction_.End(); }

    private:
        RecursiveMutexLock lock_; // before the transaction, so that it is let go after it
        SQLiteAutoTransaction transaction_;
    };

    // Default settings
    [[nodiscard]] bool WriteDefaultSettings();

    // Profiles
    [[nodiscard]] int InsertProfile(std::u16string_view name, std::u16string_view app);
    [[nodiscard]] bool DeleteProfile(int profile);
    [[nodiscard]] bool RenameProfile(int profile, std::u16string_view name);
    [[nodiscard]] bool GetProfileName(int profile, std::u16string* name);
    [[nodiscard]] int ListProfiles(std::vector<ProfileRecord>* out);
    [[nodiscard]] bool ActivateProfile(int profile);
    [[nodiscard]] int GetActiveProfile();

    // Key functions
    // The new row id; kKeyFunctionReset when both values are 0 (the row is deleted);
    // kKeyFunctionFailed when nothing was stored (also for key code 0).
    [[nodiscard]] int SaveKeyFunction(const KeyFunctionRecord& record);
    [[nodiscard]] bool GetKeyFunction(int profile, int fnLayer, int keyCode, KeyFunctionRecord* out);
    [[nodiscard]] int ListKeyFunctions(int profile, int fnLayer, std::vector<KeyFunctionRecord>* out);
    [[nodiscard]] bool DeleteProfileKeyFunctions(int profile);
    [[nodiscard]] int InsertOtherData(std::u16string_view macroDesc, std::u16string_view param, int type);
    [[nodiscard]] bool GetOtherData(int macroValue, std::u16string* macroDesc, std::u16string* param, int* type);

    // Macros
    [[nodiscard]] int InsertMacro(std::u16string_view name);
    [[nodiscard]] int InsertMacroRecord(const MacroRecord& record);
    [[nodiscard]] bool RenameMacro(int macroId, std::u16string_view name);
    [[nodiscard]] bool UpdateMacroPlayback(const MacroRecord& record);
    [[nodiscard]] bool DeleteMacro(int macroId);
    [[nodiscard]] bool GetPlayTimes(int macroId, int* playTimes);
    [[nodiscard]] bool GetMacro(int macroId, MacroRecord* out);
    [[nodiscard]] int ListMacros(std::vector<MacroRecord>* out);
    [[nodiscard]] int InsertMacroEvent(const MacroEventRecord& record);
    [[nodiscard]] bool InsertMacroEvents(const std::vector<MacroEventRecord>& records);
    [[nodiscard]] int ListMacroEvents(int macroId, std::vector<MacroEventRecord>* out);
    [[nodiscard]] bool DeleteMacroEvents(int macroId);
    [[nodiscard]] int CountMacroActions(int macroId);

    // Lighting
    [[nodiscard]] int CountLights(int profile);
    [[nodiscard]] int InsertLight(const LightRecord& record);
    [[nodiscard]] bool UpdateLight(int profile, int mode, const LightRecord& record);
    [[nodiscard]] bool ActivateLight(int profile, int mode);
    [[nodiscard]] int GetActiveLightMode(int profile);
    [[nodiscard]] bool GetLight(int profile, int mode, LightRecord* out);
    [[nodiscard]] int ListLights(int profile, std::vector<LightRecord>* out);
    [[nodiscard]] int InsertKeyLights(const std::vector<KeyLightRecord>& records);
    [[nodiscard]] bool DeleteKeyLights();
    // The rows of one per-key colour slot replaced by `records` in one transaction: on failure the
    // slot keeps its previous colours.
    [[nodiscard]] bool ReplaceKeyLights(int lightId, const std::vector<KeyLightRecord>& records);
    [[nodiscard]] int ListKeyLights(int lightId, std::vector<KeyLightRecord>* out);
    [[nodiscard]] int CountMusicLayers();
    [[nodiscard]] int InsertMusicLayer(std::u16string_view name, int foremode);
    [[nodiscard]] bool GetMusicLayer(int layerId, MusicLayerRecord* out);
    [[nodiscard]] bool UpdateMusicLayer(const MusicLayerRecord& record);
    [[nodiscard]] bool SelectMusicLayer();
    [[nodiscard]] int GetSelectedMusicLayer();

private:
    // Holds the store lock and starts the calling thread's failure afresh.
    struct SCOPED_CAPABILITY Operation {
        explicit Operation(SQLiteDB& db) ACQUIRE(db.StoreLock()) : lock(db.StoreLock()) { SQLiteDB::ClearFailure(); }
        ~Operation() RELEASE() {}
        RecursiveMutexLock lock;
    };
    // One bound parameter.
    struct Value {
        Value(int v) : isText(false), number(v) {}
        Value(std::u16string_view v) : isText(true), text(v) {}
        Value(const std::u16string& v) : isText(true), text(v) {}
        Value(const char16_t* v) : isText(true), text(v) {}
        bool isText;
        int number = 0;
        std::u16string_view text;
    };
    static void Bind(SQLiteStatement& st, std::initializer_list<Value> values);
    // A statement that returns no rows; true when its step gave 0, 100 or 101. Lock held by caller.
    bool Write(const char* sql, std::initializer_list<Value> values) REQUIRES(db_.StoreLock());
    // Write, then the new row id, or 0.
    int Insert(const char* sql, std::initializer_list<Value> values) REQUIRES(db_.StoreLock());
    // First column of the first row as int; `fallback` when there is none.
    int ReadInt(const char* sql, std::initializer_list<Value> values, int fallback) REQUIRES(db_.StoreLock());

    SQLiteDB& db_;
};

} // namespace vantrel
