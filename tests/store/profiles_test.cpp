/*
 * These tests drive the Profiles list against a real Store on a database opened through the
 * fault-injecting file layer, with a fake page standing in for the key page. The fake records each
 * page callback into a comma-separated trace that Trace() returns and clears, so tests clear it
 * just before the step they check and compare the exact order of callbacks. Two language files
 * supply the word used to build numbered default names in English and Spanish. The checks cover
 * first-fill defaults, number reuse, the cap on profile count, the delete and rename rules, the
 * active profile staying equal to the store's, failures on a closed database or full disk, and key
 * writes requested while the store is free.
 */
#include "app/core/files.h"
#include "app/store/profiles.h"
#include "tests/support/fault_vfs.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <future>

#include <string>

namespace vantrel {
namespace {

using testing::TempDir;

// Stands for the key page: records what the profile operations ask of it.
class FakePage : public ProfilePage {
public:
    void ShowMessage(int text, int caption) override { Add("message " + std::to_string(text) + "/" + std::to_string(caption)); }
    // The reply is the public answer field, so a test chooses what the user says to a
    // confirmation.
    bool AskYesNo(int text, int caption) override {
        Add("ask " + std::to_string(text) + "/" + std::to_string(caption));
        return answer;
    }
    void RefreshKeyPage() override { Add("refresh"); }
    void SetKeyboardViewEnabled(bool enabled) override { Add(enabled ? "view on" : "view off"); }
    void QueueWriteKeys() override { Add("write-keys"); }
    void ShowError(const Status& status) override { Add("error " + std::to_string(static_cast<int>(status.code()))); }
    // Returns the trace gathered since the last call and empties it, so each check sees only the
    // callbacks of the steps since then.
    std::string Trace() {
        std::string out = trace_;
        trace_.clear();
        return out;
    }
    bool answer = true;

private:
    // Entries are joined with ", ", the separator the expected strings use.
    void Add(const std::string& e) { trace_ += (trace_.empty() ? "" : ", ") + e; }
    std::string trace_;
};

class ProfilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::InstallFaultVfs(); // before the database opens, so that it goes through it
        std::filesystem::create_directories(dir_ / "db");
        // Both files define entry 65 of KB.DIALOG, English in 1033 and Spanish in 1034. Default
        // names are built from that word, as "Profile 1" and "Perfil 2" show below.
        ASSERT_TRUE(WriteFileAtomically(dir_ / "1033.lan", "[KB.DIALOG]\n65=Profile\n"));
        ASSERT_TRUE(WriteFileAtomically(dir_ / "1034.lan", "[KB.DIALOG]\n65=Perfil\n"));
        ASSERT_TRUE(db_.OpenForModel(dir_.path(), u"Model"));
    }
    std::vector<std::u16string> Names() const {
        std::vector<std::u16string> names;
        for (const auto& e : profiles_.Entries()) names.push_back(e.display);
        return names;
    }
    TempDir dir_;
    SQLiteDB db_;
    // Members are initialised in declaration order, so db_, the texts and the filter must stay
    // declared above the objects built from them.
    Store store_{db_};
    LanguageTexts texts_{dir_.path(), 1033};
    NameFilter filter_;
    FakePage page_;
    Profiles profiles_{store_, texts_, filter_, page_};
};

// The first fill creates three default profiles, selects and activates the first in the store, and
// leaves exactly one version row in t_configdata.
TEST_F(ProfilesTest, FirstFillCreatesThreeDefaultProfiles) {
    profiles_.FillProfileList();
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Profile 1", u"Profile 2", u"Profile 3"}));
    EXPECT_EQ(profiles_.Selected(), 0);
    EXPECT_EQ(profiles_.ActiveProfile(), profiles_.Entries()[0].id);
    EXPECT_EQ(store_.GetActiveProfile(), profiles_.Entries()[0].id);
    EXPECT_EQ(db_.Execute("SELECT 1"), SQLITE_OK);
    SQLiteStatement st(db_);
    st.Prepare("SELECT count(*), min(key) FROM t_configdata WHERE key = 'version' AND value = '1.0.1'");
    ASSERT_EQ(st.Step(), SQLITE_ROW);
    EXPECT_EQ(st.ColumnInt(0), 1);

    profiles_.FillProfileList(); // a second fill creates nothing
    EXPECT_EQ(profiles_.Entries().size(), 3u);
}

// Only the display text is translated: a stored default name "Profile 2" shows as "Perfil 2",
// while a name outside that pattern, such as "Gaming", is shown as stored.
TEST_F(ProfilesTest, SpanishShowsStoredEnglishNamesInSpanish) {
    profiles_.FillProfileList();
    texts_.SetLanguageId(1034);
    EXPECT_EQ(profiles_.DisplayName(u"Profile 2"), u"Perfil 2");
    EXPECT_EQ(profiles_.DisplayName(u"Gaming"), u"Gaming");
    profiles_.FillProfileList();
    EXPECT_EQ(Names()[0], u"Perfil 1");
    EXPECT_EQ(profiles_.Entries()[0].name, u"Profile 1"); // stored unchanged
}

