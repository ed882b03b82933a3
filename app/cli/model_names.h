// How a user names a model and a connection on the command line: as `vantrelctl list` shows them.
#pragma once

#include "app/device/device_info.h"

#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// A model by its full name ("Vantrel K100"), its last word ("k100") or its device type ("100"),
// ignoring case, spaces, dashes and underscores.
const ModelRecord* FindModel(const DeviceInfo& info, std::string_view text);

// A connection mode: usb/cable 0, 2.4g/receiver 1, bluetooth/bt 2, or the number itself.
std::optional<int> ParseConnection(std::string_view text);

// The connections a model offers, for messages: "cable, 2.4 GHz receiver".
std::string ConnectionsOf(const DeviceInfo& info, int deviceType);

// A light mode's name for scripts, the same in every language: "static", "per-key"... from the
// number of its language text; "mode-N" (N the mode) for a text this program does not know.
std::string LightModeId(int nameText, int mode);

// Lower case without spaces, dashes and underscores: "Caps Lock" and "caps-lock" compare equal.
std::string NormalName(std::string_view text);

} // namespace vantrel
