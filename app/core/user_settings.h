// Names of the per-user settings beside the language, and how the program reads them.
#pragma once

#include "app/core/settings.h"

#include <string_view>

namespace vantrel {

// What the close button does: 0 ask, 1 hide to the tray, anything else end the program.
inline constexpr std::u16string_view kExitModeSetting = u"exit_mode";
inline constexpr int kExitModeAsk = 0;
inline constexpr int kExitModeHide = 1;
inline constexpr int kExitModeQuit = 2;

// 1: music and screen colours keep streaming while the window is hidden or shows another page.
// Off by default: live frames then go only to a keyboard whose light page the user is looking at.
inline constexpr std::u16string_view kKeepLiveLightingSetting = u"keep_live_lighting";

inline bool ReadKeepLiveLighting(SettingsStore& settings) {
    return settings.ReadSetting(kKeepLiveLightingSetting) == 1;
}

} // namespace vantrel
