// A process killed in the middle of writing leaves every import whole or absent, and the file
// sound: a child imports a macro and a profile and kills itself just before one chosen write to
// the database or its log, for write points spread over the whole of that work, over the same
// file round after round.
#include "app/core/files.h"
#include "app/macros/macro_exchange.h"
#include "app/store/profile_exchange.h"
#include "tests/support/fault_vfs.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>
#include <string>

namespace vantrel {
namespace {

using testing::TempDir;
using testing::InstallFaultVfs;
using testing::KillAtWrite;
using testing::WritesSeen;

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

// One round's work: a macro import, then a profile import. Killed instead of making write
// `killAt` (0: never); otherwise the count of writes it made goes to `report`.
[[noreturn]] void ImportAndDie(const std::filesystem::path& folder, int killAt, int report) {
    InstallFaultVfs();
    KillAtWrite(killAt);
    {
        SQLiteDB db;
        if (!db.OpenForModel(folder, u"Crash")) ::_exit(3);
        Store store(db);
        if (!ImportMacro(store, folder / "Crash macro.xml")) ::_exit(4);
        if (!ImportProfile(store, folder / "Crash profile.xml").profile) ::_exit(5);
    }
    const int writes = WritesSeen();
    if (report >= 0 && ::write(report, &writes, sizeof writes) != sizeof writes) ::_exit(6);
    ::_exit(0);
}

TEST(StoreCrash, KilledImportsAreWholeOrAbsent) {
    TempDir dir;
    std::filesystem::create_directories(dir / "db");
    ASSERT_TRUE(WriteFileAtomically(dir / "Crash macro.xml", MacroFile()));
    ASSERT_TRUE(WriteFileAtomically(dir / "Crash profile.xml", ProfileFile()));
    // A store that exists already, as every later round finds it; then one whole round counts the
    // writes the work makes.
    {
        SQLiteDB db;
        ASSERT_TRUE(db.OpenForModel(dir.path(), u"Crash"));
        Store store(db);
    }
    int writes = 0;
    {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) ImportAndDie(dir.path(), 0, pipeFds[1]);
        ::close(pipeFds[1]);
        ASSERT_EQ(::read(pipeFds[0], &writes, sizeof writes), static_cast<ssize_t>(sizeof writes));
        ::close(pipeFds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ASSERT_GT(writes, 2);
    // Every write when they are few, else about forty spread evenly: the first and the last of
    // each part of the work are among them (step 1 near both ends).
    std::vector<int> killPoints;
    const int step = std::max(1, writes / 40);
    for (int k = 1; k <= writes; k += (k <= 3 || k >= writes - 3) ? 1 : step) killPoints.push_back(k);
    int killed = 0, roundsWithData = 0;
    for (size_t round = 0; round < killPoints.size(); ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) ImportAndDie(dir.path(), killPoints[round], -1);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A store that grew since the count may take a write or two fewer: such a round ends whole.
        if (WIFSIGNALED(status)) {
            ASSERT_EQ(WTERMSIG(status), SIGKILL);
            ++killed;
        } else {
            ASSERT_EQ(WEXITSTATUS(status), 0) << "the importing child failed at write " << killPoints[round];
        }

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
    EXPECT_GE(killed, static_cast<int>(killPoints.size()) / 2) << "most kill points lie within the work";
}

} // namespace
} // namespace vantrel
