#include "app/device/sim_keyboard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vantrel {
namespace {

// A keyboard streaming for hours keeps a bounded history of reports and level frames, while the
// decoded state still counts everything it was sent and the latest reports stay readable.
TEST(SimKeyboard, StreamingKeepsABoundedHistory) {
    const size_t sent = 5 * SimKeyboard::kKeptReports + 17;
    SimKeyboard a(KeyboardFamily::kA);
    std::vector<uint8_t> chunk(65, 0);
    chunk[1] = 0xF1;
    chunk[2] = 60;
    for (size_t i = 0; i < sent; ++i) {
        const size_t offset = (i % 6) * 60; // six chunks make a frame of 330 bytes
        chunk[3] = static_cast<uint8_t>(offset & 0xFF);
        chunk[4] = static_cast<uint8_t>(offset >> 8);
        chunk[5] = static_cast<uint8_t>(i);
        ASSERT_TRUE(a.Output(0, 3, chunk.data(), chunk.size()));
    }
    EXPECT_EQ(a.A().liveFrames, static_cast<int>(sent / 6));
    EXPECT_EQ(a.ReportCount(), sent);
    EXPECT_GE(a.Reports().size(), SimKeyboard::kKeptReports);
    EXPECT_LT(a.Reports().size(), 2 * SimKeyboard::kKeptReports);
    EXPECT_EQ(a.Reports().back().bytes[5], static_cast<uint8_t>(sent - 1));
    a.ClearReports();
    EXPECT_EQ(a.ReportCount(), 0u);

    SimKeyboard b(KeyboardFamily::kB);
    for (size_t i = 0; i < sent; ++i) {
        const uint8_t level[8] = {0x08, 0x23, 0x45, 0x67, 0x89, static_cast<uint8_t>(i), 2, 3};
        ASSERT_TRUE(b.FeatureOut(0, level, sizeof level));
    }
    EXPECT_LT(b.B().levelFrames.size(), 2 * SimKeyboard::kKeptReports);
    EXPECT_EQ(b.B().levelFrames.back()[0], static_cast<uint8_t>(sent - 1));
}

} // namespace
} // namespace vantrel
