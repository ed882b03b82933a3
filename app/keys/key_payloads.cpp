/*
 * Sends the reports that put a profile's stored key functions onto a keyboard. For family B, the
 * slot table is read first. Then either the selected key's slot is written, or every occupied slot
 * is cleared and the slots are refilled in store order. Simple slots take one 8-byte report, and
 * complex slots take a 168-byte record split over 28 reports. For family A, the rows become a
 * 220-byte table sent in four frames. KeyboardLacksStoredKeys compares the slot table with the
 * store to decide whether the stored state must be written back.
 */
#include "app/keys/key_payloads.h"

#include "app/keys/key_function.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace vantrel {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kSingleKeyPause{100};
constexpr milliseconds kKeyTableFramePause{10};
constexpr milliseconds kBeforeKeyTable{20};

// Complex slots are entries 1 to 13 and hold a key's low byte, so keys are matched by `key & 0xFF`
// and an empty entry never matches.
int ComplexSlotHolding(const SlotTable& slots, int key) {
    for (int s = 1; s <= kComplexSlots; ++s)
        if (slots[static_cast<size_t>(s)] != 0 && slots[static_cast<size_t>(s)] == (key & 0xFF)) return s;
    return 0;
}

// Simple slot s is entry 13 + s, so slots 1 to 10 are entries 14 to 23.
int SimpleSlotHolding(const SlotTable& slots, int key) {
    for (int s = 1; s <= kSimpleSlots; ++s)
        if (slots[static_cast<size_t>(13 + s)] != 0 && slots[static_cast<size_t>(13 + s)] == (key & 0xFF)) return s;
    return 0;
}

} // namespace

// Bit 7 is the release flag, bits 5 and 6 select steps of 10, 50, 100 or 1000 ms, and bits 0 to 4
// hold a count of up to 31, rounded down. Examples: 250 ms gives 0x19, 1000 ms gives unit 1 with
// count 20 (0x34), and 5000 ms gives 0x65.
uint8_t EncodeEventAttribute(bool release, int delay) {
    delay = std::min(delay, 31000);
    int unit = 0, count = 0;
    if (delay < 0) count = 0;
    else if (delay <= 10) count = 1;
    else if (delay <= 310) count = delay / 10;
    else if (delay <= 1550) unit = 1, count = delay / 50;
    else if (delay <= 3100) unit = 2, count = delay / 100; // 100 ms steps
    else unit = 3, count = delay / 1000;
    uint8_t byte = static_cast<uint8_t>((release ? 0x80 : 0) | unit << 5 | (count & 0x1F));
    return byte == 0 ? 1 : byte;
}

// The header is 1, the slot, the key code and the play count, and event pairs start at byte 4. The
// shortcut attributes 0x01 and 0x81 equal EncodeEventAttribute's result for up to 10 ms. Kind 0,
// used to clear a slot, leaves every byte after the slot at zero, and so does a missing macro.
ComplexRecord BuildComplexRecord(const KeyWriteContext& ctx, int keyCode, int slot, int kind, int value) {
    ComplexRecord r{};
    r[0] = 1;
    r[1] = static_cast<uint8_t>(slot);
    size_t at = 4;
    auto add = [&](uint8_t usage, uint8_t attribute) {
        if (at + 1 >= r.size()) return; // beyond 82 pairs: dropped
        r[at++] = usage;
        r[at++] = attribute;
    };
    if (kind == kShortcut) {
        r[2] = static_cast<uint8_t>(keyCode);
        r[3] = 1;
        if (const SystemShortcut* s = FindShortcut(value))
            for (const ShortcutEvent& e : s->events) add(e.usage, e.release ? 0x81 : 0x01);
    } else if (kind == kMacro) {
        MacroRecord macro;
        if (ctx.store.GetMacro(value, &macro)) {
            r[2] = static_cast<uint8_t>(keyCode);
            r[3] = static_cast<uint8_t>(std::clamp(macro.play_times, 1, 255)); // one byte, never wrapped
            std::vector<MacroEventRecord> events;
            (void)ctx.store.ListMacroEvents(value, &events); // refused: the slot gets no events, as for an empty macro
            for (const MacroEventRecord& e : events)
                if (e.type == kMacroPress || e.type == kMacroRelease)
                    add(static_cast<uint8_t>(MacroKeyToUsage(e.value, ctx.layout)),
                        EncodeEventAttribute(e.type == kMacroRelease, e.delay_time));
        }
    }
    return r;
}

