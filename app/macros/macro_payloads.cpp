/*
 * Builds the family-A macro download. For each of the profile's macro keys, BuildMacroStream packs
 * a 1200-byte stream from the store, and DownloadMacros sends it in frames of 59 data bytes with
 * pauses between them. Shortcut keys follow with one frame each. Slots are numbered consecutively,
 * macros first and then shortcuts, and the resulting key-code-to-slot map is what WriteKeys
 * receives. Family B skips the download and gets an empty map.
 */
#include "app/macros/macro_payloads.h"

#include "app/keys/key_function.h"

#include <algorithm>
#include <cstring>

namespace vantrel {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kBeforeMacro{10};
constexpr milliseconds kBeforeMacroFrame{100};
constexpr size_t kFrameData = 59;
// 31000 is 0x7918, below 0x8000, so a clamped delay never sets bit 15.
constexpr int kMaxMacroDelay = 31000;

} // namespace

size_t MacroEventsSent(const std::vector<MacroEventRecord>& events) {
    const size_t keyEvents = static_cast<size_t>(std::count_if(events.begin(), events.end(), [](const MacroEventRecord& e) {
        return e.type == kMacroPress || e.type == kMacroRelease;
    }));
    // Only presses and releases count, and the count is capped so it fits the stream's count byte.
    return std::min(keyEvents, kMaxMacroStreamEvents);
}

bool MacroIsCut(const std::vector<MacroEventRecord>& events) {
    return std::any_of(events.begin(), events.end(), [&, n = size_t{0}](const MacroEventRecord& e) mutable {
        // n lives in the lambda and grows only on key events; any_of stops at the 256th.
        return (e.type == kMacroPress || e.type == kMacroRelease) && ++n > kMaxMacroStreamEvents;
    });
}

std::vector<uint8_t> BuildMacroStream(const KeyWriteContext& ctx, int macroId, size_t* length) {
    std::vector<uint8_t> stream(kMacroStreamSize, 0);
    int playTimes = 1;
    // A missing count or one below 1 plays once; a count above 255 is sent as 255.
    if (!ctx.store.GetPlayTimes(macroId, &playTimes) || playTimes < 1) playTimes = 1;
    stream[0] = static_cast<uint8_t>(std::min(playTimes, 255));
    std::vector<MacroEventRecord> events;
    (void)ctx.store.ListMacroEvents(macroId, &events); // refused: sent empty, as a macro without events
    // The count byte and the length both describe exactly the events packed: the keyboard reads
    // that many triples, so a count that wrapped (or counted events that add no bytes) would
    // make it play garbage. A longer macro is cut to its first events; the store keeps it whole.
    const size_t sent = MacroEventsSent(events);
    stream[1] = static_cast<uint8_t>(sent);
    size_t at = 2;
    for (const MacroEventRecord& e : events) {
        if (e.type != kMacroPress && e.type != kMacroRelease) continue;
        // Stops once `sent` triples are written, at byte 2 + 3 × sent.
        if (at == 2 + 3 * sent) break;
        // Bit 15 marks press or release, so a delay must stay within the model's limit.
        const int delay = std::clamp(e.delay_time, 0, kMaxMacroDelay);
        const uint8_t lo = static_cast<uint8_t>(delay & 0xFF);
        const uint8_t hi = static_cast<uint8_t>((delay >> 8) & 0xFF);
        stream[at++] = static_cast<uint8_t>(MacroKeyToUsage(e.value, ctx.layout));
        stream[at++] = e.type == kMacroPress ? lo : static_cast<uint8_t>(lo | 0x80);
        // A delay of 300 (0x012C) gives 0x2C, 0x81 for a press and 0xAC, 0x01 for a release, after
        // the usage byte.
        stream[at++] = e.type == kMacroPress ? static_cast<uint8_t>(hi | 0x80) : static_cast<uint8_t>(hi & 0x7F);
    }
    *length = 3 * sent + 3;
    return stream;
}

std::map<int, int> DownloadMacros(const KeyWriteContext& ctx) {
    std::map<int, int> slots;
    int slot = 0;
    std::vector<KeyFunctionRecord> rows;
    // If listing fails, the map is empty and nothing is sent.
    if (!Store::Listed(ctx.store.ListKeyFunctions(ctx.profile, 0, &rows))) return slots; // nothing sent
    for (const KeyFunctionRecord& row : rows) {
        if (row.macro_type != kMacro) continue;
        size_t length = 0;
        const std::vector<uint8_t> stream = BuildMacroStream(ctx, row.macro_value, &length);
        ctx.link.Pause(kBeforeMacro);
        // Rounds up: a length of 768 (255 events) needs 14 frames, and the last one carries 1
        // byte.
        const size_t frames = (length + kFrameData - 1) / kFrameData;
        for (size_t k = 0; k < frames; ++k) {
            const size_t offset = kFrameData * k;
            const size_t count = k + 1 == frames ? length - offset : kFrameData;
            // Six header bytes precede the data: 0x00, 0x8E, the byte count, the offset low then
            // high, and the slot.
            uint8_t frame[HidDeviceList::kOutputLength] = {0x00, 0x8E, static_cast<uint8_t>(count),
                                                            static_cast<uint8_t>(offset & 0xFF),
                                                            static_cast<uint8_t>(offset >> 8), static_cast<uint8_t>(slot)};
            // Copies 59 bytes even in the last frame, taking the stream's trailing zeros; offsets
            // stay below 768, so 59 bytes are always available.
            std::memcpy(frame + 6, stream.data() + offset, std::min(kFrameData, stream.size() - offset));
            ctx.link.Pause(kBeforeMacroFrame);
            // Keys sent before the failure keep their slots; this key and every shortcut are left
            // out of the map.
            if (!ctx.link.WriteOutput65(frame)) return slots; // the whole download stops
        }
        // A slot is mapped only after all of the macro's frames were written.
        slots[row.key_code] = slot++;
    }
    for (const KeyFunctionRecord& row : rows) {
        if (row.macro_type != kShortcut) continue;
        // An unknown shortcut id sends four zeroed events.
        std::vector<ShortcutEvent> events(4, ShortcutEvent{0, false});
        if (const SystemShortcut* s = FindShortcut(row.macro_value)) events = s->events;
        // The shortcut frame header is followed by 1, the event count and, from byte 8, three
        // bytes per event.
        uint8_t frame[HidDeviceList::kOutputLength] = {0x00, 0x8E, static_cast<uint8_t>(3 * events.size()), 0, 0,
                                                        static_cast<uint8_t>(slot), 1,
                                                        static_cast<uint8_t>(events.size())};
        size_t at = 8;
        for (const ShortcutEvent& e : events) {
            frame[at++] = e.usage;
            frame[at++] = 0x64;
            // The third byte is 0x80 for a press and 0x00 for a release.
            frame[at++] = e.release ? 0x00 : 0x80;
        }
        ctx.link.Pause(kBeforeMacro);
        // The write's result is not checked, so the key keeps its slot either way.
        ctx.link.WriteOutput65(frame);
        slots[row.key_code] = slot++;
    }
    return slots;
}

void WriteKeysWithMacros(KeyboardFamily family, const KeyWriteContext& ctx, KeyWriteRequest& request) {
    std::map<int, int> macroSlots;
    // Other families pass an empty map to WriteKeys.
    if (family == KeyboardFamily::kA) macroSlots = DownloadMacros(ctx);
    WriteKeys(family, ctx, request, macroSlots);
}

} // namespace vantrel
