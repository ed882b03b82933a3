/*
 * Tests moving macros and profiles between the store and exchange XML files: export and import
 * round trips, files that are refused or odd, clamping of out-of-range values, unique import
 * names, and error reporting. KeyRig bundles a store, a current profile, a temporary folder and a
 * simulated keyboard of one family. WriteBoth downloads a profile to both keyboard families, so
 * the tables the keyboards hold can be compared before and after a round trip. Imports return a
 * new id, or 0 on refusal, and can fill a Status that names the file and the cause.
 */
#include "app/core/files.h"
#include "app/core/text_encoding.h"
#include "app/keys/key_function.h"
#include "app/macros/macro_exchange.h"
#include "app/macros/macro_payloads.h"
#include "app/store/profile_exchange.h"
#include "tests/support/key_bench.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>

namespace vantrel {
namespace {

using namespace vantrel::testing;

TEST(MacroExchange, ExportImportRoundTrip) {
    KeyRig rig(KeyboardFamily::kA);
    const int id = rig.Macro(4, 35, 9);
    // This name has quotes, an ampersand and angle brackets, so the export must escape it. The
    // import still takes its name from the file name instead.
    rig.store_.RenameMacro(id, u"Quote \"it\" & <go>");
    const auto file = rig.dir_ / "My macro.v2.xml";
    ASSERT_TRUE(ExportMacro(rig.store_, id, file));
    std::string text;
    ReadFileBytes(file, &text);
    // Prefix check: a UTF-8 declaration, \r\n line ends, a macro root and macroinfo as its first
    // child.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<macro>\r\n<macroinfo name=", 0), 0u);

    const int imported = ImportMacro(rig.store_, file);
    ASSERT_NE(imported, 0);
    MacroRecord m;
    ASSERT_TRUE(rig.store_.GetMacro(imported, &m));
    EXPECT_EQ(m.name, u"My macro"); // the file's name up to its first dot
    // 9 is the play count passed as Macro's third argument.
    EXPECT_EQ(m.play_times, 9);
    std::vector<MacroEventRecord> a, b;
    rig.store_.ListMacroEvents(id, &a);
    rig.store_.ListMacroEvents(imported, &b);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].value, b[i].value);
        EXPECT_EQ(a[i].type, b[i].type);
        EXPECT_EQ(a[i].delay_time, b[i].delay_time);
        // Imported events are numbered 0, 1, 2, ... in file order.
        EXPECT_EQ(b[i].record_index, static_cast<int>(i));
    }
}

TEST(MacroExchange, FilesThatAreNotMacros) {
    KeyRig rig(KeyboardFamily::kA);
    struct Case {
        const char* name;
        std::string text;
        bool imported;
        int events;
    } cases[] = {
        {"profile root", "<profile><macroinfo times='1'/></profile>", false, 0},
        {"malformed", "<macro><macroinfo times='1'>", false, 0},
        {"binary", std::string("\x00\xFF\x13", 3), false, 0},
        {"empty items", "<macro><macroinfo times='2' type='1' delaytime='0'/><macroitems/></macro>", true, 0},
        {"odd values", "<macro><macroinfo times='x'/><macroitems><item type='2' value='65' delay_time='y'/></macroitems></macro>",
         true, 1},
    };
    // Only a well-formed file with a macro root is imported. Unreadable values such as times='x'
    // or delay_time='y' do not refuse the file, and the item still becomes one event.
    for (const Case& c : cases) {
        const auto file = rig.dir_ / "in.xml";
        ASSERT_TRUE(WriteFileAtomically(file, c.text));
        const int id = ImportMacro(rig.store_, file);
        EXPECT_EQ(id != 0, c.imported) << c.name;
        std::vector<MacroEventRecord> events;
        if (id) {
            EXPECT_EQ(rig.store_.ListMacroEvents(id, &events), c.events) << c.name;
        }
    }
    // A missing file imports nothing and returns 0.
    EXPECT_EQ(ImportMacro(rig.store_, rig.dir_ / "missing.xml"), 0);
}