// Bytes 4 and 6 carry the key code and the value; left at zero, they empty the slot. That is what
// a missing row or a value of 0 or less sends. Kind 0 and complex kinds with a positive value send
// nothing.
void WriteSimpleSlot(const KeyWriteContext& ctx, int keyCode, int slot) {
    uint8_t report[8] = {0x07, 0xFA, 0x01, static_cast<uint8_t>(slot), 0x00, 0x01, 0x00, 0x01};
    KeyFunctionRecord row;
    if (ctx.store.GetKeyFunction(ctx.profile, 0, keyCode, &row) && row.macro_value > 0) {
        if (row.macro_type == kOwnFunction || IsComplexKind(row.macro_type)) return;
        report[4] = static_cast<uint8_t>(keyCode);
        report[6] = static_cast<uint8_t>(row.macro_value);
    }
    if (ctx.link.HasSelectedInterface()) ctx.link.SendFeature8(report);
}

void WriteComplexSlot(const KeyWriteContext& ctx, int keyCode, int slot, int kind, int value) {
    const ComplexRecord record = BuildComplexRecord(ctx, keyCode, slot, kind, value);
    // The 28 reports of 6 bytes cover the whole 168-byte record. Only the first report is marked
    // 0xF1, and sending stops once no interface is selected.
    for (size_t n = 0; n < 28 && ctx.link.HasSelectedInterface(); ++n) {
        uint8_t report[8] = {0x07, static_cast<uint8_t>(n == 0 ? 0xF1 : 0x00)};
        std::memcpy(report + 2, record.data() + 6 * n, 6);
        ctx.link.SendFeature8(report);
    }
}

void WriteKeysFamilyB(const KeyWriteContext& ctx, bool singleKey, int selectedKey) {
    SlotTable slots{};
    ReadAssignmentSlots(ctx.link, &slots);
    if (singleKey) {
        ctx.link.Pause(kSingleKeyPause);
        KeyFunctionRecord row;
        if (!ctx.store.GetKeyFunction(ctx.profile, 0, selectedKey, &row)) row = KeyFunctionRecord{};
        // The key's own slot is used if it has one, else the first empty slot, else slot 1.
        if (IsComplexKind(row.macro_type)) {
            int slot = ComplexSlotHolding(slots, selectedKey);
            if (slot == 0)
                for (int s = 1; s <= kComplexSlots && slot == 0; ++s)
                    if (slots[static_cast<size_t>(s)] == 0) slot = s;
            WriteComplexSlot(ctx, selectedKey, slot == 0 ? 1 : slot, row.macro_type, row.macro_value);
        } else if (row.macro_type == kOwnFunction) {
            // The key's own function clears any complex slot holding the key with a kind-0 record,
            // and passes any simple slot holding it to WriteSimpleSlot.
            if (int slot = ComplexSlotHolding(slots, selectedKey)) WriteComplexSlot(ctx, selectedKey, slot, 0, row.macro_value);
            if (int slot = SimpleSlotHolding(slots, selectedKey)) WriteSimpleSlot(ctx, selectedKey, slot);
        } else {
            int slot = SimpleSlotHolding(slots, selectedKey);
            if (slot == 0)
                for (int s = 1; s <= kSimpleSlots && slot == 0; ++s)
                    if (slots[static_cast<size_t>(13 + s)] == 0) slot = s;
            WriteSimpleSlot(ctx, selectedKey, slot == 0 ? 1 : slot);
        }
        return;
    }
    // Read before any slot is cleared: a refused read must not leave the keyboard with none.
    std::vector<KeyFunctionRecord> rows;
    if (!Store::Listed(ctx.store.ListKeyFunctions(ctx.profile, 0, &rows))) return;
    // Occupied complex slots 1 to 12 are overwritten with a kind-0 record under the key they held.
    // Then each occupied simple slot is emptied.
    for (int s = 1; s <= 12; ++s)
        if (slots[static_cast<size_t>(s)] != 0) {
            ctx.link.Pause(kFeaturePause);
            WriteComplexSlot(ctx, slots[static_cast<size_t>(s)], s, 0, 0);
        }
    for (int s = 1; s <= kSimpleSlots; ++s)
        if (slots[static_cast<size_t>(13 + s)] != 0) {
            ctx.link.Pause(kFeaturePause);
            WriteSimpleSlot(ctx, 0, s);
        }
    // Slot numbers restart at 1 in store order, counted separately for complex and simple slots. A
    // non-complex row with value 0 takes a number, but its slot is left empty.
    int complexSlot = 1, simpleSlot = 1;
    for (const KeyFunctionRecord& row : rows) {
        if (row.macro_type == kOwnFunction) continue;
        ctx.link.Pause(kFeaturePause);
        if (IsComplexKind(row.macro_type))
            WriteComplexSlot(ctx, row.key_code, complexSlot++, row.macro_type, row.macro_value);
        else
            WriteSimpleSlot(ctx, row.key_code, simpleSlot++);
    }
}

