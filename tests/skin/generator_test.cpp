// The skin generator on its own inputs: the picture table, keyboard pictures drawn from layouts a
// user writes, and the refusal to draw a picture whose icon source is missing.
#include "app/core/files.h"
#include "pelta/core/surface.h"
#include "skin/generate.h"
#include "skin/keyboard_picture.h"
#include "skin/picture_table.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace vantrel::skin {
namespace {

using testing::TempDir;

// Reads one 32-bit pixel. The surface is flushed first so that pending drawing reaches memory,
// then the code steps y rows by the stride (which can be wider than width × 4 bytes) and indexes x
// within that row. The tests read the value as cairo's ARGB32, whose top byte is alpha, hence the
// `>> 24` checks.
uint32_t Pixel(cairo_surface_t* s, int x, int y) {
    cairo_surface_flush(s);
    const unsigned char* row = cairo_image_surface_get_data(s) + static_cast<size_t>(y) * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const uint32_t*>(row)[x];
}

// On failure cairo returns an error surface rather than null, so the status check is what turns a
// missing or unreadable PNG into a null result that ASSERT_TRUE can catch.
Pelta::SurfacePtr LoadPng(const std::filesystem::path& file) {
    Pelta::SurfacePtr s(cairo_image_surface_create_from_png(file.c_str()));
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    return s;
}

// Each test gets a fresh temporary directory. Inputs go under data/ (configuration and layouts)
// and generated pictures under skin/, and the members below collect what one generator run
// reports.
class SkinGeneratorTest : public ::testing::Test {
protected:
    // Missing parent directories are created first, so nested names such as "data/layouts/x90.xml"
    // work in an empty directory. An ASSERT inside this void helper only returns from the helper,
    // not from the calling test.
    void Write(const std::string& name, const std::string& text) {
        std::filesystem::create_directories((dir_.path() / name).parent_path());
        ASSERT_TRUE(WriteFileAtomically(dir_.path() / name, text));
    }
    // A configuration with one model, "x90", whose layout holds the given key elements.
    void WriteModel(const std::string& keys, const std::string& size = R"(width="300" height="120")") {
        // The configuration lists one keyboard whose device_info is x90, the same stem as the
        // layout file written next. The warnings the tests expect cite that file as "x90.xml".
        Write("data/config.xml", R"(<?xml version="1.0"?>
<config><device.info>
<keyboard name="Home-made X90" device_type="150" device_info="x90"><mode value="0" vid="0x1" pid="0x2"/></keyboard>
</device.info></config>
)");
        // The size attributes are spliced into the Keyboard element, so a caller can pass a zero
        // width or an empty string to drop them. By default the canvas is 300 × 120 with fixed row
        // and column counts.
        Write("data/layouts/x90.xml", R"(<?xml version="1.0"?>
<device.info><menu macro="1" light_mode="1"/>
<Keyboard xpos="10" ypos="10" )" + size + R"( image="x90.png" row_count="2" col_count="3"><KeyItems>
)" + keys + R"(</KeyItems></Keyboard></device.info>
)");
    }
    // The outputs are cleared first because tests that loop over cases call this repeatedly on the
    // same fixture. Keyboard pictures land under skin/keyboard/.
    bool Generate() {
        written_.clear();
        warnings_.clear();
        return WriteKeyboardPictures(dir_.path() / "data", dir_.path() / "skin", true, &written_, &warnings_, &error_);
    }
    TempDir dir_;
    std::vector<KeyboardPicture> written_;
    std::vector<std::string> warnings_;
    std::string error_;
};

TEST_F(SkinGeneratorTest, ModelAddedByWritingXmlGetsItsPicture) {
    WriteModel(R"(<key code="0x04" name="A" rect="10#10#40#40"/>
<key code="0x05" name="B" rect="60#10#40#40"/>
<key code="0x2C" name="Space" rect="10#60#200#40"/>
)");
    ASSERT_TRUE(Generate()) << error_;
    EXPECT_TRUE(warnings_.empty()) << warnings_.front();
    ASSERT_EQ(written_.size(), 1u);
    EXPECT_EQ(written_[0].file, dir_.path() / "skin/keyboard/x90.png");
    Pelta::SurfacePtr picture = LoadPng(written_[0].file);
    ASSERT_TRUE(picture);
    EXPECT_EQ(cairo_image_surface_get_width(picture.get()), 300);
    EXPECT_EQ(cairo_image_surface_get_height(picture.get()), 120);
    // Caps at the keys (read beside their centred legends), the case between them, nothing
    // beyond the case.
    const uint32_t capA = Pixel(picture.get(), 17, 20), between = Pixel(picture.get(), 55, 30);
    // (17,20) lies inside key A, which spans 10..50 on both axes, and is only 7 px in from A's
    // left edge, clear of the centred legend. (55,30) lies in the 10 px gap between A (ending at
    // 50) and B (starting at 60). Both points must be opaque yet differ in colour.
    EXPECT_EQ(capA >> 24, 0xFFu);
    EXPECT_EQ(between >> 24, 0xFFu);
    EXPECT_NE(capA, between);
    // (67,20) is the same offset into B as (17,20) is into A, so equal values show that both caps
    // share one colour.
    EXPECT_EQ(Pixel(picture.get(), 67, 20), capA);  // B is the same cap
    // Each key carries its name: the middle of a cap is not all cap colour.
    for (const auto& [left, name] : {std::pair{10, "A"}, std::pair{60, "B"}}) {
        // For each key, a 12 × 16 block around the centre is compared with the cap colour sampled
        // 7 px in from the key's left edge on the same row. For A that is x 24..35 and y 22..37
        // against x 17. More than 8 differing pixels counts as a drawn legend.
        int legend = 0;
        for (int y = 22; y < 38; ++y)
            for (int x = left + 14; x < left + 26; ++x) legend += Pixel(picture.get(), x, y) != Pixel(picture.get(), left + 7, y);
        EXPECT_GT(legend, 8) << "no legend drawn on key " << name;
    }
    // (290,110) lies to the right of and below every key on the 300 × 120 canvas. Alpha 0 there
    // means that spot is left transparent.
    EXPECT_EQ(Pixel(picture.get(), 290, 110) >> 24, 0u);
    Pelta::SurfacePtr twice = LoadPng(dir_.path() / "skin/keyboard/x90@2x.png");
    ASSERT_TRUE(twice);
    EXPECT_EQ(cairo_image_surface_get_width(twice.get()), 600);
    EXPECT_EQ(cairo_image_surface_get_height(twice.get()), 240);
}

// Each case adds one faulty Esc key beside a good key A, with rect read as x#y#w#h. A height of 0
// gives zero size. 280#90#40#40 reaches x 320 and y 130, past the 300 × 120 picture. 30#30#40#40
// overlaps A's square at 10..50. Exactly one warning is expected, prefixed with the layout file
// name, and the picture must still be written.
TEST_F(SkinGeneratorTest, BadKeysAreReportedByFileAndKeyAndTheRestIsDrawn) {
    struct Case {
        const char* key;
        const char* warning;
    };
    const Case cases[] = {
        {R"(<key code="0x29" name="Esc" rect="20#70#40#0"/>)", "key \"Esc\" (0x29) has zero size"},
        {R"(<key code="0x29" name="Esc" rect="280#90#40#40"/>)", "key \"Esc\" (0x29) lies outside the 300 x 120 picture"},
        {R"(<key code="0x29" name="Esc" rect="30#30#40#40"/>)", "key \"Esc\" (0x29) overlaps key \"A\" (0x04)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // WriteModel rewrites both input files on every iteration, so each case starts from the
        // same configuration with only the Esc line changed.
        WriteModel(std::string(R"(<key code="0x04" name="A" rect="10#10#40#40"/>)") + "\n" + c.key + "\n");
        ASSERT_TRUE(Generate()) << error_;
        ASSERT_EQ(warnings_.size(), 1u);
        EXPECT_NE(warnings_[0].find("x90.xml: "), std::string::npos) << warnings_[0];
        EXPECT_NE(warnings_[0].find(c.warning), std::string::npos) << warnings_[0];
        ASSERT_EQ(written_.size(), 1u);
        Pelta::SurfacePtr picture = LoadPng(written_[0].file);
        ASSERT_TRUE(picture);
        // (20,20) is inside A's 10..50 square.
        EXPECT_EQ(Pixel(picture.get(), 20, 20) >> 24, 0xFFu); // key A is drawn
    }
}

// These are two ways a model ends up with no usable layout: a zero width, or a layout file that is
// deleted after writing. Either must produce a warning naming x90.xml and the keyboard, while the
// run as a whole still succeeds and no picture is written.
TEST_F(SkinGeneratorTest, ModelWithoutUsableLayoutIsAWarningNotAnEmptyPicture) {
    const std::pair<const char*, const char*> cases[] = {
        {R"(width="0" height="120")", "gives no picture name or size"},
        {nullptr, "cannot be read or has no Keyboard element"}, // no description file at all
    };
    for (const auto& [size, message] : cases) {
        SCOPED_TRACE(message);
        // A null size passes an empty string, which drops width and height entirely; the file is
        // then removed anyway for that case.
        WriteModel(R"(<key code="0x04" name="A" rect="10#10#40#40"/>)", size ? size : "");
        if (!size) std::filesystem::remove(dir_.path() / "data/layouts/x90.xml");
        ASSERT_TRUE(Generate()) << error_;
        EXPECT_TRUE(written_.empty());
        ASSERT_EQ(warnings_.size(), 1u);
        EXPECT_NE(warnings_[0].find("x90.xml: no keyboard picture drawn for \"Home-made X90\""), std::string::npos)
            << warnings_[0];
        EXPECT_NE(warnings_[0].find(message), std::string::npos) << warnings_[0];
        EXPECT_FALSE(std::filesystem::exists(dir_.path() / "skin/keyboard/x90.png"));
    }
}

// Nothing has been written, so data/config.xml is absent. Unlike an unusable layout, which is only
// a warning, this makes the whole run fail and the error must name the file.
TEST_F(SkinGeneratorTest, MissingConfigurationFails) {
    EXPECT_FALSE(Generate());
    EXPECT_NE(error_.find("config.xml"), std::string::npos) << error_;
}

// A table line has seven columns: name, frames, width, height, kind, icon and description. The
// icon "add" is looked for as icons/add.svg. With vantrel.svg copied in, add.svg is the one source
// the error must name, together with the picture that needs it.
TEST_F(SkinGeneratorTest, MissingIconSourceFailsNamingIt) {
    WriteModel(R"(<key code="0x04" name="A" rect="10#10#40#40"/>)");
    Write("pictures.txt", "imgbtn_add.png | 4 | 30 | 30 | icon_button | add | new profile\n");
    std::filesystem::create_directories(dir_.path() / "icons");
    std::filesystem::copy_file(std::filesystem::path(VANTREL_SOURCE_DIR) / "skin/icons/vantrel.svg",
                               dir_.path() / "icons/vantrel.svg");
    GenerateRequest request{dir_.path() / "pictures.txt", dir_.path() / "icons", dir_.path() / "data",
                            dir_.path() / "skin", {}};
    GenerateReport report;
    EXPECT_FALSE(GenerateSkin(request, &report, &error_));
    EXPECT_NE(error_.find("missing icon source " + (dir_.path() / "icons/add.svg").string()), std::string::npos) << error_;
    EXPECT_NE(error_.find("needed by imgbtn_add.png"), std::string::npos) << error_;
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "skin/imgbtn_add.png"));

    // With the source in place the same request draws the strip.
    std::filesystem::copy_file(std::filesystem::path(VANTREL_SOURCE_DIR) / "skin/icons/add.svg",
                               dir_.path() / "icons/add.svg");
    ASSERT_TRUE(GenerateSkin(request, &report, &error_)) << error_;
    Pelta::SurfacePtr strip = LoadPng(dir_.path() / "skin/imgbtn_add.png");
    ASSERT_TRUE(strip);
    // Four frames 30 px wide make a strip 120 px wide.
    EXPECT_EQ(cairo_image_surface_get_width(strip.get()), 120);
}

// Swapping the table's only entry from old/a.png to b.png must remove the stale picture and its
// now-empty old directory. The keyboard picture, which does not come from the table, stays.
TEST_F(SkinGeneratorTest, RegeneratingLeavesNoPictureTheTableNoLongerLists) {
    WriteModel(R"(<key code="0x04" name="A" rect="10#10#40#40"/>)");
    std::filesystem::create_directories(dir_.path() / "icons");
    std::filesystem::copy_file(std::filesystem::path(VANTREL_SOURCE_DIR) / "skin/icons/vantrel.svg",
                               dir_.path() / "icons/vantrel.svg");
    GenerateRequest request{dir_.path() / "pictures.txt", dir_.path() / "icons", dir_.path() / "data",
                            dir_.path() / "skin", {}};
    GenerateReport report;
    Write("pictures.txt", "old/a.png | 4 | 30 | 30 | push | - | a button\n");
    ASSERT_TRUE(GenerateSkin(request, &report, &error_)) << error_;
    EXPECT_TRUE(std::filesystem::exists(dir_.path() / "skin/old/a.png"));
    EXPECT_EQ(report.pictures, 4); // a.png, a@2x.png and the keyboard picture at both sizes

    Write("pictures.txt", "b.png | 4 | 30 | 30 | push | - | a button\n");
    ASSERT_TRUE(GenerateSkin(request, &report, &error_)) << error_;
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "skin/old"));
    EXPECT_TRUE(std::filesystem::exists(dir_.path() / "skin/b.png"));
    EXPECT_TRUE(std::filesystem::exists(dir_.path() / "skin/keyboard/x90.png"));
}

TEST_F(SkinGeneratorTest, MalformedTableLinesAreRefusedWithTheirLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"a.png | 4 | 30 | 30 | push | -\n", "pictures.txt:2: expected 7 columns"},
        {"a.png | 0 | 30 | 30 | push | - | x\n", "pictures.txt:2: frames, width and height"},
        {"a.png | 4 | 3x | 30 | push | - | x\n", "pictures.txt:2: frames, width and height"},
        {"../a.png | 4 | 30 | 30 | push | - | x\n", "pictures.txt:2: needs a relative file name"},
        {"b.png | 1 | 3 | 3 | push | - | x\n", "pictures.txt:3: b.png is listed twice"},
    };
    for (const auto& [line, message] : cases) {
        SCOPED_TRACE(line);
        Write("pictures.txt", std::string("# comment\n") + line + "b.png | 1 | 3 | 3 | push | - | x\n");
        std::vector<PictureEntry> entries;
        std::string error;
        EXPECT_FALSE(ReadPictureTable(dir_.path() / "pictures.txt", &entries, &error));
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
}

} // namespace
} // namespace vantrel::skin