TEST(MacroExchange, TenThousandItems) {
    KeyRig rig(KeyboardFamily::kA);
    std::string text = "<macro><macroinfo times='1'/><macroitems>";
    for (int i = 0; i < 10000; ++i) text += "<item desc='A' type='2' value='65' delay_time='10'/>";
    text += "</macroitems></macro>";
    ASSERT_TRUE(WriteFileAtomically(rig.dir_ / "big.xml", text));
    const int id = ImportMacro(rig.store_, rig.dir_ / "big.xml");
    std::vector<MacroEventRecord> events;
    // All 10000 items are kept in the store.
    EXPECT_EQ(rig.store_.ListMacroEvents(id, &events), 10000); // stored as read, not cut
    size_t length = 0;
    const std::vector<uint8_t> stream = BuildMacroStream(rig.Context(), id, &length);
    // but a download carries what its count byte can name, and says so consistently
    EXPECT_EQ(stream[1], kMaxMacroStreamEvents);
    // Byte 1 of the stream holds the event count, capped at kMaxMacroStreamEvents, and the
    // reported length is 3 bytes per event plus 3, matching that cap.
    EXPECT_EQ(length, 3 * kMaxMacroStreamEvents + 3);
}

// A profile with list functions, a disabled key, two keys on one macro and a shortcut.
void FillProfile(KeyRig& rig, int macro) {
    rig.Key(0x09, kListCode, 0x04, u"A");
    rig.Key(0x0A, kListCode, 234, u"Volume up");
    rig.Key(0x0B, kDisabled, 1, u"Disabled");
    // Keys 0x0C and 0x0D share one macro, which the later tests check is created only once on
    // import.
    rig.Key(0x0C, kMacro, macro, u"M");
    rig.Key(0x0D, kMacro, macro, u"M");
    rig.Key(0x0E, kShortcut, 2, u"Copy");
}

// What the keyboards hold after a download: family A's key table and its macro streams by number,
// and family B's slot table and complex slots 1 to 13.
struct Written {
    KeyTable keyTable;
    std::map<int, std::vector<uint8_t>> macros;
    SlotTable slots;
    std::vector<std::array<uint8_t, 168>> complexSlots;
};

// Downloads a default KeyWriteRequest to an A keyboard with macros and to a B keyboard, then
// copies their tables out through the Keyboard callbacks.
Written WriteBoth(KeyRig& a, KeyRig& b) {
    KeyWriteRequest request;
    WriteKeysWithMacros(KeyboardFamily::kA, a.Context(), request);
    WriteKeys(KeyboardFamily::kB, b.Context(), request);
    Written w;
    a.Keyboard([&](SimKeyboard& k) {
        w.keyTable = k.A().keyTable;
        w.macros = k.A().macros;
    });
    b.Keyboard([&](SimKeyboard& k) {
        w.slots = k.SlotTable();
        for (size_t s = 1; s <= 13; ++s) w.complexSlots.push_back(k.B().complexSlots[s]);
    });
    return w;
}

TEST(ProfileExchange, RoundTripThroughBothKeyboards) {
    KeyRig a(KeyboardFamily::kA), b(KeyboardFamily::kB);
    const int macroA = a.Macro(6, 30, 2);
    const int macroB = b.Macro(6, 30, 2);
    FillProfile(a, macroA);
    FillProfile(b, macroB);
    const Written before = WriteBoth(a, b);
    // The keyboards hold what the store says.
    EXPECT_EQ(before.keyTable[10], 0x04);
    EXPECT_EQ(before.keyTable[12], 234);
    EXPECT_EQ(before.keyTable[15], 0x20);
    EXPECT_EQ(before.keyTable[17], 0x40);
    EXPECT_EQ(before.keyTable[19], 0x40);
    EXPECT_EQ(before.macros.size(), 3u); // the macro once per key, then the shortcut
    // In the B slot table the macro and shortcut keys take slots 1 to 3 in key order, and the list
    // and disabled keys follow from slot 14.
    EXPECT_EQ(std::vector<uint8_t>(before.slots.begin() + 1, before.slots.begin() + 4),
              (std::vector<uint8_t>{0x0C, 0x0D, 0x0E}));
    EXPECT_EQ(std::vector<uint8_t>(before.slots.begin() + 14, before.slots.begin() + 17),
              (std::vector<uint8_t>{0x09, 0x0A, 0x0B}));

    // Export from each store, import into fresh stores, write to fresh keyboards.
    ASSERT_TRUE(ExportProfile(a.store_, a.profile_, u"Gaming", a.dir_ / "Gaming.profile.xml"));
    ASSERT_TRUE(ExportProfile(b.store_, b.profile_, u"Gaming", b.dir_ / "Gaming.profile.xml"));
    // The fresh rigs have empty stores, so the import must create the macro itself.
    KeyRig a2(KeyboardFamily::kA), b2(KeyboardFamily::kB);
    ProfileImport ia = ImportProfile(a2.store_, a.dir_ / "Gaming.profile.xml");
    ProfileImport ib = ImportProfile(b2.store_, b.dir_ / "Gaming.profile.xml");
    ASSERT_NE(ia.profile, 0);
    ASSERT_NE(ib.profile, 0);
    std::u16string name;
    a2.store_.GetProfileName(ia.profile, &name);
    EXPECT_EQ(name, u"Gaming");
    EXPECT_EQ(ia.importedMacros.size(), 1u); // written once per key, made once
    // Point the fresh rigs at the imported profiles so that WriteBoth downloads them.
    a2.profile_ = ia.profile;
    b2.profile_ = ib.profile;
    const Written after = WriteBoth(a2, b2);
    // Equal tables show the export and import together kept every key, macro stream and slot.
    EXPECT_EQ(after.keyTable, before.keyTable);
    EXPECT_EQ(after.macros, before.macros);
    EXPECT_EQ(after.slots, before.slots);
    EXPECT_EQ(after.complexSlots, before.complexSlots);
}

