/*
 * Builds one PNG contact sheet of the skin. Each table entry and each 1x keyboard picture becomes
 * a Cell, which MakeCell loads and measures. A shelf layout pass then fixes every cell's scale,
 * size and position, and a drawing pass paints the header, the labels and the frames at those
 * positions before the surface is written out. Layout must finish before drawing because the
 * sheet's height is only known once the last row is placed. Text and TextWidth select the same
 * face, so widths measured on a throwaway 1x1 surface match what is drawn.
 */
#include "skin/contact_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pelta/core/image.h"
#include "pelta/core/surface.h"
#include "skin/draw.h"

namespace vantrel::skin {
namespace {

using namespace colour;

constexpr int kSheetWidth = 1600;
constexpr int kMargin = 24;
constexpr int kGap = 20;     // between cells
constexpr int kFrameGap = 6; // between the frames of one picture
constexpr int kLabel = 40;   // height of the two label lines

// One picture on the sheet: its two label lines, the loaded image, how it is cut into frames and,
// after layout, its scale and the box it occupies (x, y, w, h in sheet pixels).
struct Cell {
    std::string title, detail;
    std::unique_ptr<Pelta::Image> image; // null when missing
    int frames = 1;                      // frames to cut from one image, or GIF frames
    int maxWidth = 0;                    // widest the cell may be shown
    bool gif = false;
    // Layout lowers this only when the strip would be wider than maxWidth allows.
    double scale = 1;
    int frameW = 0, frameH = 0;          // of the shown picture, before scaling
    int x = 0, y = 0, w = 0, h = 0;
};

void Text(cairo_t* cr, double x, double y, const std::string& s, double size, Rgb c, bool bold) {
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    SetColour(cr, c);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, s.c_str());
}

// Returns the pen advance rather than the ink extent, so trailing spaces in a detail line count
// toward the cell width.
double TextWidth(cairo_t* cr, const std::string& s, double size, bool bold) {
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    return e.x_advance;
}

// Small pictures are shown at twice the size, from their 2x file, so that their detail can be judged.
Cell MakeCell(const std::filesystem::path& file, const std::string& title, const std::string& detail, int frames,
              int frameW, int frameH) {
    // The 2x file is tried only for non-GIF pictures whose table frame is not zero-wide and is at
    // most 40 x 40. frameW and frameH are then read back from whichever file loaded, so a 2x file
    // doubles the shown size while scale stays 1. Example: four 16 x 16 frames with a 128 x 32 @2x
    // file give frameW 32 and frameH 32.
    Cell c;
    c.title = title;
    c.detail = detail;
    c.frames = frames;
    c.frameW = frameW;
    c.frameH = frameH;
    c.gif = file.extension() == ".gif";
    std::filesystem::path twice = file;
    twice.replace_filename(file.stem().string() + "@2x" + file.extension().string());
    if (!c.gif && frameW > 0 && frameW <= 40 && frameH <= 40 && std::filesystem::exists(twice)) {
        c.image = Pelta::Image::LoadFromFile(twice);
        c.detail += "  (shown at 2x, from " + twice.filename().string() + ")";
    }
    // Falls back to the named file when there is no 2x file or it did not load. If this also
    // fails, the cell keeps the table's sizes and a null image, which drawing shows as missing.
    if (!c.image) {
        c.image = Pelta::Image::LoadFromFile(file);
        c.scale = 1;
    }
    // For a GIF the frame count comes from the file, and the table's width and height stay as
    // frameW and frameH.
    if (c.image && c.gif) {
        c.frames = c.image->FrameCount();
        c.detail = "animation of " + std::to_string(c.frames) + " frames, " + c.detail;
    }
    // max(1, frames) keeps a zero frame count from dividing by zero.
    if (c.image && !c.gif) {
        c.frameW = c.image->Width() / std::max(1, frames);
        c.frameH = c.image->Height();
    }
    return c;
}

} // namespace

