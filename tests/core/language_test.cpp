#include "app/core/files.h"
#include "app/core/ini_file.h"
#include "app/core/language.h"
#include "app/core/text_encoding.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace vantrel {
namespace {

using testing::TempDir;

class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WriteFileAtomically(dir_ / "1033.lan", "[KB.DIALOG]\n60=Keyboard connected\n61=No keyboard\n"));
        ASSERT_TRUE(WriteFileAtomically(
            dir_ / "1034.lan", "[KB.DIALOG]\n60=Teclado conectado\n70=" + std::string(300, 'x') + "\n71=" +
                                   std::string(258, 'y') + "\xF0\x9F\x98\x80\n"));
    }
    TempDir dir_;
};

TEST_F(LanguageTest, LooksUpBySectionAndNumber) {
    LanguageTexts texts(dir_.path(), 1034);
    EXPECT_EQ(texts.GetLanguageText(60), u"Teclado conectado");
    EXPECT_EQ(texts.GetLanguageText(61), u"No keyboard"); // missing key: the English text
    EXPECT_EQ(texts.GetLanguageText(62), u"");            // in neither file
    EXPECT_EQ(texts.GetLanguageText(u"OTHER", 60), u"");
    EXPECT_EQ(texts.GetLanguageText(70), std::u16string(259, u'x'));
    EXPECT_EQ(texts.GetLanguageText(71), std::u16string(258, u'y')); // never half a surrogate pair
}

TEST_F(LanguageTest, ChangeShowsAtOnceAndUnknownLanguagesReadEnglish) {
    LanguageTexts texts(dir_.path(), 1034);
    texts.SetLanguageId(1033);
    EXPECT_EQ(texts.GetLanguageText(60), u"Keyboard connected");
    texts.SetLanguageId(1041); // no Japanese file
    EXPECT_EQ(texts.GetLanguageText(61), u"No keyboard");
    ASSERT_TRUE(WriteFileAtomically(dir_ / "1033.lan", "[KB.DIALOG]\n60=Edited\n"));
    EXPECT_EQ(texts.GetLanguageText(60), u"Edited"); // read anew on every call
}

// A damaged file gives no text of its own, since a value cut in half reads like a whole one:
// every text comes from English, and the file is named once, however many texts are read.
TEST_F(LanguageTest, DamagedFileFallsBackToEnglishAndIsReportedOnce) {
    const struct Case {
        const char* name;
        std::string contents;
        const char* cause;
    } cases[] = {
        {"truncated", "[KB.DIALOG]\n60=Teclado conec", "middle of a line"},
        {"garbled", "[KB.DIALOG]\n60=Teclado \xC3\x28 conectado\n", "not UTF-8"},
        {"garbage lines", "[KB.DIALOG]\n60=Teclado conectado\n\x7F\x7Fzz\n", "line 3"},
        {"empty", "", "empty"},
        {"no section", "60=Teclado conectado\n", "no [KB.DIALOG]"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFileAtomically(dir_ / "1034.lan", c.contents));
        LanguageTexts texts(dir_.path(), 1034);
        std::vector<std::string> reports;
        texts.SetDamageReport([&](const std::string& message) { reports.push_back(message); });
        EXPECT_EQ(texts.GetLanguageText(60), u"Keyboard connected") << c.name;
        EXPECT_EQ(texts.GetLanguageText(61), u"No keyboard") << c.name;
        EXPECT_EQ(texts.GetLanguageText(60), u"Keyboard connected") << c.name;
        ASSERT_EQ(reports.size(), 1u) << c.name;
        EXPECT_NE(reports[0].find("1034.lan"), std::string::npos) << reports[0];
        EXPECT_NE(reports[0].find(c.cause), std::string::npos) << reports[0];
    }
    // A sound file that lacks a text is not damaged: that text alone comes from English.
    ASSERT_TRUE(WriteFileAtomically(dir_ / "1034.lan", "[KB.DIALOG]\n60=Teclado conectado\n"));
    LanguageTexts texts(dir_.path(), 1034);
    int reports = 0;
    texts.SetDamageReport([&](const std::string&) { ++reports; });
    EXPECT_EQ(texts.GetLanguageText(60), u"Teclado conectado");
    EXPECT_EQ(texts.GetLanguageText(61), u"No keyboard");
    EXPECT_EQ(reports, 0);
}