// After "Profile 2" is deleted, the numbers in use are 1 and 3. The new profile takes 2 rather
// than 4, becomes active, and asks the page to refresh and then write the keys.
TEST_F(ProfilesTest, NewProfileTakesTheFirstFreeNumber) {
    profiles_.FillProfileList();
    page_.Trace();
    profiles_.SwitchProfile(1);
    page_.answer = true;
    profiles_.DeleteSelectedProfile(); // deletes "Profile 2"
    page_.Trace();
    profiles_.NewProfile();
    EXPECT_EQ(Names().back(), u"Profile 2");
    EXPECT_EQ(profiles_.ActiveProfile(), profiles_.Entries().back().id);
    EXPECT_EQ(page_.Trace(), "refresh, write-keys");
}

// The list is filled up to kMaxProfiles. One more NewProfile only shows a message and leaves the
// list size unchanged.
TEST_F(ProfilesTest, TheTwoHundredFirstIsRefused) {
    profiles_.FillProfileList();
    while (profiles_.Entries().size() < kMaxProfiles) profiles_.NewProfile();
    page_.Trace();
    profiles_.NewProfile();
    EXPECT_EQ(profiles_.Entries().size(), kMaxProfiles);
    EXPECT_EQ(page_.Trace(), "message 295/65");
}

TEST_F(ProfilesTest, DeleteRules) {
    profiles_.FillProfileList();
    page_.Trace();
    profiles_.SwitchProfile(2);
    page_.Trace();

    // With the answer no, the user is asked but nothing is deleted.
    page_.answer = false;
    profiles_.DeleteSelectedProfile();
    EXPECT_EQ(profiles_.Entries().size(), 3u);
    EXPECT_EQ(page_.Trace(), "ask 290/291");

    page_.answer = true;
    profiles_.DeleteSelectedProfile(); // the third: the second becomes selected and active
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Profile 1", u"Profile 2"}));
    EXPECT_EQ(profiles_.Selected(), 1);
    EXPECT_EQ(profiles_.ActiveProfile(), profiles_.Entries()[1].id);
    EXPECT_EQ(page_.Trace(), "ask 290/291, refresh, write-keys");

    profiles_.SwitchProfile(0);
    page_.Trace();
    profiles_.DeleteSelectedProfile(); // the first: nothing selected, the new first is active
    EXPECT_EQ(profiles_.Selected(), -1);
    EXPECT_EQ(profiles_.ActiveProfile(), profiles_.Entries()[0].id);
    page_.Trace();

    profiles_.SwitchProfile(0);
    page_.Trace();
    profiles_.DeleteSelectedProfile(); // the only one: nothing happens
    EXPECT_EQ(profiles_.Entries().size(), 1u);
    EXPECT_EQ(page_.Trace(), "");
}

// Empty names and names the filter rejects are refused with a message, leaving the name unchanged
// in both store and list. Quotes, a percent sign and a 10000-character name are stored exactly as
// given.
TEST_F(ProfilesTest, RenameRefusesEmptyAndFilteredNames) {
    profiles_.FillProfileList();
    page_.Trace();
    struct Case {
        std::u16string name;
        bool accepted;
    } cases[] = {{u"", false},
                 {u"My SHITty profile", false},
                 {u"\u4e60\u8fd1\u5e73 fan", false},
                 {u"Work 'n' \"play\" 100%", true},
                 {std::u16string(10000, u'w'), true}};
    for (const Case& c : cases) {
        std::u16string before = profiles_.Entries()[0].name;
        EXPECT_EQ(profiles_.Rename(0, c.name), c.accepted);
        std::u16string stored;
        store_.GetProfileName(profiles_.Entries()[0].id, &stored);
        EXPECT_EQ(stored, c.accepted ? c.name : before);
        EXPECT_EQ(profiles_.Entries()[0].name, stored);
        EXPECT_EQ(page_.Trace(), c.accepted ? "" : "message 330/33");
    }
}

// Switching to an index turns the keyboard view on, refreshes and writes keys. Switching to -1
// only turns the view off and leaves the store's active profile as it was.
TEST_F(ProfilesTest, SwitchActivatesAndWritesKeys) {
    profiles_.FillProfileList();
    page_.Trace();
    profiles_.SwitchProfile(2);
    EXPECT_EQ(store_.GetActiveProfile(), profiles_.Entries()[2].id);
    EXPECT_EQ(page_.Trace(), "view on, refresh, write-keys");
    profiles_.SwitchProfile(-1);
    EXPECT_EQ(page_.Trace(), "view off");
    EXPECT_EQ(store_.GetActiveProfile(), profiles_.Entries()[2].id);
}

