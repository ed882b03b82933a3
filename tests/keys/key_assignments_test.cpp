/*
 * Tests KeyAssignments through a fake page that records each UI call as text, then check that
 * record alongside the rows the Store keeps. Each test gets a temporary directory holding a
 * language file and a database opened for one model, and a fresh profile is set on the
 * assignments. Trace() hands back the calls so far and clears them, so tests call it to drop setup
 * calls before the step they check. The last test checks the address filter and HostActions
 * against a fake platform.
 */
#include "app/core/files.h"
#include "app/keys/host_actions.h"
#include "app/core/text_encoding.h"
#include "app/keys/key_assignments.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>

namespace vantrel {
namespace {

using testing::TempDir;

// Each override appends one entry to the trace; `yes` and `dialogOk` choose what AskYesNo and
// RunAssignmentDialog answer, so tests can take the decline paths.
class FakeKeyPage : public KeyPage {
public:
    // Records text and caption ids, e.g. "message 365/366".
    void ShowMessage(int text, int caption) override { Add("message " + std::to_string(text) + "/" + std::to_string(caption)); }
    bool AskYesNo(int text, int) override {
        Add("ask " + std::to_string(text));
        return yes;
    }
    void ClearMarks() override { Add("clear-marks"); }
    void MarkKey(int code, const std::u16string& title, const std::u16string& text) override {
        Add("mark " + std::to_string(code) + " " + WideToUtf8(title) + ":" + WideToUtf8(text));
    }
    void UnmarkKey(int code) override { Add("unmark " + std::to_string(code)); }
    void ClearSelection() override { Add("clear-selection"); }
    void HighlightListItem(int value, int, int) override { Add("highlight " + std::to_string(value)); }
    bool RunAssignmentDialog(int kind, int code) override {
        Add("dialog " + std::to_string(kind) + " " + std::to_string(code));
        return dialogOk;
    }
    void QueueWriteKeys(bool single) override { Add(single ? "write-key" : "write-all"); }
    void SelectFirstColourSet() override { Add("colour-set-1"); }
    void ShowError(const Status& status) override { Add("error " + status.message()); }
    // Clearing on read means each expectation sees only the calls made since the previous Trace().
    std::string Trace() {
        std::string t = trace_;
        trace_.clear();
        return t;
    }
    bool yes = true;
    bool dialogOk = true;

private:
    // The separator goes in only once the trace has an entry, so adding "a" then "b" gives "a, b"
    // with no leading comma.
    void Add(const std::string& e) { trace_ += (trace_.empty() ? "" : ", ") + e; }
    std::string trace_;
};

class KeyAssignmentsTest : public ::testing::Test {
protected:
    // The language file supplies the titles the marks show, such as "Key", "Disabled", "Shortcut"
    // and "Copy".
    void SetUp() override {
        std::filesystem::create_directories(dir_ / "db");
        ASSERT_TRUE(WriteFileAtomically(dir_ / "1033.lan", "[KB.DIALOG]\n202=Disabled\n205=Key\n206=Macro\n209=Shortcut\n702=Copy\n"));
        ASSERT_TRUE(db_.OpenForModel(dir_.path(), u"M"));
        keys_.SetProfile(store_.InsertProfile(u"P", u""));
    }
    // Returns -1 when the store has no row for the code, which these tests read as the key having
    // its own function.
    int Stored(int code) {
        KeyFunctionRecord r;
        return store_.GetKeyFunction(keys_.Profile(), 0, code, &r) ? r.macro_type : -1;
    }
    // Members are built in declaration order, and the order matters: store_ needs db_, texts_
    // needs dir_, and keys_ needs store_, texts_ and page_.
    TempDir dir_;
    SQLiteDB db_;
    Store store_{db_};
    LanguageTexts texts_{dir_.path(), 1033};
    FakeKeyPage page_;
    // The name lambda turns a macro id into a title, e.g. 3 becomes "macro #3".
    KeyAssignments keys_{store_, texts_, page_, [](int id) { return u"macro #" + Utf8ToWide(std::to_string(id)); }};
};

TEST_F(KeyAssignmentsTest, ListItemsMenuCommandsAndTips) {
    // 0x29 is 41 in decimal, which is how the trace prints this key.
    ASSERT_TRUE(keys_.SelectKey(0x29));
    keys_.ChooseListItem(234, 0, 0, u"Volume up");
    // A key without a list function clears the highlight of the key chosen before.
    EXPECT_EQ(page_.Trace(), "highlight 0, mark 41 Key:Volume up, highlight 234, write-key");
    KeyFunctionRecord r;
    ASSERT_TRUE(store_.GetKeyFunction(keys_.Profile(), 0, 0x29, &r));
    EXPECT_EQ(r.macro_type, kListCode);
    EXPECT_EQ(r.macro_value, 234);

    // Disabling keeps the key selected and gives it the "Disabled" mark with no function text.
    keys_.OnMenuCommand(kMenuDisable);
    EXPECT_EQ(Stored(0x29), kDisabled);
    EXPECT_EQ(page_.Trace(), "mark 41 Disabled:, highlight 0, write-key");
    keys_.OnMenuCommand(kMenuOwnFunction);
    EXPECT_EQ(Stored(0x29), -1);
    // The own-function command removes the stored row, so Stored returns -1.
    EXPECT_EQ(page_.Trace(), "unmark 41, write-key, clear-selection"); // the key's slot first, then no key selected

    // Code 175 is refused: a message is shown and the selection is cleared.
    EXPECT_FALSE(keys_.SelectKey(175)); // Fn
    EXPECT_EQ(page_.Trace(), "message 365/366, clear-selection");

    KeyFunctionRecord shortcut;
    shortcut.profile = keys_.Profile();
    shortcut.key_code = 0x04;
    shortcut.macro_type = kShortcut;
    shortcut.macro_value = 2;
    // Saving straight into the store bypasses the page, so nothing is marked until Refresh clears
    // every mark and marks each stored key again.
    store_.SaveKeyFunction(shortcut);
    keys_.Refresh();
    EXPECT_EQ(page_.Trace(), "clear-marks, mark 4 Shortcut:Copy");
}

TEST_F(KeyAssignmentsTest, Limits) {
    // Codes 4 to 13 give ten keys a list function each.
    for (int code = 4; code < 14; ++code) {
        keys_.SelectKey(code);
        keys_.ChooseListItem(30, 0, 0, u"1");
    }
    page_.Trace();
    keys_.SelectKey(4); // even changing one of the ten is refused
    keys_.ChooseListItem(31, 0, 0, u"2");
    EXPECT_EQ(page_.Trace(), "highlight 30, message 367/368");

    // Twelve stored shortcuts, on codes 20 to 31, are enough for the macro command to be refused
    // with message 363/364.
    for (int code = 20; code < 32; ++code) {
        KeyFunctionRecord r;
        r.profile = keys_.Profile();
        r.key_code = code;
        r.macro_type = kShortcut;
        r.macro_value = 1;
        store_.SaveKeyFunction(r);
    }
    keys_.SelectKey(40);
    page_.Trace();
    keys_.OnMenuCommand(kMenuMacro);
    EXPECT_EQ(page_.Trace(), "message 363/364");
    // Once the profile's rows are deleted, the shortcut command gets through to the dialog (kind
    // 7, key 40).
    store_.DeleteProfileKeyFunctions(keys_.Profile());
    keys_.OnMenuCommand(kMenuShortcut);
    EXPECT_EQ(page_.Trace(), "dialog 7 40, write-key, clear-marks");
}

TEST_F(KeyAssignmentsTest, RestoreDefaultKeys) {
    keys_.SelectKey(4);
    keys_.ChooseListItem(30, 0, 0, u"1");
    page_.Trace();
    // Declining the question leaves the store as it was; only the second, accepted call clears the
    // key.
    page_.yes = false;
    keys_.RestoreDefaultKeys();
    EXPECT_EQ(Stored(4), kListCode);
    page_.yes = true;
    keys_.RestoreDefaultKeys();
    EXPECT_EQ(Stored(4), -1);
    EXPECT_EQ(page_.Trace(), "ask 165, ask 165, colour-set-1, clear-marks, write-all");
}

// A function click needs a key the user can see selected: none after restore, a refresh, a
// profile switch or a click beside the keys. Then the click changes nothing and says why.
TEST_F(KeyAssignmentsTest, AFunctionClickWithoutAVisibleKeyAsksForOne) {
    // A second profile gives the profile-switch case somewhere to switch to, in both directions.
    const int other = store_.InsertProfile(u"Q", u"");
    const int first = keys_.Profile();
    struct Case {
        const char* name;
        std::function<void()> drop;
    } cases[] = {
        {"restore default keys", [&] { keys_.RestoreDefaultKeys(); }},
        {"another profile", [&] { keys_.SetProfile(keys_.Profile() == first ? other : first); }},
        {"a refresh (another keyboard's layout)", [&] { keys_.Refresh(); }},
        {"a click beside the keys", [&] { keys_.Deselect(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The key is selected again in each round, because every drop case clears the selection.
        ASSERT_TRUE(keys_.SelectKey(0x39));
        c.drop();
        EXPECT_EQ(keys_.SelectedKey(), 0);
        // Rows are counted in both profiles, so a write that lands in either one shows.
        std::vector<KeyFunctionRecord> before[2];
        ASSERT_TRUE(Store::Listed(store_.ListKeyFunctions(first, 0, &before[0])));
        ASSERT_TRUE(Store::Listed(store_.ListKeyFunctions(other, 0, &before[1])));
        page_.Trace();
        keys_.ChooseListItem(41, 0, 0, u"Esc");
        EXPECT_EQ(page_.Trace(), "message 800/801, highlight 0");
        std::vector<KeyFunctionRecord> after[2];
        ASSERT_TRUE(Store::Listed(store_.ListKeyFunctions(first, 0, &after[0])));
        ASSERT_TRUE(Store::Listed(store_.ListKeyFunctions(other, 0, &after[1])));
        EXPECT_EQ(after[0].size(), before[0].size()) << "a key was remapped without being selected";
        EXPECT_EQ(after[1].size(), before[1].size()) << "a key was remapped without being selected";
    }
}

// A save the store refuses is said, and the key keeps its stored function and mark: it is never
// taken for the key getting its own function back.
TEST_F(KeyAssignmentsTest, ARefusedSaveIsSaidAndChangesNothing) {
    ASSERT_TRUE(keys_.SelectKey(0x29));
    keys_.ChooseListItem(234, 0, 0, u"Volume up");
    // The trigger aborts every DELETE on this table, so the own-function command, which clears the
    // key's row, fails in the store.
    ASSERT_EQ(db_.Execute("CREATE TRIGGER no_keys BEFORE DELETE ON t_key_macro_data BEGIN SELECT RAISE(ABORT, 'refused'); END"),
              SQLITE_OK);
    page_.Trace();
    keys_.OnMenuCommand(kMenuOwnFunction);
    const std::string trace = page_.Trace();
    // rfind with start 0 returns 0 only when the trace begins with "error ".
    EXPECT_EQ(trace.rfind("error ", 0), 0u) << trace;
    EXPECT_EQ(trace.find("unmark"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("write-key"), std::string::npos) << "a key write for nothing stored: " << trace;
    // The highlight of 234 means the list shows the function that stayed stored.
    EXPECT_NE(trace.find("highlight 234"), std::string::npos) << "the list shows the stored function: " << trace;
    EXPECT_EQ(Stored(0x29), kListCode);
    EXPECT_EQ(keys_.SelectedKey(), 0x29) << "the selection stays: the user may try again";
}

// Every call records its target and reports success, so any false from RunHostAction comes from
// HostActions itself.
class FakePlatform : public HostPlatform {
public:
    bool Launch(const std::filesystem::path& p) override { return done("launch " + p.string()); }
    bool OpenAddress(const std::string& url) override { return done("open " + url); }
    bool TypeText(const std::u16string& text) override { return done("type " + WideToUtf8(text)); }
    bool done(const std::string& e) {
        trace = e;
        return true;
    }
    std::string trace;
};

TEST_F(KeyAssignmentsTest, HostActions) {
    struct Address {
        const char16_t* text;
        const char* url; // nullptr: refused
    } addresses[] = {{u"example.org", "https://www.example.org"},
                     {u"www.example.org/a?b=1", "https://www.example.org/a?b=1"},
                     {u"http://example.org", "http://example.org"},
                     {u"HTTPS://x.org", "HTTPS://x.org"},
                     {u"file:///etc/passwd", nullptr},
                     {u"javascript://x", nullptr},
                     {u"a b", nullptr},
                     {u"", nullptr}};
    for (const Address& a : addresses) {
        auto url = AddressOf(a.text);
        if (a.url) {
            EXPECT_EQ(url, std::string(a.url));
        } else {
            EXPECT_FALSE(url) << WideToUtf8(a.text);
        }
    }

    FakePlatform platform;
    int switched = 0;
    HostActions actions(store_, platform, [&](int p) { switched = p; });
    ASSERT_TRUE(WriteFileAtomically(dir_ / "tool", "#!/bin/sh\n"));
    const int launch = store_.InsertOtherData(u"Tool", Utf8ToWide((dir_ / "tool").string()), kLaunchProgram);
    // This path does not exist, so the expectation is that Launch is never reached and the trace
    // stays empty.
    const int missing = store_.InsertOtherData(u"Gone", u"/no/such/program; rm -rf ~", kLaunchProgram);
    const int web = store_.InsertOtherData(u"example.org", u"", kOpenAddress);
    const int type = store_.InsertOtherData(u"hello \u00f1", u"", kTypeText);
    // The stored text "7" comes back as the profile number passed to the switch callback.
    const int sw = store_.InsertOtherData(u"Gaming", u"7", kSwitchProfile);
    EXPECT_TRUE(actions.RunHostAction(launch));
    EXPECT_EQ(platform.trace, "launch " + (dir_ / "tool").string());
    platform.trace.clear();
    EXPECT_FALSE(actions.RunHostAction(missing));
    EXPECT_EQ(platform.trace, "");
    EXPECT_TRUE(actions.RunHostAction(web));
    EXPECT_EQ(platform.trace, "open https://www.example.org");
    EXPECT_TRUE(actions.RunHostAction(type));
    // The typed text reaches the platform as UTF-16 and is traced as UTF-8, so ñ appears as the
    // bytes C3 B1.
    EXPECT_EQ(platform.trace, "type hello \xC3\xB1");
    EXPECT_TRUE(actions.RunHostAction(sw));
    EXPECT_EQ(switched, 7);
    // No action was stored under 9999, so the call fails.
    EXPECT_FALSE(actions.RunHostAction(9999));
}

} // namespace
} // namespace vantrel
