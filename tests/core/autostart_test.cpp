/*
 * Tests the autostart entry, the language list and the --minimized option against real files in a
 * temporary folder. The autostart tests read the written entry back through IniFile and run
 * desktop-file-validate with std::system, so that tool must be on the path. The language tests
 * write numbered .lan files next to stray ones to show which files are listed and in what order.
 */
#include "app/core/autostart.h"
#include "app/core/files.h"
#include "app/core/ini_file.h"
#include "app/core/language_list.h"
#include "app/core/options.h"
#include "app/core/text_encoding.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vantrel {
namespace {

using testing::TempDir;

// Gives the Exec value of the [Desktop Entry] group, or empty when it is absent. A read failure is
// recorded but does not stop the test.
std::u16string ExecOf(const std::filesystem::path& entry) {
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(entry, &bytes)) << entry;
    return IniFile::Parse(bytes).Get(u"Desktop Entry", u"Exec").value_or(u"");
}

TEST(Autostart, EnableWritesAValidEntryThatStartsTheInstalledProgramMinimised) {
    TempDir dir;
    // The running file may be called anything; the entry names the installed program.
    Autostart autostart(dir / "autostart", u"Vantrel", "/opt/vantrel/bin");
    EXPECT_FALSE(autostart.IsEnabled());
    ASSERT_TRUE(autostart.Enable().ok());
    EXPECT_EQ(autostart.EntryFile(), dir / "autostart" / "Vantrel.desktop");
    EXPECT_TRUE(autostart.IsEnabled());
    // The command is the program folder with "/vantrel" appended, then --minimized.
    EXPECT_EQ(ExecOf(autostart.EntryFile()), u"/opt/vantrel/bin/vantrel --minimized");
    const std::string validate = "desktop-file-validate '" + autostart.EntryFile().string() + "'";
    // std::system returns 0 only when the validator exits with status 0.
    EXPECT_EQ(std::system(validate.c_str()), 0) << validate;

    ASSERT_TRUE(autostart.Disable().ok());
    EXPECT_FALSE(std::filesystem::exists(autostart.EntryFile()));
    EXPECT_FALSE(autostart.IsEnabled());
    EXPECT_TRUE(autostart.Disable().ok()) << "an entry that is already gone";
}

TEST(Autostart, AProgramFolderWithSpacesAndQuotesStaysOneArgumentAndValid) {
    TempDir dir;
    Autostart autostart(dir / "autostart", u"Vantrel", "/home/ann/My \"Apps\" $HOME 100%");
    ASSERT_TRUE(autostart.Enable().ok());
    // Spaces force quotes around the whole path. Each quote and the dollar sign gets a backslash,
    // the file's own string escaping doubles that backslash, and '%' is written as '%%'.
    EXPECT_EQ(ExecOf(autostart.EntryFile()),
              u"\"/home/ann/My \\\\\"Apps\\\\\" \\\\$HOME 100%%/vantrel\" --minimized");
    const std::string validate = "desktop-file-validate '" + autostart.EntryFile().string() + "' >/dev/null";
    EXPECT_EQ(std::system(validate.c_str()), 0);
}

TEST(Autostart, QuotingOfExecArguments) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"/usr/bin/vantrel", "/usr/bin/vantrel"},
        {"/a b/vantrel", "\"/a b/vantrel\""},
        {"/a\\b", "\"/a\\\\\\\\b\""},
        {"/a`b", "\"/a\\\\`b\""},
        {"/50%", "\"/50%%\""},
        {"", "\"\""},
    };
    // Per the cases, a plain path stays bare. A space, backslash, backtick or percent sign makes
    // the argument quoted. One backslash becomes four, a backtick gets two, and even the empty
    // string becomes a quoted pair.
    for (const auto& c : cases) EXPECT_EQ(QuoteExecArgument(c.in), c.out) << c.in;
}

TEST(Autostart, AnEntryTheDesktopWasToldToSkipIsNotEnabled) {
    TempDir dir;
    Autostart autostart(dir.path(), u"Vantrel", "/usr/bin");
    // An entry marked Hidden=true counts as off; Enable then replaces it, so it counts as on
    // again.
    ASSERT_TRUE(WriteFileAtomically(autostart.EntryFile(), "[Desktop Entry]\nType=Application\nExec=vantrel\nHidden=true\n"));
    EXPECT_FALSE(autostart.IsEnabled());
    ASSERT_TRUE(autostart.Enable().ok());
    EXPECT_TRUE(autostart.IsEnabled());
}

TEST(Autostart, AFolderThatCannotBeMadeIsReportedByName) {
    TempDir dir;
    // A plain file where the folder should be makes creating the folder fail, and the message must
    // include that path.
    ASSERT_TRUE(WriteFileAtomically(dir / "autostart", "a file where the folder should be"));
    Autostart autostart(dir / "autostart", u"Vantrel", "/usr/bin");
    const Status status = autostart.Enable();
    EXPECT_FALSE(status.ok());
    EXPECT_NE(status.message().find((dir / "autostart").string()), std::string::npos) << status.message();
    EXPECT_FALSE(autostart.IsEnabled());
}

TEST(Languages, EveryFileIsOfferedByItsOwnName) {
    TempDir dir;
    ASSERT_TRUE(WriteFileAtomically(dir / "1034.lan", "[LANGUAGE]\nname=Español\n[KB.DIALOG]\n2=Minimizar\n"));
    ASSERT_TRUE(WriteFileAtomically(dir / "1033.lan", "[LANGUAGE]\nname=English\n"));
    ASSERT_TRUE(WriteFileAtomically(dir / "1031.lan", "[KB.DIALOG]\n2=Minimieren\n")); // no name: its id
    ASSERT_TRUE(WriteFileAtomically(dir / "readme.txt", "not a language"));
    ASSERT_TRUE(WriteFileAtomically(dir / "draft.lan", "[LANGUAGE]\nname=Draft\n")); // no id
    const auto list = ListLanguages(dir.path());
    // Only files named by a number and ending in .lan are listed, sorted by id whatever order they
    // were written in. A file with no [LANGUAGE] name is shown by its id.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].id, 1031);
    EXPECT_EQ(list[0].name, u"1031");
    EXPECT_EQ(list[1].id, 1033);
    EXPECT_EQ(list[1].name, u"English");
    EXPECT_EQ(list[2].id, 1034);
    EXPECT_EQ(list[2].name, u"Español");
    EXPECT_TRUE(ListLanguages(dir / "missing").empty());
}

TEST(Languages, TheInstalledFilesAllCarryTheirName) {
    const auto list = ListLanguages(std::filesystem::path(VANTREL_SOURCE_DIR) / "data" / "language");
    ASSERT_GE(list.size(), 2u);
    // A name equal to the id text means the file carries no name of its own.
    for (const auto& language : list) EXPECT_NE(language.name, Utf8ToWide(std::to_string(language.id)));
}

TEST(Options, MinimizedStartsInTheTray) {
    std::string error;
    // --simulate is accepted next to --minimized; with no arguments, minimized stays false.
    auto options = ParseOptions({"--minimized", "--simulate"}, &error);
    ASSERT_TRUE(options) << error;
    EXPECT_TRUE(options->minimized);
    EXPECT_FALSE(ParseOptions({}, &error)->minimized);
}

} // namespace
} // namespace vantrel
