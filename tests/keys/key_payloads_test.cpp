#include "app/keys/key_function.h"
#include "app/keys/key_payloads.h"
#include "app/macros/macro_payloads.h"
#include "tests/support/key_bench.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace vantrel {
namespace {

using namespace vantrel::testing;

TEST(KeyPayloads, EncodeEventAttribute) {
    struct Case {
        bool release;
        int delay;
        uint8_t byte;
    } cases[] = {{false, 0, 0x01},    {false, 10, 0x01},  {true, 10, 0x81},   {false, 250, 0x19},
                 {true, 500, 0xAA},   {false, 5000, 0x65}, {false, 40000, 0x7F}, {false, -5, 0x01},
                 {true, -5, 0x80},    {false, 310, 0x1F},  {false, 311, 0x26}, {false, 2000, 0x54}};
    for (const Case& c : cases) EXPECT_EQ(EncodeEventAttribute(c.release, c.delay), c.byte) << c.delay;
}

// The complex slot record the simulated keyboard assembled from its 28 packets.
std::vector<uint8_t> Pairs(const ComplexRecord& r, size_t count) {
    return std::vector<uint8_t>(r.begin() + 4, r.begin() + 4 + 2 * static_cast<long>(count));
}

// The pairs each shortcut sends (usage, then 0x01 press or 0x81 release), written out here rather
// than taken from the table the code reads, so that a wrong entry there shows.
std::vector<uint8_t> Chord(uint8_t modifier, uint8_t key) {
    return {modifier, 0x01, key, 0x01, key, 0x81, modifier, 0x81};
}
std::vector<uint8_t> WindowMenu(uint8_t key) { // Alt+Space, then the menu's key
    return {0xE2, 0x01, 0x2C, 0x01, key, 0x01, key, 0x81, 0x2C, 0x81, 0xE2, 0x81};
}

TEST(KeyPayloads, FamilyBShortcutSequences) {
    const std::vector<std::pair<int, std::vector<uint8_t>>> cases = {
        {1, Chord(0xE0, 0x04)},   // Ctrl+A
        {2, Chord(0xE0, 0x06)},   // Ctrl+C
        {3, Chord(0xE0, 0x1B)},   // Ctrl+X
        {4, Chord(0xE0, 0x19)},   // Ctrl+V
        {5, Chord(0xE0, 0x1D)},   // Ctrl+Z
        {6, Chord(0xE0, 0x16)},   // Ctrl+S
        {7, Chord(0xE3, 0x08)},   // Win+E
        {8, Chord(0xE3, 0x0F)},   // Win+L
        {9, Chord(0xE3, 0x07)},   // Win+D
        {10, Chord(0xE2, 0x2B)},  // Alt+Tab
        {11, Chord(0xE3, 0x10)},  // Win+M
        {12, Chord(0xE0, 0x1A)},  // Ctrl+W
        {13, WindowMenu(0x1B)},   // maximise: X
        {14, WindowMenu(0x11)},   // minimise: N
        {15, Chord(0xE2, 0x3D)},  // Alt+F4
    };
    EXPECT_EQ(SystemShortcuts().size(), cases.size());
    KeyRig rig(KeyboardFamily::kB);
    for (const auto& [value, expected] : cases) {
        WriteComplexSlot(rig.Context(), 0x04, 2, kShortcut, value);
        rig.Keyboard([&, value = value, &expected = expected](SimKeyboard& k) {
            const auto& record = k.B().complexSlots[2];
            EXPECT_EQ(record[2], 0x04);
            EXPECT_EQ(record[3], 1);
            EXPECT_EQ(Pairs(record, expected.size() / 2), expected) << "shortcut " << value;
            EXPECT_EQ(record[4 + expected.size()], 0) << "shortcut " << value;
        });
    }
}

TEST(KeyPayloads, FamilyBMacroRecordIsCutAfter82Pairs) {
    KeyRig rig(KeyboardFamily::kB);
    const int macro = rig.Macro(90, 250, 7);
    WriteComplexSlot(rig.Context(), 0x1E, 3, kMacro, macro);
    rig.Keyboard([](SimKeyboard& k) {
        const auto& r = k.B().complexSlots[3];
        EXPECT_EQ(r[2], 0x1E);
        EXPECT_EQ(r[3], 7);
        EXPECT_EQ(r[4], 0x04);    // A
        EXPECT_EQ(r[5], 0x19);    // press, 250 ms
        EXPECT_EQ(r[7], 0x99);    // release, 250 ms
        EXPECT_EQ(r[166], 0x04);  // pair 82 is the last one
    });
    // A macro that is gone frees the slot.
    rig.store_.DeleteMacro(macro);
    WriteComplexSlot(rig.Context(), 0x1E, 3, kMacro, macro);
    EXPECT_EQ(rig.Keyboard([](SimKeyboard& k) { return k.SlotTable()[3]; }), 0);
}

// Repeat counts outside one byte are limited as family A limits them, not wrapped.
TEST(KeyPayloads, FamilyBRepeatCountIsClamped) {
    KeyRig rig(KeyboardFamily::kB);
    const struct {
        int playTimes;
        uint8_t sent;
    } rows[] = {{7, 7}, {255, 255}, {300, 255}, {256, 255}, {0, 1}, {-1, 1}};
    for (const auto& row : rows) {
        WriteComplexSlot(rig.Context(), 0x1E, 3, kMacro, rig.Macro(2, 20, row.playTimes));
        rig.Keyboard([&](SimKeyboard& k) { EXPECT_EQ(k.B().complexSlots[3][3], row.sent) << row.playTimes; });
    }
}

TEST(KeyPayloads, FamilyBSingleKeySlots) {
    KeyRig rig(KeyboardFamily::kB);
    KeyWriteRequest request;
    request.singleKey = true;
    const int macro = rig.Macro(2);
    // Key 0x05 already holds complex slot 4, and slot 1 is taken.
    rig.Keyboard([](SimKeyboard& k) {
        k.MutableB().complexSlots[4][2] = 0x05;
        k.MutableB().complexSlots[1][2] = 0x09;
    });
    rig.Key(0x05, kMacro, macro);
    request.selectedKey = 0x05;
    WriteKeys(KeyboardFamily::kB, rig.Context(), request);
    EXPECT_FALSE(request.singleKey);
    rig.Keyboard([](SimKeyboard& k) { EXPECT_EQ(k.B().complexSlots[4][3], 1); }); // rewritten in place

    rig.Key(0x06, kShortcut, 2);
    request.singleKey = true;
    request.selectedKey = 0x06;
    WriteKeys(KeyboardFamily::kB, rig.Context(), request);
    EXPECT_EQ(rig.Keyboard([](SimKeyboard& k) { return k.SlotTable()[2]; }), 0x06); // first free

    // With all 13 complex slots taken, a new macro key goes to slot 1.
    rig.Keyboard([](SimKeyboard& k) {
        for (size_t s = 1; s <= 13; ++s) k.MutableB().complexSlots[s][2] = static_cast<uint8_t>(0x30 + s);
    });
    rig.Key(0x07, kMacro, macro);
    request.singleKey = true;
    request.selectedKey = 0x07;
    WriteKeys(KeyboardFamily::kB, rig.Context(), request);
    EXPECT_EQ(rig.Keyboard([](SimKeyboard& k) { return k.SlotTable()[1]; }), 0x07);

    // A disabled key is a simple slot with code 0x01; resetting it frees the slot with 07 FA 01 n 00 01 00 01.
    rig.Keyboard([](SimKeyboard& k) { k.MutableB().simpleKeys = {0, 0x10, 0x11}; });
    rig.Key(0x29, kDisabled, 1);
    request.singleKey = true;
    request.selectedKey = 0x29;
    WriteKeys(KeyboardFamily::kB, rig.Context(), request);
    rig.Keyboard([](SimKeyboard& k) {
        EXPECT_EQ(k.B().simpleKeys[3], 0x29);
        EXPECT_EQ(k.B().simpleCodes[3], 0x01);
        k.ClearReports();
    });
    rig.Key(0x29, kOwnFunction, 0);
    request.singleKey = true;
    WriteKeys(KeyboardFamily::kB, rig.Context(), request);
    rig.Keyboard([](SimKeyboard& k) {
        EXPECT_EQ(k.B().simpleKeys[3], 0);
        EXPECT_EQ(k.Reports().back().bytes, (std::vector<uint8_t>{0x07, 0xFA, 0x01, 0x03, 0x00, 0x01, 0x00, 0x01}));
    });
}

TEST(KeyPayloads, FamilyBFullRewriteGivesSlotsInListOrder) {
    KeyRig rig(KeyboardFamily::kB);
    rig.Keyboard([](SimKeyboard& k) {
        k.MutableB().complexSlots[5][2] = 0x22; // stale slots are freed first
        k.MutableB().simpleKeys[7] = 0x23;
    });
    const int macro = rig.Macro(4);
    rig.Key(0x04, kListCode, 0x05);
    rig.Key(0x05, kMacro, macro);
    rig.Key(0x06, kDisabled, 1);
    rig.Key(0x07, kShortcut, 15);
    KeyWriteRequest request;
    WriteKeys(KeyboardFamily::kB, rig.Context(), request);
    rig.Keyboard([](SimKeyboard& k) {
        const SlotTable t = k.SlotTable();
        EXPECT_EQ(std::vector<uint8_t>(t.begin() + 1, t.begin() + 6), (std::vector<uint8_t>{0x05, 0x07, 0, 0, 0}));
        EXPECT_EQ(std::vector<uint8_t>(t.begin() + 14, t.begin() + 24),
                  (std::vector<uint8_t>{0x04, 0x06, 0, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(k.B().simpleCodes[1], 0x05);
        // Every feature report of a builder waits its 16 ms.
        const auto& r = k.Reports();
        for (size_t i = 6; i < r.size(); ++i) EXPECT_GE(r[i].time - r[i - 1].time, std::chrono::milliseconds(16));
    });
}

// A keyboard that forgot (some slots or all of them) never erases the store: it is told to take
// the stored state back, and once it has, it agrees with the store.
TEST(KeyPayloads, KeyboardThatForgotGetsTheStoreBack) {
    KeyRig rig(KeyboardFamily::kB);
    rig.Key(0x04, kListCode, 0x05);
    rig.Key(0x05, kDisabled, 1);
    std::vector<KeyFunctionRecord> rows;
    const struct Case {
        const char* name;
        std::array<uint8_t, 11> simple; // slots 1 to 10
    } cases[] = {{"one slot lost", {0, 0x04}}, {"every slot free", {}}};
    for (const Case& c : cases) {
        rig.Keyboard([&](SimKeyboard& k) { k.MutableB().simpleKeys = c.simple; });
        SlotTable slots{};
        bool complete = false;
        ASSERT_TRUE(ReadAssignmentSlots(rig.link_, &slots, &complete));
        ASSERT_TRUE(complete);
        EXPECT_TRUE(KeyboardLacksStoredKeys(rig.store_, rig.profile_, slots)) << c.name;
        EXPECT_EQ(rig.store_.ListKeyFunctions(rig.profile_, 0, &rows), 2) << c.name; // nothing deleted

        WriteKeysFamilyB(rig.Context(), false, 0);
        ASSERT_TRUE(ReadAssignmentSlots(rig.link_, &slots, &complete));
        EXPECT_FALSE(KeyboardLacksStoredKeys(rig.store_, rig.profile_, slots)) << c.name;
        rig.Keyboard([&](SimKeyboard& k) {
            std::set<int> held(k.B().simpleKeys.begin(), k.B().simpleKeys.end());
            EXPECT_EQ(held, (std::set<int>{0, 0x04, 0x05})) << c.name;
        });
    }
}

TEST(KeyPayloads, FamilyAKeyTableAndMacroSlots) {
    KeyRig rig(KeyboardFamily::kA);
    const int first = rig.Macro(2, 20, 3), second = rig.Macro(19);
    rig.Key(0x09, kListCode, 0x04);  // position 5
    rig.Key(0x0A, kDisabled, 1);     // position 6
    rig.Key(0x0B, kMacro, first);    // slot 0
    rig.Key(0x0C, kShortcut, 2);     // slot 2: shortcuts follow the macros
    rig.Key(0x0D, kMacro, second);   // slot 1
    rig.Key(0x0E, kFurtherList, 3);  // keeps its own function
    rig.Key(200, kListCode, 0x05);   // no position: skipped
    KeyWriteRequest request;
    WriteKeysWithMacros(KeyboardFamily::kA, rig.Context(), request);
    rig.Keyboard([](SimKeyboard& k) {
        const auto& t = k.A().keyTable;
        EXPECT_EQ(t[10], 0x04);
        EXPECT_EQ(t[11], 0x20);
        EXPECT_EQ(t[12], 0x00);
        EXPECT_EQ(t[13], 0x20);
        EXPECT_EQ(t[14], 0);
        EXPECT_EQ(t[15], 0x40);
        EXPECT_EQ(t[16], 2);
        EXPECT_EQ(t[17], 0x40);
        EXPECT_EQ(t[18], 1);
        EXPECT_EQ(t[19], 0x40);
        EXPECT_EQ(t[20] | t[21], 0);
        // The macro streams as the keyboard assembled them.
        const auto& m0 = k.A().macros.at(0);
        EXPECT_EQ(std::vector<uint8_t>(m0.begin(), m0.begin() + 8),
                  (std::vector<uint8_t>{0x03, 0x02, 0x04, 0x14, 0x80, 0x04, 0x94, 0x00}));
        EXPECT_EQ(m0.size(), 9u);
        EXPECT_EQ(k.A().macros.at(1).size(), 60u);
        const auto& shortcut = k.A().macros.at(2);
        EXPECT_EQ(std::vector<uint8_t>(shortcut.begin(), shortcut.begin() + 6),
                  (std::vector<uint8_t>{0x01, 0x04, 0xE0, 0x64, 0x80, 0x06}));
        // Frames: the 19-event macro in two frames of 59 and 1 bytes; the key table's last frame 40.
        std::vector<std::pair<int, int>> lengths; // (command, length)
        for (const auto& r : k.Reports()) lengths.emplace_back(r.bytes[1], r.bytes[2]);
        EXPECT_EQ(lengths, (std::vector<std::pair<int, int>>{
                               {0x8E, 9}, {0x8E, 59}, {0x8E, 1}, {0x8E, 12}, {0x8D, 60}, {0x8D, 60}, {0x8D, 60}, {0x8D, 40}}));
        EXPECT_EQ(k.Reports()[2].bytes[3], 59); // offset of the second frame
        EXPECT_GE(k.Reports()[1].time - k.Reports()[0].time, std::chrono::milliseconds(100));
    });
}

TEST(KeyPayloads, FamilyAPlayTimesAndFailedDownload) {
    KeyRig rig(KeyboardFamily::kA);
    size_t length = 0;
    EXPECT_EQ(BuildMacroStream(rig.Context(), rig.Macro(2, 20, 300), &length)[0], 255);
    EXPECT_EQ(BuildMacroStream(rig.Context(), 999, &length)[0], 1); // a macro that is gone
    EXPECT_EQ(length, 3u);

    rig.Key(0x0B, kMacro, rig.Macro(2));
    rig.Key(0x0C, kShortcut, 1);
    rig.Keyboard([](SimKeyboard& k) { k.Faults().failWrites = 2; }); // the macro frame and its retry
    KeyWriteRequest request;
    WriteKeysWithMacros(KeyboardFamily::kA, rig.Context(), request);
    rig.Keyboard([](SimKeyboard& k) {
        EXPECT_TRUE(k.A().macros.empty()); // the download stopped: no shortcut either
        EXPECT_EQ(k.A().keyTable[15], 0);  // and the keys keep their own function
        EXPECT_EQ(k.Reports().size(), 4u); // the key table still went out
    });
}

// Delays beyond the model's 31,000 ms would reach the bit that tells press from release.
TEST(KeyPayloads, FamilyAMacroDelayIsClamped) {
    const struct {
        int delay;
        uint8_t lo, hi; // the press event's delay bytes; the release carries lo | 0x80, hi & 0x7F
    } rows[] = {{20, 0x14, 0x00}, {31000, 0x18, 0x79}, {40000, 0x18, 0x79}, {65535, 0x18, 0x79}, {-5, 0x00, 0x00}};
    for (const auto& row : rows) {
        KeyRig rig(KeyboardFamily::kA);
        rig.Key(0x0B, kMacro, rig.Macro(2, row.delay));
        KeyWriteRequest request;
        WriteKeysWithMacros(KeyboardFamily::kA, rig.Context(), request);
        rig.Keyboard([&](SimKeyboard& k) {
            const auto& m = k.A().macros.at(0);
            ASSERT_GE(m.size(), 8u);
            EXPECT_EQ(std::vector<uint8_t>(m.begin() + 2, m.begin() + 8),
                      (std::vector<uint8_t>{0x04, row.lo, static_cast<uint8_t>(row.hi | 0x80), 0x04,
                                            static_cast<uint8_t>(row.lo | 0x80), row.hi}))
                << row.delay;
        });
    }
}

// The stream counts its events in one byte: a macro too long for it (imports take 10,000
// events) reaches the keyboard cut to 255 events, with count, length and frames agreeing; events
// that add no bytes are not counted. The stored macro stays whole.
TEST(KeyPayloads, FamilyALongMacroStreamStaysConsistent) {
    struct Case {
        const char* name;
        std::vector<int> types; // stored event types, in order
        size_t sent;            // key events the keyboard should receive
    };
    std::vector<int> tenThousand(10000);
    for (size_t i = 0; i < tenThousand.size(); ++i) tenThousand[i] = i % 2 == 0 ? 2 : 3;
    std::vector<int> limit(tenThousand.begin(), tenThousand.begin() + 255);
    const Case cases[] = {
        {"10,000 events", tenThousand, 255},
        {"exactly 255", limit, 255},
        {"a mouse event between", {2, 4, 3}, 2},
    };
    for (const Case& c : cases) {
        KeyRig rig(KeyboardFamily::kA);
        MacroRecord m;
        m.name = u"Long";
        m.play_times = 2;
        const int id = rig.store_.InsertMacroRecord(m);
        std::vector<MacroEventRecord> stored;
        for (size_t i = 0; i < c.types.size(); ++i)
            stored.push_back({0, id, c.types[i], static_cast<int>(i), 65, 20, u"A"});
        ASSERT_TRUE(rig.store_.InsertMacroEvents(stored)) << c.name;
        rig.Key(0x0B, kMacro, id);
        KeyWriteRequest request;
        WriteKeysWithMacros(KeyboardFamily::kA, rig.Context(), request);
        rig.Keyboard([&](SimKeyboard& k) {
            ASSERT_EQ(k.A().macros.count(0), 1u) << c.name;
            const std::vector<uint8_t>& stream = k.A().macros.at(0);
            EXPECT_EQ(stream.size(), 3 * c.sent + 3) << c.name; // what the frames delivered
            ASSERT_GE(stream.size(), 2u);
            EXPECT_EQ(stream[0], 2) << c.name;
            EXPECT_EQ(stream[1], c.sent) << c.name;
            // Every triple the count announces is a real event: usage A, press and release in turn.
            for (size_t e = 0; e < c.sent && 2 + 3 * e + 2 < stream.size(); ++e) {
                const uint8_t* t = stream.data() + 2 + 3 * e;
                const bool press = e % 2 == 0;
                EXPECT_EQ(t[0], 0x04) << c.name << " event " << e;
                EXPECT_EQ(t[1], press ? 0x14 : 0x94) << c.name << " event " << e;
                EXPECT_EQ(t[2], press ? 0x80 : 0x00) << c.name << " event " << e;
            }
            EXPECT_EQ(k.A().keyTable[15], 0x40) << c.name; // the key still plays its slot
        });
        std::vector<MacroEventRecord> after;
        EXPECT_EQ(rig.store_.ListMacroEvents(id, &after), static_cast<int>(c.types.size())) << c.name;
    }
}

// The protocol's pauses, exactly: the clock is fake, so the schedule costs no time.
TEST(KeyPayloads, KeyWritesKeepTheirPauseSchedule) {
    using std::chrono::milliseconds;
    struct Case {
        const char* name;
        KeyboardFamily family;
        bool singleKey;
        std::vector<int> pauses; // ms, in order
    } cases[] = {
        // The macro (10 before it, 100 before its one frame), the shortcut (10), the key table
        // (20, then 10 before each of its four frames).
        {"family A", KeyboardFamily::kA, false, {10, 100, 10, 20, 10, 10, 10, 10}},
        // The slot table read (16 before each of its five feature reports), 100, the key's slot.
        {"family B single key", KeyboardFamily::kB, true, {16, 16, 16, 16, 16, 100, 16}},
    };
    for (const Case& c : cases) {
        KeyRig rig(c.family);
        if (c.family == KeyboardFamily::kA) {
            rig.Key(0x0B, kMacro, rig.Macro(2));
            rig.Key(0x0C, kShortcut, 1);
        } else {
            rig.Key(0x04, kListCode, 0x05);
        }
        rig.fakeClock_.ClearSleeps();
        KeyWriteRequest request;
        request.singleKey = c.singleKey;
        request.selectedKey = 0x04;
        WriteKeysWithMacros(c.family, rig.Context(), request);
        std::vector<int> pauses;
        for (milliseconds m : rig.fakeClock_.Sleeps()) pauses.push_back(static_cast<int>(m.count()));
        EXPECT_EQ(pauses, c.pauses) << c.name;
    }
}

} // namespace
} // namespace vantrel
