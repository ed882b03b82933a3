#include "app/core/startup.h"

namespace vantrel {

int ResolveLanguageId(SettingsStore& settings, int userDefaultLanguageId) {
    int id = settings.ReadLanguageId();
    if (id != 0) return id;
    id = userDefaultLanguageId;
    // Not stored: the next start resolves the same language again, so nothing is lost.
    if (id == kDefaultLanguageId) (void)settings.WriteLanguageId(id);
    return id;
}

} // namespace vantrel
