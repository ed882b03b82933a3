// A process killed in the middle of writing leaves every import whole or absent, and the file
// sound: a child imports macros and profiles in a loop and is killed at a random moment, twenty
// times over the same file.
#include "app/core/files.h"
#include "app/macros/macro_exchange.h"
#include "app/store/profile_exchange.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>

namespace vantrel {
namespace {

using testing::TempDir;

constexpr int kMacroEvents = 500;
constexpr int kProfileKeys = 40;
constexpr int kProfileMacroEvents = 30;

std::string MacroFile() {
    std::string text = "<macro><macroinfo times='1' type='1' delaytime='0'/><macroitems>";
    for (int i = 0; i < kMacroEvents; ++i) text += "<item desc='A' type='" + std::to_string(2 + i % 2) + "' value='65' delay_time='5'/>";
    return text + "</macroitems></macro>";
}

// Every key bound to one of two macros that the file carries.
std::string ProfileFile() {
    std::string text = "<profile><profileinfo name='x'/><keyitems>";
    for (int k = 0; k < kProfileKeys; ++k)
        text += "<item fn_layer='0' key_code='" + std::to_string(4 + k) + "' macro_type='3' macro_value='" +
                std::to_string(900 + k % 2) + "' macro_desc='m'/>";
    text += "</keyitems>";
    for (int m = 0; m < 2; ++m) {
        text += "<macroinfo name='Embedded' macro_id='" + std::to_string(900 + m) + "' times='1' type='1' delaytime='0'><macroitems>";
        for (int i = 0; i < kProfileMacroEvents; ++i) text += "<item desc='B' type='2' value='66' delay_time='1'/>";
        text += "</macroitems></macroinfo>";
    }
    return text + "</profile>";
}

[[noreturn]] void ImportForever(const std::filesystem::path& folder) {
    SQLiteDB db;
    if (!db.OpenForModel(folder, u"Crash")) ::_exit(3);
    Store store(db);
    for (;;) {
        if (!ImportMacro(store, folder / "Crash macro.xml")) ::_exit(4);
        if (!ImportProfile(store, folder / "Crash profile.xml").profile) ::_exit(5);
    }
}

TEST(StoreCrash, KilledImportsAreWholeOrAbsent) {
    TempDir dir;
    std::filesystem::create_directories(dir / "db");
    ASSERT_TRUE(WriteFileAtomically(dir / "Crash macro.xml", MacroFile()));
    ASSERT_TRUE(WriteFileAtomically(dir / "Crash profile.xml", ProfileFile()));
    std::mt19937 random(17);
    int roundsWithData = 0;
    for (int round = 0; round < 20; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) ImportForever(dir.path());
        ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(50'000, 1'500'000)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the importing child ended by itself with " << WEXITSTATUS(status);

        SQLiteDB db;
        ASSERT_TRUE(db.OpenForModel(dir.path(), u"Crash")) << db.OpenStatus().message();
        Store store(db);
        std::vector<MacroRecord> macros;
        store.ListMacros(&macros);
        std::vector<MacroEventRecord> events;
        for (const MacroRecord& m : macros) {
            const int expected = m.name.rfind(u"Embedded", 0) == 0 ? kProfileMacroEvents : kMacroEvents;
            EXPECT_EQ(store.ListMacroEvents(m.macro_id, &events), expected) << "round " << round << ": a partial macro";
        }
        std::vector<ProfileRecord> profiles;
        store.ListProfiles(&profiles);
        std::vector<KeyFunctionRecord> keys;
        for (const ProfileRecord& p : profiles) {
            EXPECT_EQ(store.ListKeyFunctions(p.profile, 0, &keys), kProfileKeys) << "round " << round << ": a partial profile";
            MacroRecord bound;
            for (const KeyFunctionRecord& k : keys)
                EXPECT_TRUE(store.GetMacro(k.macro_value, &bound)) << "round " << round << ": a key bound to nothing";
        }
        SQLiteStatement check(db);
        ASSERT_EQ(check.Prepare("PRAGMA integrity_check"), SQLITE_OK);
        ASSERT_EQ(check.Step(), SQLITE_ROW);
        EXPECT_EQ(check.ColumnText(0), u"ok");
        roundsWithData += !macros.empty() || !profiles.empty();
    }
    EXPECT_GT(roundsWithData, 0) << "no import ever landed: the kills came too early to test anything";
}

} // namespace
} // namespace vantrel