TEST_F(LanguageTest, UnreadableFilesGiveEmptyTexts) {
    TempDir empty;
    EXPECT_EQ(LanguageTexts(empty.path(), 1034).GetLanguageText(60), u"");
    ASSERT_TRUE(WriteFileAtomically(empty / "1033.lan", "no sections at all\n60=x\n" + std::string(100000, 'z')));
    EXPECT_EQ(LanguageTexts(empty.path(), 1033).GetLanguageText(60), u"");
}

// The installed translations: every text the English file has, the Spanish one has too, and no
// text of either is longer than a lookup returns (it would be cut on screen).
TEST(Language, InstalledFilesHaveEveryNumberWhole) {
    const std::filesystem::path folder = std::filesystem::path(VANTREL_SOURCE_DIR) / "data" / "language";
    std::string english;
    ASSERT_TRUE(ReadFileBytes(folder / "1033.lan", &english).ok());
    LanguageTexts texts(folder, 1033), spanish(folder, 1034);
    // Both files are whole: none is judged damaged (which would hide it behind English).
    for (LanguageTexts* t : {&texts, &spanish}) t->SetDamageReport([](const std::string& m) { ADD_FAILURE() << m; });
    std::string spanishText;
    ASSERT_TRUE(ReadFileBytes(folder / "1034.lan", &spanishText).ok());
    const IniFile spanishFile = IniFile::Parse(spanishText);
    std::istringstream lines(english);
    std::string line;
    bool dialog = false;
    int numbers = 0;
    const std::regex entry(R"(^(\d+)=(.*)$)");
    for (std::smatch m; std::getline(lines, line);) {
        if (!line.empty() && line[0] == '[') dialog = line == "[KB.DIALOG]";
        if (!dialog || !std::regex_match(line, m, entry)) continue;
        const int n = std::stoi(m[1]);
        ++numbers;
        // Asked of the file itself: a lookup would give the English text.
        EXPECT_TRUE(spanishFile.Get(kDialogSection, Utf8ToWide(m[1].str()))) << "1034.lan lacks text " << n;
        EXPECT_LT(texts.GetLanguageText(n).size(), 259u) << "text " << n << " is cut";
        EXPECT_LT(spanish.GetLanguageText(n).size(), 259u) << "Spanish text " << n << " is cut";
    }
    EXPECT_GT(numbers, 100);
}

TEST(Language, LocaleToLanguageId) {
    struct Case {
        const char* locale;
        int id;
    } cases[] = {{"es_ES.UTF-8", 1034}, {"es", 1034},     {"es_MX.UTF-8", 2058}, {"en_US.UTF-8", 1033},
                 {"en_GB", 2057},       {"C", 1033},      {"POSIX", 1033},       {"zh_CN.UTF-8", 2052},
                 {"zh_TW.Big5", 1028},  {"de_DE@euro", 1031}, {"", 1033},        {"xx_YY", 1033}};
    for (const Case& c : cases) EXPECT_EQ(LanguageIdForLocale(c.locale), c.id) << c.locale;
}

TEST(Language, UserDefaultReadsTheFirstSetVariable) {
    ::setenv("LC_ALL", "", 1);
    ::setenv("LC_MESSAGES", "es_ES.UTF-8", 1);
    ::setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(UserDefaultLanguageId(), 1034);
    ::unsetenv("LC_MESSAGES");
    EXPECT_EQ(UserDefaultLanguageId(), 1031);
}

} // namespace
} // namespace vantrel
