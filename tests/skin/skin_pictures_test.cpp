// The skin as the build leaves it beside the program, read the way the controls read it: through
// Pelta's image cache from skins/theme1.
#include "app/core/text_encoding.h"
#include "pelta/core/image_cache.h"
#include "pelta/core/manager.h"
#include "skin/keyboard_picture.h"
#include "skin/picture_table.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vantrel::skin {
namespace {

// This is the folder the build leaves the program in. The resource folder is set to it, so the
// skin folder resolves beneath it the way it does for the controls.
const std::filesystem::path kProgramDir = VANTREL_PROGRAM_DIR;

class SkinPicturesTest : public ::testing::Test {
protected:
    // The table is the same one the generator worked from, so every entry checked here is a
    // picture the build had to produce.
    void SetUp() override {
        Pelta::Manager::SetResourceFolder(kProgramDir);
        std::string error;
        ASSERT_TRUE(ReadPictureTable(VANTREL_SKIN_TABLE, &table_, &error)) << error;
    }
    std::vector<PictureEntry> table_;
    Pelta::ImageCache cache_;
};

// True when the two frames of one strip hold different pixels.
bool FramesDiffer(cairo_surface_t* s, int frameWidth, int a, int b) {
    // Frames lie side by side in one strip, with frame a starting at byte a × frameWidth × 4 of
    // each row (4 bytes per pixel). For a 30 px frame, frame 2 starts at byte 240. The comparison
    // goes row by row and stops at the first difference.
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s), height = cairo_image_surface_get_height(s);
    for (int y = 0; y < height; ++y)
        if (std::memcmp(data + y * stride + a * frameWidth * 4, data + y * stride + b * frameWidth * 4, frameWidth * 4))
            return true;
    return false;
}

// The whole pixel buffers are compared over a's stride × height bytes, so both surfaces must share
// size and stride.
bool SurfacesDiffer(cairo_surface_t* a, cairo_surface_t* b) {
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    return std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b),
                       static_cast<size_t>(cairo_image_surface_get_stride(a)) * cairo_image_surface_get_height(a));
}

TEST_F(SkinPicturesTest, EveryPictureOfTheTableLoadsWithItsFramesAndEveryFrameDiffers) {
    for (const PictureEntry& e : table_) {
        SCOPED_TRACE(e.name);
        const Pelta::ImgResInfo* info = cache_.AddImgResInfo(Utf8ToWide(e.name), e.frames);
        ASSERT_TRUE(info) << "does not load from " << (Pelta::Manager::GetSkinFolder() / e.name);
        // The strip width must split evenly into the listed frame count.
        EXPECT_EQ(info->image->Width() % e.frames, 0);
        EXPECT_EQ(info->frameWidth, e.width);
        EXPECT_EQ(info->frameHeight, e.height);
        cairo_surface_t* strip = info->image->Frame(0);
        for (int a = 0; a < e.frames; ++a)
            for (int b = a + 1; b < e.frames; ++b) EXPECT_TRUE(FramesDiffer(strip, e.width, a, b)) << a << " vs " << b;
        if (e.name.ends_with(".gif")) {
            // An animation: several frames in time, each one a step of the movement.
            ASSERT_GT(info->image->FrameCount(), 1);
            for (int k = 1; k < info->image->FrameCount(); ++k)
                EXPECT_TRUE(SurfacesDiffer(info->image->Frame(k - 1), info->image->Frame(k))) << "frame " << k;
            continue;
        }
        // Every still picture also comes at twice the size.
        std::filesystem::path twice = Pelta::Manager::GetSkinFolder() / e.name;
        twice.replace_filename(twice.stem().string() + "@2x.png");
        std::unique_ptr<Pelta::Image> big = Pelta::Image::LoadFromFile(twice);
        ASSERT_TRUE(big) << twice;
        // The large picture doubles both the strip width (frames × frame width) and the height.
        EXPECT_EQ(big->Width(), 2 * e.frames * e.width);
        EXPECT_EQ(big->Height(), 2 * e.height);
    }
}

TEST_F(SkinPicturesTest, EveryShippedModelHasAKeyboardPictureHoldingAllItsKeys) {
    std::vector<ModelLayout> models;
    std::string error;
    ASSERT_TRUE(ReadModelLayouts(kProgramDir, &models, &error)) << error;
    ASSERT_FALSE(models.empty());
    for (const ModelLayout& model : models) {
        SCOPED_TRACE(model.name);
        const KeyLayout& layout = model.layout;
        ASSERT_TRUE(layout.present);
        ASSERT_FALSE(layout.keys.empty());
        // The name the keyboard view asks for.
        const Pelta::ImgResInfo* picture = cache_.AddImgResInfo(u"keyboard/" + layout.image, 1);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->frameWidth, layout.width);
        EXPECT_EQ(picture->frameHeight, layout.height);
        cairo_surface_t* s = picture->image->Frame(0);
        cairo_surface_flush(s);
        for (const KeyLayoutItem& key : layout.keys) {
            const Rect& r = key.rect;
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= layout.width && r.bottom <= layout.height &&
                        r.left < r.right && r.top < r.bottom)
                << WideToUtf8(key.name);
            // A cap is painted at the key's centre.
            const int x = std::clamp((r.left + r.right) / 2, 0, layout.width - 1);
            const int y = std::clamp((r.top + r.bottom) / 2, 0, layout.height - 1);
            const uint32_t px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                                  y * cairo_image_surface_get_stride(s))[x];
            EXPECT_EQ(px >> 24, 0xFFu) << WideToUtf8(key.name);
        }
    }
}

// The scan is recursive and sums only regular files, covering every picture in every subfolder of
// the skin.
TEST_F(SkinPicturesTest, AllSkinFilesTogetherStayUnderThreeMegabytes) {
    uintmax_t total = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Pelta::Manager::GetSkinFolder()))
        if (entry.is_regular_file()) total += entry.file_size();
    EXPECT_GT(total, 0u);
    EXPECT_LT(total, 3u * 1024 * 1024);
}

} // namespace
} // namespace vantrel::skin
