/*
 * Turns the key grid into live key colours for the music and screen modes and streams them. Stream
 * walks the grid row by row and keeps each non-empty cell's key code and sampled image cell. It
 * takes colours from the screen capture or the music image, reports each key to showKey and, on a
 * cable connection, hands the list to SendLiveFrame. SendLiveFrame places each colour at the key's
 * light position in a frame, sends the start report on its first call, then sends the frame in six
 * chunks.
 */
#include "app/lighting/live_colours.h"

#include "app/lighting/light_payloads.h"
#include "app/lighting/screen_light.h"
#include "app/lighting/visualizer.h"

#include <array>
#include <cstring>

namespace vantrel {
namespace {

constexpr std::chrono::milliseconds kChunkPause{1};
constexpr size_t kLightPositions = 110;

} // namespace

// Rows take the middle of equal bands and columns the left edge of equal bands: with 6 rows q is
// 10 and the rows are 7, 17 up to 57; with 20 columns the step is 12 and the columns are 0, 12 up
// to 228. A count of zero or less leaves its list empty.
GridSampling ComputeGridSampling(int rowCount, int colCount) {
    GridSampling s;
    if (rowCount > 0) {
        const int q = 62 / rowCount;
        for (int i = 0; i < rowCount; ++i) s.rows.push_back(i * q + 2 + static_cast<int>(q * 0.5));
    }
    if (colCount > 0)
        for (int j = 0; j < colCount; ++j) s.columns.push_back(j * (255 / colCount));
    return s;
}

std::vector<std::pair<int, uint32_t>> LiveColours::Stream(const KeyLayout& layout, const GridSampling& sampling,
                                                           bool screenMode, const Visualizer* visualizer,
                                                           const ScreenLight* screen, int connectionKind,
                                                           const std::function<void(int, uint32_t)>& showKey) {
    std::vector<std::pair<int, int>> cells; // image cells of the keys, in grid order
    std::vector<std::pair<int, int>> gridCells;
    std::vector<int> codes;
    // Only cells that the layout, the fixed grid and the sampling all cover are read, so a
    // sampling built for fewer rows or columns cuts the grid short.
    const int rows = std::min<int>(layout.rowCount, std::min<int>(kGridRows, static_cast<int>(sampling.rows.size())));
    const int cols = std::min<int>(layout.colCount, std::min<int>(kGridColumns, static_cast<int>(sampling.columns.size())));
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            const uint8_t code = layout.grid[static_cast<size_t>(i)][static_cast<size_t>(j)];
            if (code == kEmptyGridCell) continue;
            codes.push_back(code);
            cells.emplace_back(sampling.rows[static_cast<size_t>(i)], sampling.columns[static_cast<size_t>(j)]);
            gridCells.emplace_back(i, j);
        }
    std::vector<uint32_t> colours(codes.size(), 0);
    if (screenMode && screen) {
        // Cell takes the grid column before the row.
        for (size_t k = 0; k < codes.size(); ++k) colours[k] = screen->Cell(gridCells[k].second, gridCells[k].first);
    } else if (visualizer) {
        colours = visualizer->SampleFront(cells);
    }
    std::vector<std::pair<int, uint32_t>> keys;
    bool lit = false;
    for (size_t k = 0; k < codes.size(); ++k) {
        keys.emplace_back(codes[k], colours[k]);
        if (showKey) showKey(codes[k], colours[k]);
        // A key counts as lit from value 2 up, so 0 and 1 count as dark.
        lit = lit || colours[k] >= 2;
    }
    // Dark passes are not sent, but the first one is: otherwise the keyboard keeps the last lit
    // frame when the music stops.
    if ((lit || sentLit_) && connectionKind == 0) {
        SendLiveFrame(keys, layout.lightPosition);
        sentLit_ = lit;
    }
    return keys;
}

void LiveColours::SendLiveFrame(const std::vector<std::pair<int, uint32_t>>& keyColours,
                                const std::map<int, int>& lightPosition) {
    std::array<uint8_t, 600> frame{};
    for (const auto& [code, colour] : keyColours) {
        auto p = lightPosition.find(code);
        // Keys with no light position, or with one outside 0 to 109, are skipped; their three
        // bytes stay zero, which is dark.
        if (p == lightPosition.end() || p->second < 0 || static_cast<size_t>(p->second) >= kLightPositions) continue;
        uint8_t* at = &frame[3 * static_cast<size_t>(p->second)];
        at[0] = Red(static_cast<int>(colour));
        at[1] = Green(static_cast<int>(colour));
        at[2] = Blue(static_cast<int>(colour));
    }
    if (!started_) {
        OutputReport start{0x00, 0xF0, 0xF4, 0x01};
        link_.WriteOutput65(start.data());
        started_ = true;
    }
    for (size_t i = 0; i < 6; ++i) {
        // Each chunk carries its byte count, then its frame offset low byte first: chunk 5 starts
        // at 300, sent as 0x2C, 0x01, and its 30 bytes end the 330 that 110 positions fill.
        OutputReport chunk{0x00, 0xF1, static_cast<uint8_t>(i == 5 ? 30 : 60), static_cast<uint8_t>((60 * i) & 0xFF),
                           static_cast<uint8_t>((60 * i) >> 8)};
        std::memcpy(chunk.data() + 5, frame.data() + 60 * i, 60);
        link_.Pause(kChunkPause);
        // A failed write ends this frame; later chunks are not sent.
        if (!link_.WriteStreamOutput65(chunk.data())) return; // no streaming interface
    }
}

} // namespace vantrel
