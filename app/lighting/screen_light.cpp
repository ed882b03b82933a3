/*
 * Turns screen captures into a grid of key colours on a background thread. Run repeats
 * SampleScreen, which has the source pick the screen down to 480 × 270. It then averages that
 * picture into 18 × 6 blocks and writes them, red and blue swapped, into the column-major grid_ of
 * atomics. Cell reads single cells for the keyboard stream and marks the grid read, which Run
 * waits for before starting the next pass.
 */
#include "app/lighting/screen_light.h"

#include <algorithm>

namespace vantrel {
namespace {

// Swaps the red and blue bytes: 0x00112233 becomes 0x00332211, the 0x00BBGGRR order that Cell
// returns.
uint32_t ToBgr(uint32_t rgb) {
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

} // namespace

void ScreenLight::Start(int columns, int rows) {
    // A non-positive size is ignored entirely, so it neither changes the grid size nor starts the
    // thread.
    if (columns <= 0 || rows <= 0) return;
    columns_ = columns;
    rows_ = rows;
    // Only the first valid call starts the thread; a zero base period leaves all pacing to Run.
    if (started_) return;
    started_ = true;
    CThreadBasic::Start(std::chrono::milliseconds(0));
}

bool ScreenSource::CaptureScaled(int width, int height, std::vector<uint32_t>* pixels) {
    int screenWidth = 0, screenHeight = 0;
    std::vector<uint32_t> screen;
    if (width <= 0 || height <= 0 || !Capture(&screenWidth, &screenHeight, &screen) || screenWidth <= 0 ||
        screenHeight <= 0 || screen.size() < static_cast<size_t>(screenWidth) * static_cast<size_t>(screenHeight))
        return false;
    pixels->resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        // Nearest pick by integer division: a 1920-pixel-wide screen scaled to 480 takes screen
        // columns 0, 4, 8 and so on.
        const size_t sy = static_cast<size_t>(y) * static_cast<size_t>(screenHeight) / static_cast<size_t>(height);
        for (int x = 0; x < width; ++x) {
            const size_t sx = static_cast<size_t>(x) * static_cast<size_t>(screenWidth) / static_cast<size_t>(width);
            (*pixels)[static_cast<size_t>(y * width + x)] = screen[sy * static_cast<size_t>(screenWidth) + sx];
        }
    }
    return true;
}

bool ScreenLight::SampleScreen() {
    // The whole screen picked down to 480 × 270, then to 18 × 6 by averaging blocks.
    if (!source_ || !source_->CaptureScaled(kMediumWidth, kMediumHeight, &medium_) ||
        medium_.size() < static_cast<size_t>(kMediumWidth * kMediumHeight))
        return false;
    const std::vector<uint32_t>& medium = medium_;
    uint32_t small[kSmallWidth * kSmallHeight];
    for (int j = 0; j < kSmallWidth; ++j)
        for (int i = 0; i < kSmallHeight; ++i) {
            // Block edges come from integer division: with 480 / 18, block 1 spans x 26 to 52, so
            // blocks are 26 or 27 pixels wide, and every block is 45 rows high.
            const int x0 = j * kMediumWidth / kSmallWidth, x1 = (j + 1) * kMediumWidth / kSmallWidth;
            const int y0 = i * kMediumHeight / kSmallHeight, y1 = (i + 1) * kMediumHeight / kSmallHeight;
            uint64_t r = 0, g = 0, b = 0, n = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const uint32_t p = medium[static_cast<size_t>(y * kMediumWidth + x)];
                    r += (p >> 16) & 0xFF;
                    g += (p >> 8) & 0xFF;
                    b += p & 0xFF;
                    ++n;
                }
            // n is never zero, since every block is at least one pixel in each direction.
            small[i * kSmallWidth + j] = static_cast<uint32_t>((r / n) << 16 | (g / n) << 8 | (b / n));
        }
    // Cells beyond the small picture repeat the last colour read, starting from black.
    uint32_t last = 0;
    // Cells past the grid's fixed 32 × 8 storage are never written, whatever size Start was given.
    const int columns = std::min(columns_.load(), kGridColumns), rows = std::min(rows_.load(), kGridRows);
    for (int j = 0; j < columns; ++j)
        for (int i = 0; i < rows; ++i) {
            // With j as the outer loop, every column from 18 on keeps the bottom-right block's
            // colour, and rows 6 and 7 of a column take that column's row 5.
            if (j < kSmallWidth && i < kSmallHeight) last = ToBgr(small[i * kSmallWidth + j]);
            grid_[static_cast<size_t>(j * kGridRows + i)] = last;
        }
    return true;
}

uint32_t ScreenLight::Cell(int column, int row) const {
    if (column < 0 || column >= kGridColumns || row < 0 || row >= kGridRows) return 0;
    // Relaxed order is enough here, because the flag only paces Run's polling and guards no data.
    gridRead_.store(true, std::memory_order_relaxed);
    return grid_[static_cast<size_t>(column * kGridRows + row)];
}

void ScreenLight::Run() {
    // SleepFor(0) serves as the stop check; every false return from a sleep ends the thread.
    while (SleepFor(std::chrono::milliseconds(0))) {
        if (!active_) {
            if (!SleepFor(std::chrono::milliseconds(1000))) return;
            continue;
        }
        // A failed pass (no display) waits before trying again rather than spinning.
        const auto start = std::chrono::steady_clock::now();
        if (!SampleScreen()) {
            if (!SleepFor(std::chrono::milliseconds(1000))) return;
            continue;
        }
        // The keyboard takes about 60 frames a second and each frame reads the grid once: a pass
        // more often, or before the last one was read, would be thrown away.
        gridRead_ = false;
        // First waits out the rest of the period from the pass's start. It then polls once per
        // period until a Cell call marks the grid read or the mode goes inactive.
        if (!SleepUntil(start + kPassPeriod)) return;
        while (!gridRead_ && active_)
            if (!SleepUntil(std::chrono::steady_clock::now() + kPassPeriod)) return;
    }
}

} // namespace vantrel