// With the database closed, both operations fail and each reports one error to the page.
TEST_F(ProfilesTest, WithoutDatabaseTheListStaysEmptyAndSaysWhy) {
    db_.Close();
    page_.Trace();
    EXPECT_FALSE(profiles_.FillProfileList());
    EXPECT_TRUE(profiles_.Entries().empty());
    EXPECT_FALSE(profiles_.NewProfile());
    EXPECT_TRUE(profiles_.Entries().empty());
    EXPECT_EQ(page_.Trace(), "error 6, error 6"); // not found: no database open
}

// The store's status column owns the active profile; the list never names another one.
TEST_F(ProfilesTest, TheActiveProfileIsTheStoresOne) {
    profiles_.FillProfileList();
    const int p1 = profiles_.Entries()[0].id, p2 = profiles_.Entries()[1].id;
    // A new profile is active in the store too.
    ASSERT_TRUE(profiles_.NewProfile());
    EXPECT_EQ(store_.GetActiveProfile(), profiles_.ActiveProfile());
    EXPECT_EQ(profiles_.ActiveProfile(), profiles_.Entries().back().id);
    // Deleting another profile leaves the active one alone.
    ASSERT_TRUE(profiles_.SwitchProfile(1));
    page_.Trace();
    // Entries are p1, p2, the third default and the new profile, with p2 selected and active.
    // Deleting index 2 removes the third default, so the active profile stays and no key write is
    // requested.
    ASSERT_TRUE(profiles_.DeleteProfileAt(2));
    EXPECT_EQ(profiles_.ActiveProfile(), p2);
    EXPECT_EQ(store_.GetActiveProfile(), p2);
    EXPECT_EQ(profiles_.Selected(), 1);
    EXPECT_EQ(page_.Trace(), "refresh"); // the keyboard holds the active profile already
    // Deleting the active one makes the one before it active, in the store as well.
    ASSERT_TRUE(profiles_.DeleteProfileAt(1));
    EXPECT_EQ(profiles_.ActiveProfile(), p1);
    EXPECT_EQ(store_.GetActiveProfile(), p1);
    // A refill finds the same.
    profiles_.FillProfileList();
    EXPECT_EQ(profiles_.ActiveProfile(), p1);
}

// A name already held by another profile is refused with an error, while a profile's own current
// name is accepted.
TEST_F(ProfilesTest, RenameToATakenNameIsRefused) {
    profiles_.FillProfileList();
    page_.Trace();
    EXPECT_FALSE(profiles_.Rename(0, u"Profile 2"));
    EXPECT_EQ(page_.Trace(), "error 7");
    EXPECT_EQ(profiles_.Entries()[0].name, u"Profile 1");
    EXPECT_TRUE(profiles_.Rename(0, u"Profile 1")); // its own name again is fine
}

// On a full disk nothing changes, in the list or in the store, and the page is told.
TEST_F(ProfilesTest, FullDiskChangesNothingAndSaysSo) {
    profiles_.FillProfileList();
    const int active = profiles_.ActiveProfile();
    page_.Trace();
    // While this guard is in scope, database writes fail as on a full disk. Each of the four
    // operations reports one error, and neither the list nor the store changes.
    testing::ScopedWriteFault full(testing::WriteFault::kFull);
    EXPECT_FALSE(profiles_.NewProfile());
    EXPECT_FALSE(profiles_.SwitchProfile(2));
    EXPECT_FALSE(profiles_.DeleteProfileAt(0));
    EXPECT_FALSE(profiles_.Rename(1, u"Other"));
    EXPECT_EQ(page_.Trace(), "error 1, error 1, error 1, error 1");
    EXPECT_EQ(profiles_.Entries().size(), 3u);
    EXPECT_EQ(profiles_.ActiveProfile(), active);
    EXPECT_EQ(store_.GetActiveProfile(), active);
}

// The window's key write waits for the worker, which reads the store: the profile operations must
// not hold the store lock while they ask for it.
TEST_F(ProfilesTest, KeyWritesAreAskedForWithTheStoreFree) {
    // QueueWriteKeys starts a store read on another thread and waits up to five seconds for it. If
    // the caller still held the store lock, that read would block, the wait would time out, and
    // freeEachTime would turn false.
    class WaitingPage : public FakePage {
    public:
        explicit WaitingPage(Store& store) : store_(store) {}
        void QueueWriteKeys() override {
            auto worker = std::async(std::launch::async, [this] { return store_.GetActiveProfile(); });
            freeEachTime = freeEachTime && worker.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
            ++writes;
        }
        Store& store_;
        bool freeEachTime = true;
        int writes = 0;
    } page(store_);
    Profiles profiles(store_, texts_, filter_, page);
    profiles.FillProfileList();
    ASSERT_TRUE(profiles.NewProfile());
    ASSERT_TRUE(profiles.DeleteProfileAt(profiles.Selected()));
    ASSERT_TRUE(profiles.SwitchProfile(0));
    // NewProfile, deleting the selected (active) profile, and SwitchProfile each request one key
    // write, making three.
    EXPECT_EQ(page.writes, 3);
    EXPECT_TRUE(page.freeEachTime);
}

} // namespace
} // namespace vantrel
