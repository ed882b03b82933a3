// What an imported macro may hold: values a keyboard can take. Files come from anywhere, so
// counts and delays are brought into range and events the keyboard has no meaning for refuse the
// file, before anything is stored or sent.
#pragma once

#include "app/store/records.h"

#include <string>
#include <vector>

namespace vantrel {

inline constexpr int kMinPlayTimes = 1;
inline constexpr int kMaxPlayTimes = 99;
inline constexpr int kMaxEventDelay = 31000; // milliseconds
inline constexpr int kMaxVirtualKey = 255;

// Clamps play_times (1 to 99), delay_type (1 to 3, else 1), the fixed and the events' delays
// (0 to 31000 ms). False with the reason ("item N: ...") when an event is neither a delay (1), a
// press (2) nor a release (3), or its key code is outside 0 to 255.
[[nodiscard]] bool CheckImportedMacro(MacroRecord* macro, std::vector<MacroEventRecord>* events, std::string* why);

} // namespace vantrel