// The store already holds the macro, so the import reuses its id instead of making a copy.
// importedMacros stays empty and both macro keys point at the original.
TEST(ProfileExchange, ImportIntoTheSameStoreReusesTheMacro) {
    KeyRig rig(KeyboardFamily::kA);
    const int macro = rig.Macro(2);
    FillProfile(rig, macro);
    ASSERT_TRUE(ExportProfile(rig.store_, rig.profile_, u"P", rig.dir_ / "p.xml"));
    ProfileImport imported = ImportProfile(rig.store_, rig.dir_ / "p.xml");
    EXPECT_TRUE(imported.importedMacros.empty());
    std::vector<KeyFunctionRecord> keys;
    rig.store_.ListKeyFunctions(imported.profile, 0, &keys);
    // Keys are listed in FillProfile's order, so entries 3 and 4 are the two macro keys.
    ASSERT_EQ(keys.size(), 6u);
    EXPECT_EQ(keys[3].macro_value, macro);
    EXPECT_EQ(keys[4].macro_value, macro);
}

TEST(ProfileExchange, BadFilesImportNothing) {
    KeyRig rig(KeyboardFamily::kA);
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {{"macro root", "<macro><macroinfo/></macro>"},
                 {"malformed", "<profile><keyitems><item key_code='4'"},
                 {"not xml", "hello"}};
    std::vector<ProfileRecord> before;
    rig.store_.ListProfiles(&before);
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFileAtomically(rig.dir_ / "x.xml", c.text));
        // Each bad file returns profile 0; the count check after the loop shows none added a
        // profile.
        EXPECT_EQ(ImportProfile(rig.store_, rig.dir_ / "x.xml").profile, 0) << c.name;
    }
    std::vector<ProfileRecord> after;
    rig.store_.ListProfiles(&after);
    EXPECT_EQ(after.size(), before.size());

    // Odd but well-formed: missing attributes read as 0 and store nothing for their key.
    ASSERT_TRUE(WriteFileAtomically(rig.dir_ / "odd.xml",
                                    "<profile><keyitems><item key_code='4' macro_type='2' macro_value='5'/>"
                                    "<item/></keyitems></profile>"));
    ProfileImport odd = ImportProfile(rig.store_, rig.dir_ / "odd.xml");
    std::vector<KeyFunctionRecord> keys;
    // ListKeyFunctions returns the row count, and only the item with a key code stores one.
    EXPECT_EQ(rig.store_.ListKeyFunctions(odd.profile, 0, &keys), 1);
}

