// The family-A macro download: one 0x8E stream per macro key, then one frame per shortcut key.
#pragma once

#include "app/keys/key_payloads.h"
#include "app/keys/key_write_context.h"

#include <map>
#include <vector>

namespace vantrel {

inline constexpr size_t kMacroStreamSize = 1200;
// The stream counts its events in one byte: a longer macro reaches the keyboard cut to this many.
inline constexpr size_t kMaxMacroStreamEvents = 255;

// How many of these events a stream carries: the presses and releases, at most 255.
size_t MacroEventsSent(const std::vector<MacroEventRecord>& events);
// Whether a stream carries fewer presses and releases than the macro holds.
bool MacroIsCut(const std::vector<MacroEventRecord>& events);

// The macro's stream: repeat count, event count, three bytes per press or release sent. Its
// length is 3 × events sent + 3 (the rest of the 1200 bytes is zero).
std::vector<uint8_t> BuildMacroStream(const KeyWriteContext& ctx, int macroId, size_t* length);

// Sends the macros and shortcuts of the profile's keys; returns key code -> macro slot.
std::map<int, int> DownloadMacros(const KeyWriteContext& ctx);

// The whole key write task: for family A the macro download, then the key table that points at
// its slots; for family B the key slots alone.
void WriteKeysWithMacros(KeyboardFamily family, const KeyWriteContext& ctx, KeyWriteRequest& request);

} // namespace vantrel