// A key's entry is bytes 2p and 2p+1, where p is its position; keys without a position in 0 to 109
// are skipped. A complex key without a download slot, and any kind not handled here, stays zero.
KeyTable BuildKeyTable(const std::vector<KeyFunctionRecord>& rows, const std::map<int, int>& keyPosition,
                       const std::map<int, int>& macroSlots) {
    KeyTable table{};
    for (const KeyFunctionRecord& row : rows) {
        auto position = keyPosition.find(row.key_code);
        if (position == keyPosition.end() || position->second < 0 ||
            static_cast<size_t>(position->second) >= kKeyTableEntries)
            continue;
        uint8_t* entry = &table[2 * static_cast<size_t>(position->second)];
        if (row.macro_type == kDisabled) {
            entry[0] = 0x00;
            entry[1] = 0x20;
        } else if (row.macro_type == kListCode) {
            entry[0] = static_cast<uint8_t>(row.macro_value);
            entry[1] = 0x20;
        } else if (IsComplexKind(row.macro_type)) {
            auto slot = macroSlots.find(row.key_code);
            if (slot != macroSlots.end()) {
                entry[0] = static_cast<uint8_t>(slot->second);
                entry[1] = 0x40;
            }
        }
    }
    return table;
}

void WriteKeysFamilyA(const KeyWriteContext& ctx, const std::map<int, int>& macroSlots) {
    std::vector<KeyFunctionRecord> rows;
    // A refused read must not write a table of default keys over the keyboard's own.
    if (!Store::Listed(ctx.store.ListKeyFunctions(ctx.profile, 0, &rows))) return;
    ctx.link.Pause(kBeforeKeyTable);
    const KeyTable table = BuildKeyTable(rows, ctx.keyPosition, macroSlots);
    // The frames carry 60, 60, 60 and 40 bytes from offsets 0, 60, 120 and 180, 220 bytes in all.
    // The last frame starts 0x00 0x8D 0x28 0xB4 0x00.
    for (size_t j = 0; j < 4; ++j) {
        const size_t length = j == 3 ? 40 : 60;
        uint8_t frame[HidDeviceList::kOutputLength] = {0x00, 0x8D, static_cast<uint8_t>(length),
                                                        static_cast<uint8_t>((60 * j) & 0xFF),
                                                        static_cast<uint8_t>((60 * j) >> 8)};
        std::memcpy(frame + 5, table.data() + 60 * j, length);
        ctx.link.Pause(kKeyTableFramePause);
        ctx.link.WriteOutput65(frame); // all four go out even when one fails
    }
}

// Families other than A and B write nothing. The single-key flag is cleared either way.
void WriteKeys(KeyboardFamily family, const KeyWriteContext& ctx, KeyWriteRequest& request,
               const std::map<int, int>& macroSlots) {
    if (family == KeyboardFamily::kA) WriteKeysFamilyA(ctx, macroSlots);
    else if (family == KeyboardFamily::kB) WriteKeysFamilyB(ctx, request.singleKey, request.selectedKey);
    request.singleKey = false;
}

// Gathers the low bytes held in entries 1 to 23, covering every slot. The answer is true as soon
// as one counted row has a key that no slot holds, for example a list code on key 0x04 when no
// slot holds 4.
bool KeyboardLacksStoredKeys(Store& store, int profile, const SlotTable& slots) {
    std::set<int> held;
    for (int s = 1; s <= kComplexSlots + kSimpleSlots; ++s)
        if (slots[static_cast<size_t>(s)] != 0) held.insert(slots[static_cast<size_t>(s)]);
    std::vector<KeyFunctionRecord> rows;
    // A store that cannot be read has nothing to write back.
    if (!Store::Listed(store.ListKeyFunctions(profile, 0, &rows))) return false;
    for (const KeyFunctionRecord& row : rows) {
        // Rows a full rewrite puts in no slot would be missed for ever: only those it writes count.
        const bool written = IsComplexKind(row.macro_type) || (row.macro_type != kOwnFunction && row.macro_value > 0);
        if (written && !held.count(row.key_code & 0xFF)) return true;
    }
    return false;
}

} // namespace vantrel