// An export that cannot be written says so, and a device stays a device. A node of the kernel's
// "full" device is made in the test's folder, so that a fault never replaces the real one.
TEST(Exchange, ExportWriteErrorsAreReported) {
    KeyRig rig(KeyboardFamily::kA);
    const int macro = rig.Macro(4);
    rig.Key(0x09, kMacro, macro, u"M");
    const auto full = rig.dir_ / "full";
    // Making a device node needs privileges the test may lack, so it skips instead of failing.
    if (::mknod(full.c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0) GTEST_SKIP() << "cannot make a device node";
    // Every write to this device fails for lack of space, so both exports must report failure.
    EXPECT_FALSE(ExportProfile(rig.store_, rig.profile_, u"P", full));
    EXPECT_FALSE(ExportMacro(rig.store_, macro, full));
    struct stat st {};
    ASSERT_EQ(::stat(full.c_str(), &st), 0);
    // After both failed exports, the path must still be a character device.
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device was replaced by a file";
    EXPECT_FALSE(ExportMacro(rig.store_, macro, rig.dir_.path())); // a folder
    EXPECT_FALSE(ExportMacro(rig.store_, macro, rig.dir_ / "no such folder" / "m.xml"));
}

// Values no keyboard can hold are brought into range, or refuse the file with its name and the
// item; nothing of a refused file is stored.
TEST(Exchange, OutOfRangeValuesAreClampedOrRefused) {
    KeyRig rig(KeyboardFamily::kA);
    struct Case {
        const char* name;
        std::string macroInfo, item;
        bool accepted;
        int playTimes, delay; // stored, when accepted
    } cases[] = {
        {"repeat -1", "times='-1'", "type='2' value='65' delay_time='10'", true, 1, 10},
        {"repeat 2147483647", "times='2147483647'", "type='2' value='65' delay_time='10'", true, 99, 10},
        {"delay -5", "times='1'", "type='2' value='65' delay_time='-5'", true, 1, 0},
        {"delay -2147483648", "times='1'", "type='2' value='65' delay_time='-2147483648'", true, 1, 0},
        {"delay 2147483647", "times='1'", "type='3' value='65' delay_time='2147483647'", true, 1, 31000},
        {"event kind 7", "times='1'", "type='7' value='65' delay_time='0'", false, 0, 0},
        {"event kind -1", "times='1'", "type='-1' value='65' delay_time='0'", false, 0, 0},
        {"key code 300", "times='1'", "type='2' value='300' delay_time='0'", false, 0, 0},
    };
    std::vector<MacroRecord> before;
    rig.store_.ListMacros(&before);
    size_t made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string macroFile = "<macro><macroinfo " + c.macroInfo + "/><macroitems><item desc='A' " + c.item +
                                      "/></macroitems></macro>";
        ASSERT_TRUE(WriteFileAtomically(rig.dir_ / "m.xml", macroFile));
        Status error;
        // On refusal the Status names the file and the item, counted from 1.
        const int id = ImportMacro(rig.store_, rig.dir_ / "m.xml", &error);
        EXPECT_EQ(id != 0, c.accepted);
        // The same macro inside a profile file, bound to a key.
        const std::string profileFile = "<profile><keyitems><item key_code='4' macro_type='3' macro_value='50'/>"
                                        "</keyitems><macroinfo name='In' macro_id='50' " + c.macroInfo +
                                        "><macroitems><item desc='A' " + c.item + "/></macroitems></macroinfo></profile>";
        ASSERT_TRUE(WriteFileAtomically(rig.dir_ / "p.xml", profileFile));
        ProfileImport p = ImportProfile(rig.store_, rig.dir_ / "p.xml");
        EXPECT_EQ(p.profile != 0, c.accepted);
        if (!c.accepted) {
            EXPECT_NE(error.message().find((rig.dir_ / "m.xml").string() + ": item 1"), std::string::npos) << error.message();
            EXPECT_NE(p.error.message().find((rig.dir_ / "p.xml").string()), std::string::npos) << p.error.message();
            EXPECT_EQ(error.code(), StatusCode::kDamaged);
            EXPECT_EQ(p.error.code(), StatusCode::kDamaged);
            continue;
        }
        // Each accepted case adds two macros: one from the macro file and one from the macro
        // inside the profile file.
        made += 2;
        for (int macro : {id, p.importedMacros.at(0)}) {
            MacroRecord m;
            ASSERT_TRUE(rig.store_.GetMacro(macro, &m));
            EXPECT_EQ(m.play_times, c.playTimes);
            std::vector<MacroEventRecord> events;
            ASSERT_EQ(rig.store_.ListMacroEvents(macro, &events), 1);
            EXPECT_EQ(events[0].delay_time, c.delay);
        }
    }
    std::vector<MacroRecord> after;
    rig.store_.ListMacros(&after);
    // Refused files add no macro.
    EXPECT_EQ(after.size(), before.size() + made);

    // A key bound to a macro that neither the file nor the store holds.
    ASSERT_TRUE(WriteFileAtomically(rig.dir_ / "missing.xml",
                                    "<profile><keyitems><item key_code='4' macro_type='3' macro_value='777'/>"
                                    "</keyitems></profile>"));
    // A key bound to macro 777, which neither the file nor the store holds, refuses the whole
    // profile, and the message names that macro.
    ProfileImport missing = ImportProfile(rig.store_, rig.dir_ / "missing.xml");
    EXPECT_EQ(missing.profile, 0);
    EXPECT_NE(missing.error.message().find("macro 777"), std::string::npos) << missing.error.message();
    std::vector<ProfileRecord> profiles;
    rig.store_.ListProfiles(&profiles);
    for (const ProfileRecord& r : profiles) EXPECT_NE(r.name, u"missing");
}

