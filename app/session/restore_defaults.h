// "Restore defaults": the close choice asks again, the language is stored as it stands, the
// program no longer starts with the system, and the current model's database starts empty. The
// keyboard's own factory reset is queued by the caller (it shows the wait dialog). Nothing else
// is touched: other settings and the other models' databases stay.
#pragma once

#include "app/core/autostart.h"
#include "app/core/settings.h"
#include "app/core/status.h"

#include <string>

namespace vantrel {

class Session;

struct RestoreOutcome {
    Status status;          // the first step that failed, naming the file and the cause
    bool resetKeyboard = false; // the database was recreated: queue the keyboard's factory reset
    std::string setAside;   // an unreadable database kept under this name instead of deleted
};

// The settings half; every step runs even when an earlier one failed.
Status RestoreDefaultSettings(SettingsStore& settings, const Autostart& autostart, int languageId);

// Deletes the current model's database and opens it anew; an unreadable file is set aside, not
// deleted, so that nothing the user might still recover is lost.
Status RecreateModelDatabase(Session& session, std::string* setAside);

// Both halves and the reload of the first connection mode's model.
[[nodiscard]] RestoreOutcome RestoreDefaults(Session& session, SettingsStore& settings, const Autostart& autostart, int languageId);

} // namespace vantrel
