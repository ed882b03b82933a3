/*
 * Tests the settings store, the language chosen at first start, folder creation and the XDG folder
 * rules, each case in a fresh temporary directory. A test builds a SettingsStore on a path, reads
 * or writes through it, and then checks the file on disk as raw bytes. Cases cover a missing
 * store, damaged stores, a store that cannot be opened and a symlinked store. A read creates a
 * missing store, but a write into a missing folder creates nothing.
 */
#include "app/core/files.h"
#include "app/core/folders.h"
#include "app/core/settings.h"
#include "app/core/startup.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace vantrel {
namespace {

using testing::TempDir;

// Does not check whether the read succeeded, so callers compare only the bytes left in the string.
std::string Contents(const std::filesystem::path& path) {
    std::string bytes;
    ReadFileBytes(path, &bytes);
    return bytes;
}

TEST(Settings, MissingStoreIsCreatedAndReadsZero) {
    TempDir dir;
    // None of the three folders exist yet; the first read below creates them along with the file.
    SettingsStore store(dir / "cfg" / "Vantrel" / "settings.ini");
    EXPECT_EQ(store.ReadLanguageId(), 0);
    EXPECT_TRUE(std::filesystem::exists(store.File()));
    EXPECT_EQ(store.ReadSetting(u"exit_mode"), 0);
    store.WriteSetting(u"exit_mode", u"2");
    store.WriteLanguageId(1034);
    EXPECT_EQ(store.ReadSetting(u"exit_mode"), 2);
    EXPECT_EQ(store.ReadLanguageId(), 1034);
    // A second store on the same file sees what the first wrote, so both values reached disk and
    // were not only held in memory.
    EXPECT_EQ(SettingsStore(store.File()).ReadSetting(u"EXIT_MODE"), 2); // value names ignore case
}

// A damaged store reads as defaults, is kept byte for byte beside the new one, and is reported
// once; the next write lands in a sound file.
TEST(Settings, DamagedStoreIsKeptAsideAndDefaultsUsed) {
    // The store treats each of these contents as damaged, even the ones that hold an LCID line.
    const struct Case {
        const char* name;
        std::string contents;
    } cases[] = {
        {"empty", ""},
        {"truncated", "[settings]\nLCID=10"},
        {"garbled", "\x01\x02 not ini\n[settings]\nLCID=1034\n\xFF\xFF\n"},
        {"no section", "LCID=1034\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ASSERT_TRUE(WriteFileAtomically(dir / "settings.ini", c.contents));
        SettingsStore store(dir / "settings.ini");
        // The read runs the check: afterwards the original bytes sit in settings.ini.damaged, and
        // the warning names that file.
        EXPECT_EQ(store.ReadLanguageId(), 0) << c.name;
        EXPECT_EQ(Contents(dir / "settings.ini.damaged"), c.contents) << c.name;
        EXPECT_NE(store.Warning().find("settings.ini.damaged"), std::string::npos) << c.name << ": " << store.Warning();
        ASSERT_TRUE(store.WriteSetting(u"exit_mode", u"1")) << c.name;
        // The rewritten file holds only the new value under a fresh section; nothing is carried
        // over from the damaged bytes.
        EXPECT_EQ(Contents(dir / "settings.ini"), "[settings]\nexit_mode=1\n") << c.name;
        EXPECT_EQ(SettingsStore(dir / "settings.ini").ReadSetting(u"exit_mode"), 1) << c.name;

        // Damaged again: the first copy stays, the second goes beside it.
        ASSERT_TRUE(WriteFileAtomically(dir / "settings.ini", "\xFF\n"));
        SettingsStore again(dir / "settings.ini");
        EXPECT_EQ(again.ReadSetting(u"exit_mode"), 0) << c.name;
        EXPECT_EQ(Contents(dir / "settings.ini.damaged"), c.contents) << c.name;
        // The second copy gets a numbered name rather than replacing the first.
        EXPECT_EQ(Contents(dir / "settings.ini.damaged-2"), "\xFF\n") << c.name;
        // Said once: a sound store has nothing to say.
        SettingsStore sound(dir / "settings.ini");
        // This read runs the same check that set the warnings above, and here it finds nothing to
        // report.
        sound.ReadLanguageId();
        EXPECT_EQ(sound.Warning(), "") << c.name;
    }
}

TEST(Settings, StoreThatCannotBeOpened) {
    TempDir dir;
    // A folder where the file should be: it exists but can never be read.
    std::filesystem::create_directories(dir / "settings.ini");
    // A directory at the store's path can be neither read as settings nor replaced by a file.
    SettingsStore store(dir / "settings.ini");
    EXPECT_EQ(store.ReadLanguageId(), 0); // the user's language, not a fixed one
    EXPECT_NE(store.Warning().find((dir / "settings.ini").string()), std::string::npos) << store.Warning();
    // When the store cannot be read, the caller's default (1033) is used rather than the 0 that
    // reads return.
    EXPECT_EQ(ResolveLanguageId(store, 1033), 1033);
    EXPECT_EQ(store.ReadSetting(u"exit_mode"), 0);
    store.WriteSetting(u"exit_mode", u"2");
    // The failed write leaves the directory in place; no file replaces it.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "settings.ini"));

    // A store that is missing and cannot be created.
    SettingsStore uncreatable(dir / "settings.ini" / "x" / "settings.ini");
    // Without write permission nothing can be made under the directory; root ignores permission
    // bits, hence the geteuid guard.
    std::filesystem::permissions(dir / "settings.ini", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (::geteuid() != 0) {
        EXPECT_EQ(uncreatable.ReadLanguageId(), 0);
        EXPECT_FALSE(uncreatable.Warning().empty());
    }

    // A missing store is not created by a write.
    SettingsStore missing(dir / "elsewhere" / "settings.ini");
    missing.WriteSetting(u"exit_mode", u"2");
    // Unlike the first test, where a read created the missing folders.
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
}

TEST(Settings, WriteFollowsASymlinkedStore) {
    TempDir dir;
    ASSERT_TRUE(WriteFileAtomically(dir / "real.ini", "[settings]\n"));
    std::filesystem::create_symlink(dir / "real.ini", dir / "settings.ini");
    SettingsStore store(dir / "settings.ini");
    store.WriteSetting(u"exit_mode", u"2");
    // The link survives, and its target receives the new content.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "settings.ini"));
    EXPECT_EQ(Contents(dir / "real.ini"), "[settings]\nexit_mode=2\n");
}

// With no store, a non-English default (1034) is written at once, while 1033 is used but not
// stored; a stored LCID wins over the default.
TEST(Startup, LanguageAtFirstStart) {
    struct Case {
        const char* name;
        const char* stored; // nullptr: no store yet
        int userDefault;
        int expected;
        const char* afterwards; // LCID value in the store afterwards, "" for none
    } cases[] = {
        {"spanish user: stored at once", nullptr, 1034, 1034, "1034"},
        {"english user: used, not stored", nullptr, 1033, 1033, ""},
        {"stored language wins", "[settings]\nLCID=1033\n", 1034, 1033, "1033"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        if (c.stored) {
            ASSERT_TRUE(WriteFileAtomically(dir / "settings.ini", c.stored));
        }
        SettingsStore store(dir / "settings.ini");
        EXPECT_EQ(ResolveLanguageId(store, c.userDefault), c.expected) << c.name;
        // Read after resolving, so it shows what ResolveLanguageId itself wrote.
        std::string contents = Contents(dir / "settings.ini");
        if (*c.afterwards) {
            EXPECT_NE(contents.find(std::string("LCID=") + c.afterwards), std::string::npos) << c.name;
        } else {
            // "None" means no LCID key at all, not an empty value.
            EXPECT_EQ(contents.find("LCID"), std::string::npos) << c.name;
        }
    }
}

TEST(Folders, EnsureFolderCreatesEveryLevel) {
    TempDir dir;
    // Every missing level is made; an existing folder also gives true, and a regular file in the
    // path gives false.
    EXPECT_TRUE(EnsureFolder(dir / "a" / "b" / "c"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a" / "b" / "c"));
    EXPECT_TRUE(EnsureFolder(dir / "a"));
    ASSERT_TRUE(WriteFileAtomically(dir / "file", "x"));
    EXPECT_FALSE(EnsureFolder(dir / "file" / "sub"));
}

// An absolute XDG_DATA_HOME is used, a relative XDG_CONFIG_HOME falls back to HOME/.config, and a
// missing XDG_RUNTIME_DIR falls back to the data folder. The "/" in the name becomes "_", and the
// data folder gets " Files" appended. These setenv calls change the whole process's environment.
TEST(Folders, XdgLocationsAndProductName) {
    ::setenv("XDG_DATA_HOME", "/tmp/d", 1);
    ::setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
    ::setenv("HOME", "/home/u", 1);
    ::unsetenv("XDG_RUNTIME_DIR");
    Folders f = ResolveFolders(u"Key/Pad");
    EXPECT_EQ(f.data, std::filesystem::path("/tmp/d/Key_Pad Files"));
    EXPECT_EQ(f.config, std::filesystem::path("/home/u/.config/Key_Pad"));
    EXPECT_EQ(f.runtime, f.data);
    // A name that is only ".." yields "Vantrel" as the file name.
    EXPECT_EQ(FileNameOf(u".."), "Vantrel");
}

} // namespace
} // namespace vantrel