// Entries are found by name: an import never gives one a name another carries, nor an empty one.
TEST(Exchange, ImportedNamesAreUniqueAndNeverEmpty) {
    KeyRig rig(KeyboardFamily::kA);
    const std::string macro = "<macro><macroinfo times='1'/><macroitems/></macro>";
    const std::string profile = "<profile><keyitems/></profile>";
    std::vector<std::u16string> macroNames, profileNames;
    // Names are taken from the file name up to its first dot. A taken name gets " 1" appended, and
    // a name that would be empty, as for "..m.xml" and ".hidden.xml", becomes "Macro 1", "Macro
    // 2".
    for (const char* file : {"Copy.xml", "Copy.v2.xml", "..m.xml", ".hidden.xml"}) {
        ASSERT_TRUE(WriteFileAtomically(rig.dir_ / file, macro));
        MacroRecord m;
        ASSERT_TRUE(rig.store_.GetMacro(ImportMacro(rig.store_, rig.dir_ / file), &m)) << file;
        macroNames.push_back(m.name);
        // The same path is rewritten with profile text, so each file name yields one macro and one
        // profile.
        ASSERT_TRUE(WriteFileAtomically(rig.dir_ / file, profile));
        std::u16string name;
        ASSERT_TRUE(rig.store_.GetProfileName(ImportProfile(rig.store_, rig.dir_ / file).profile, &name)) << file;
        profileNames.push_back(name);
    }
    EXPECT_EQ(macroNames, (std::vector<std::u16string>{u"Copy", u"Copy 1", u"Macro 1", u"Macro 2"}));
    std::vector<ProfileRecord> all;
    rig.store_.ListProfiles(&all);
    for (const std::u16string& name : profileNames) {
        EXPECT_FALSE(name.empty());
        EXPECT_EQ(std::count_if(all.begin(), all.end(), [&](const ProfileRecord& r) { return r.name == name; }), 1)
            << WideToUtf8(name);
    }
    EXPECT_EQ(profileNames[0], u"Copy");
    EXPECT_EQ(profileNames[1], u"Copy 1");
}

// A refused file is named with its cause, so the window can tell the user what to fix.
TEST(ProfileExchange, RefusedFilesSayWhy) {
    KeyRig rig(KeyboardFamily::kA);
    struct Case {
        const char* file;
        std::string text; // empty: a folder of that name
        const char* cause;
    } cases[] = {{"macro.xml", "<macro><macroinfo/></macro>", "not a profile file"},
                 {"cut.xml", "<profile><keyitems><item key_code='4'", "not well-formed XML"},
                 {"folder.xml", "", "not a regular file"},
                 {"empty.xml", "-", "the file is empty"},
                 {"blank.xml", " \r\n\t", "the file is empty"}};
    for (const Case& c : cases) {
        const auto path = rig.dir_ / c.file;
        if (c.text.empty()) std::filesystem::create_directories(path);
        else ASSERT_TRUE(WriteFileAtomically(path, c.text == "-" ? std::string() : c.text));
        const ProfileImport refused = ImportProfile(rig.store_, path);
        EXPECT_EQ(refused.profile, 0) << c.file;
        EXPECT_NE(refused.error.message().find(path.string()), std::string::npos) << refused.error.message();
        EXPECT_NE(refused.error.message().find(c.cause), std::string::npos) << refused.error.message();
        if (std::string(c.file) == "macro.xml") continue; // a macro file: the macro import takes it
        Status macroError;
        // The macro import refuses the same files with the same cause.
        EXPECT_EQ(ImportMacro(rig.store_, path, &macroError), 0) << c.file;
        EXPECT_NE(macroError.message().find(c.cause), std::string::npos) << macroError.message();
    }
    const auto nowhere = rig.dir_ / "no such folder" / "p.xml";
    // A missing parent folder makes the export fail with the path in its message, and no file
    // appears.
    const Status exported = ExportProfile(rig.store_, rig.profile_, u"P", nowhere);
    EXPECT_FALSE(exported.ok());
    EXPECT_NE(exported.message().find(nowhere.string()), std::string::npos) << exported.message();
    EXPECT_FALSE(std::filesystem::exists(nowhere));
}

} // namespace
} // namespace vantrel
