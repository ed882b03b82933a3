/*
 * Carries out restore defaults in two halves. RestoreDefaultSettings rewrites the settings and
 * turns off autostart, RecreateModelDatabase replaces the current model's database file, and
 * RestoreDefaults runs both and then reloads the first connection mode's model. Only the first
 * failure is kept as the Status, and later steps still run. A database that could not be
 * recreated, however, stops before the reload and leaves resetKeyboard false.
 */
#include "app/session/restore_defaults.h"

#include "app/core/user_settings.h"
#include "app/session/session.h"
#include "app/store/sqlite_db.h"

#include <system_error>

namespace vantrel {

Status RestoreDefaultSettings(SettingsStore& settings, const Autostart& autostart, int languageId) {
    Status first = settings.WriteSetting(kExitModeSetting, u"0");
    // Reading the value back catches a settings file that accepts the write but does not keep it.
    if (first.ok() && settings.ReadSetting(kExitModeSetting) != kExitModeAsk)
        first = Status(StatusCode::kReadOnly, settings.File().string() + " cannot be written: the close choice stays");
    // A language id of zero or below leaves the stored language as it is.
    if (languageId > 0)
        if (Status s = settings.WriteLanguageId(languageId); !s.ok() && first.ok()) first = s;
    if (Status s = autostart.Disable(); !s.ok() && first.ok()) first = s;
    return first;
}

Status RecreateModelDatabase(Session& session, std::string* setAside) {
    SQLiteDB& db = SQLiteDB::GetDatabase();
    const ModelSettings model = session.Info().Model();
    const std::filesystem::path& data = session.GetFolders().data;
    // The status is taken before the close.
    const bool damaged = db.OpenStatus().code() == StatusCode::kDamaged;
    db.Close();
    const std::filesystem::path file = SQLiteDB::ModelFile(data, model.name);
    if (damaged) {
        std::string aside = file.string() + ".damaged";
        // If x.damaged already exists, the name tried next is x.damaged2, then x.damaged3, and so
        // on until a free name is found.
        for (int n = 2; std::filesystem::exists(aside); ++n) aside = file.string() + ".damaged" + std::to_string(n);
        std::error_code ec;
        std::filesystem::rename(file, aside, ec);
        if (ec) return Status(StatusCode::kReadOnly, "cannot set " + file.string() + " aside: " + ec.message());
        if (setAside) *setAside = aside;
    } else if (!SQLiteDB::DeleteModelFile(data, model.name) && std::filesystem::exists(file)) {
        return Status(StatusCode::kReadOnly, file.string() + " cannot be deleted");
    }
    if (!db.OpenForModel(data, model.name, model.deviceType)) return db.OpenStatus();
    (void)SQLiteDB::TakeFileFailure(); // what the old file refused no longer matters
    return {};
}

RestoreOutcome RestoreDefaults(Session& session, SettingsStore& settings, const Autostart& autostart, int languageId) {
    RestoreOutcome outcome;
    outcome.status = RestoreDefaultSettings(settings, autostart, languageId);
    // With no connection modes only the settings half runs, and no keyboard reset is asked for.
    if (session.Info().Modes().empty()) return outcome;
    const int firstType = session.Info().Modes().front().deviceType;
    Status db = RecreateModelDatabase(session, &outcome.setAside);
    if (!db.ok()) {
        if (outcome.status.ok()) outcome.status = db;
        return outcome; // the keyboard keeps its state while its profiles could not be reset
    }
    if (Status loaded = session.Info().LoadModel(firstType); !loaded.ok() && outcome.status.ok())
        outcome.status = loaded; // the new database is in place; the model's description is what failed
    session.Light().perKeySlot = 0; // the new profiles start from the first per-key slot
    outcome.resetKeyboard = true;
    return outcome;
}

} // namespace vantrel
