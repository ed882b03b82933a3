// Macros written on one line: "down:a 50ms up:a" — each event presses or releases a key, and a
// delay after an event is the pause before the next one. `macro show` prints the same notation.
#pragma once

#include "app/store/records.h"

#include <optional>
#include <string>
#include <vector>

namespace vantrel {

// The events of the words, or nothing with the reason in `error` (naming the word).
std::optional<std::vector<MacroEventRecord>> ParseMacroEvents(const std::vector<std::string>& words, std::string* error);

// The events as words of the same notation; a key without a name shows as vk:NUMBER.
std::string FormatMacroEvents(const std::vector<MacroEventRecord>& events);

// The name the notation uses for a virtual key ("a", "left-ctrl", "f5"); "vk:NUMBER" when unnamed.
std::string MacroKeyWord(int virtualKey);

} // namespace vantrel