bool WriteContactSheet(const std::vector<PictureEntry>& table, const std::filesystem::path& skin,
                       const std::filesystem::path& out, std::string* error) {
    // Half of the space between the margins, less one gap: (1600 - 48 - 20) / 2 = 766, so two
    // table pictures at their widest fit side by side.
    const int usableHalf = (kSheetWidth - 2 * kMargin - kGap) / 2;
    std::vector<Cell> cells;
    for (const PictureEntry& e : table) {
        const bool gif = std::filesystem::path(e.name).extension() == ".gif";
        // An animation's frame count is read from the file.
        const std::string frames = gif ? "" : e.frames == 1 ? "1 frame, " : std::to_string(e.frames) + " frames, ";
        cells.push_back(MakeCell(skin / e.name, e.name,
                                 frames + std::to_string(e.width) + " x " + std::to_string(e.height) + " - " + e.shows,
                                 e.frames, e.width, e.height));
        cells.back().maxWidth = usableHalf;
    }
    std::vector<std::filesystem::path> keyboards;
    std::error_code ec;
    // The error code makes a missing keyboard folder yield an empty list instead of throwing. Only
    // 1x files are taken, and sorting gives them a stable order.
    for (const auto& entry : std::filesystem::directory_iterator(skin / "keyboard", ec))
        if (entry.path().extension() == ".png" && entry.path().stem().string().find("@2x") == std::string::npos)
            keyboards.push_back(entry.path());
    std::sort(keyboards.begin(), keyboards.end());
    for (const auto& k : keyboards)
        cells.push_back(MakeCell(k, "keyboard/" + k.filename().string(), "drawn from the model's layout", 1, 0, 0));

    // Shelf layout: cells left to right, a new row when the next one does not fit.
    Pelta::SurfacePtr probe = Pelta::CreateArgbSurface(1, 1);
    Pelta::ContextPtr measure(cairo_create(probe.get()));
    const int usable = kSheetWidth - 2 * kMargin;
    // Rows start 56 pixels below the top margin, leaving room for the two header lines drawn at
    // kMargin + 22 and kMargin + 42.
    int x = kMargin, y = kMargin + 56, rowHeight = 0;
    for (Cell& c : cells) {
        // At most 12 GIF frames are laid out; the drawing loop uses the same cap, so the boxes and
        // the frames agree.
        const int shown = c.gif ? std::min(c.frames, 12) : c.frames;
        const double gaps = (shown - 1) * kFrameGap;
        double strip = shown * c.frameW * c.scale + gaps;
        // Backgrounds and animations are shown at half the sheet's width or less; keyboards as
        // wide as the sheet allows. The gaps between frames keep their size.
        const int widest = c.maxWidth > 0 ? c.maxWidth : usable;
        if (strip > widest && c.frameW > 0) {
            // Only the frames shrink; the gaps keep their 6 pixels. Example: 8 frames of 200
            // pixels have 42 pixels of gaps and make a 1642-pixel strip. Against 766 the scale
            // becomes (766 - 42) / 1600 = 0.4525, noted as 45%.
            c.scale = (widest - gaps) / (shown * c.frameW);
            strip = widest;
            char percent[32];
            std::snprintf(percent, sizeof percent, "  (shown at %d%%)", static_cast<int>(std::lround(c.scale * 100)));
            c.detail += percent;
        }
        const int textW = static_cast<int>(std::max(TextWidth(measure.get(), c.title, 13, true),
                                                    TextWidth(measure.get(), c.detail, 11, false)));
        // The cell is as wide as the widest of three values: its strip, its longer label line
        // capped at the usable width, or 120 pixels. The 120 also fits the missing box.
        c.w = std::max({static_cast<int>(std::ceil(strip)), std::min(textW, usable), 120});
        // max(1, frameH) still gives a picture of unknown height one pixel of room under its
        // labels.
        c.h = kLabel + static_cast<int>(std::ceil(std::max(1, c.frameH) * c.scale));
        // A cell that would pass the right margin starts a new row, placed below the tallest cell
        // of the current one.
        if (x + c.w > kSheetWidth - kMargin) {
            x = kMargin;
            y += rowHeight + kGap;
            rowHeight = 0;
        }
        c.x = x;
        c.y = y;
        x += c.w + kGap;
        rowHeight = std::max(rowHeight, c.h);
    }
    // The sheet surface can only be made here, once layout has fixed the height.
    const int height = y + rowHeight + kMargin;

    Pelta::SurfacePtr sheet = Pelta::CreateArgbSurface(kSheetWidth, height);
    if (!sheet) {
        *error = "cannot make the sheet surface";
        return false;
    }
    Pelta::ContextPtr cr(cairo_create(sheet.get()));
    cairo_rectangle(cr.get(), 0, 0, kSheetWidth, height);
    SetColour(cr.get(), Rgb{0x0E1115});
    cairo_fill(cr.get());
    Text(cr.get(), kMargin, kMargin + 22, "Vantrel skin, theme1", 22, kText, true);
    Text(cr.get(), kMargin, kMargin + 42,
         std::to_string(cells.size()) + " pictures, drawn by skin/ at build time; strips show every frame left to right",
         12, kTextMuted, false);
    for (const Cell& c : cells) {
        Text(cr.get(), c.x, c.y + 14, c.title, 13, kText, true);
        Text(cr.get(), c.x, c.y + 30, c.detail, 11, kTextMuted, false);
        // The picture starts 4 pixels before the label block ends, just under the detail line.
        const int top = c.y + kLabel - 4;
        if (!c.image) {
            cairo_rectangle(cr.get(), c.x, top, 120, 24);
            SetColour(cr.get(), Rgb{0xC0392B});
            cairo_fill(cr.get());
            Text(cr.get(), c.x + 8, top + 17, "missing", 12, Rgb{0xFFFFFF}, true);
            continue;
        }
        const int shown = c.gif ? std::min(c.frames, 12) : c.frames;
        for (int k = 0; k < shown; ++k) {
            // Frames step by their scaled width plus the fixed gap, matching the strip width used
            // in layout.
            const double fx = c.x + k * (c.frameW * c.scale + kFrameGap);
            const double fw = c.frameW * c.scale, fh = c.frameH * c.scale;
            // A mid-dark ground with a hairline shows where the frame ends and what is transparent.
            cairo_rectangle(cr.get(), fx - 0.5, top - 0.5, fw + 1, fh + 1);
            SetColour(cr.get(), Rgb{0x2B3440});
            cairo_set_line_width(cr.get(), 1);
            cairo_stroke(cr.get());
            cairo_rectangle(cr.get(), fx, top, fw, fh);
            SetColour(cr.get(), Rgb{0x161A20});
            cairo_fill(cr.get());
            cairo_save(cr.get());
            cairo_rectangle(cr.get(), fx, top, fw, fh);
            // Clipping to the frame box keeps the neighbouring frames of a strip hidden.
            // Translating and then scaling makes the source offset below count in unscaled image
            // pixels, so frame k of a strip is reached by shifting the whole image left by k *
            // frameW.
            cairo_clip(cr.get());
            cairo_translate(cr.get(), fx, top);
            cairo_scale(cr.get(), c.scale, c.scale);
            if (c.gif) cairo_set_source_surface(cr.get(), c.image->Frame(k), 0, 0);
            else cairo_set_source_surface(cr.get(), c.image->Frame(0), -k * c.frameW, 0);
            // A smoothing filter, since pictures are often drawn scaled here.
            cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_GOOD);
            cairo_paint(cr.get());
            cairo_restore(cr.get());
        }
    }
    // Only a failed PNG write or surface creation yields false, and each sets the message.
    if (cairo_surface_write_to_png(sheet.get(), out.c_str()) != CAIRO_STATUS_SUCCESS) {
        *error = "cannot write " + out.string();
        return false;
    }
    return true;
}

} // namespace vantrel::skin
