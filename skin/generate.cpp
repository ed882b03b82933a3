/*
 * Rebuilds the skin folder from the picture table. GenerateSkin reads the table and loads every
 * icon it needs before touching the folder. It then clears the folder, draws each entry at 1x and
 * 2x (spinners as a GIF instead), writes the keyboard pictures and, if a hicolor folder is given,
 * the application icon, and finally counts the files it left. Each helper sets the message on its
 * first failure and returns false, and GenerateSkin stops at that point.
 */
#include "skin/generate.h"

#include <fstream>

#include "pelta/core/surface.h"
#include "skin/icon_source.h"
#include "skin/keyboard_picture.h"
#include "skin/loading_gif.h"
#include "skin/looks.h"
#include "skin/picture_table.h"

namespace vantrel::skin {
namespace {

// Marker file showing that a folder was written by this generator; the report's counts leave it
// out.
constexpr const char* kStamp = ".generated";
constexpr const char* kAppIcon = "vantrel";
constexpr int kHicolorSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

std::filesystem::path Twice(const std::filesystem::path& file) {
    std::filesystem::path out = file;
    out.replace_filename(file.stem().string() + "@2x" + file.extension().string());
    return out;
}

bool WritePng(cairo_surface_t* s, const std::filesystem::path& file, std::string* error) {
    // Parent folders are made first because entry names may contain subfolders.
    std::filesystem::create_directories(file.parent_path());
    if (cairo_surface_write_to_png(s, file.c_str()) == CAIRO_STATUS_SUCCESS) return true;
    *error = "cannot write " + file.string();
    return false;
}

bool DrawEntry(const PictureEntry& e, const IconSource& icons, int scale, const std::filesystem::path& file,
               std::string* error) {
    // Frames lie side by side, so the surface is frames times as wide as one frame. Scaling the
    // context lets DrawPicture draw in 1x units at either scale. Example: 4 frames of 20 x 20 at
    // scale 2 give 160 x 40 pixels.
    Pelta::SurfacePtr s = Pelta::CreateArgbSurface(e.frames * e.width * scale, e.height * scale);
    if (!s) {
        *error = e.name + ": cannot make a surface of that size";
        return false;
    }
    Pelta::ContextPtr cr(cairo_create(s.get()));
    cairo_scale(cr.get(), scale, scale);
    DrawPicture(cr.get(), e, icons);
    return WritePng(s.get(), file, error);
}

bool WriteAppIcon(const IconSource& icons, const std::filesystem::path& svg, const std::filesystem::path& hicolor,
                  std::string* error) {
    // Each standard size is rendered from the SVG rather than scaled from another PNG; the first
    // file that cannot be written stops the loop.
    for (int size : kHicolorSizes) {
        Pelta::SurfacePtr s = Pelta::CreateArgbSurface(size, size);
        Pelta::ContextPtr cr(cairo_create(s.get()));
        icons.PaintOriginal(cr.get(), kAppIcon, {0, 0, double(size), double(size)});
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        if (!WritePng(s.get(), hicolor / dir / "apps" / "vantrel.png", error)) return false;
    }
    std::filesystem::create_directories(hicolor / "scalable" / "apps");
    std::error_code ec;
    // The scalable copy reports failure through the error code rather than an exception.
    std::filesystem::copy_file(svg, hicolor / "scalable" / "apps" / "vantrel.svg",
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) *error = "cannot copy " + svg.string() + ": " + ec.message();
    return !ec;
}

} // namespace

bool GenerateSkin(const GenerateRequest& request, GenerateReport* report, std::string* error) {
    std::vector<PictureEntry> table;
    if (!ReadPictureTable(request.table, &table, error)) return false;
    IconSource icons(request.icons);
    if (!icons.Load(kAppIcon, error)) return false;
    // Validation pass: every look and icon is checked before anything is deleted, so a bad table
    // leaves the previous skin in place.
    for (const PictureEntry& e : table) {
        if (!IsKnownLook(e.look)) {
            *error = request.table.filename().string() + ":" + std::to_string(e.line) + ": unknown look \"" + e.look + "\"";
            return false;
        }
        // The check look always needs the icon named check; other looks need their own icon only
        // when one is named.
        const std::string needed = e.look == "check" ? "check" : e.icon;
        if (!needed.empty() && !icons.Load(needed, error)) {
            *error += " (needed by " + e.name + ")";
            return false;
        }
    }
    // The folder holds only what this generator wrote: start clean so that no picture outlives its
    // line in the table.
    std::error_code ec;
    // The folder is removed only when it holds the stamp, so a folder without the stamp is not
    // cleared. Its existing files are then overwritten, but extra files remain.
    if (std::filesystem::exists(request.skin / kStamp)) std::filesystem::remove_all(request.skin, ec);
    std::filesystem::create_directories(request.skin);
    std::ofstream(request.skin / kStamp) << "drawn by the skin generator; this folder is rebuilt on every run\n";

    for (const PictureEntry& e : table) {
        const std::filesystem::path file = request.skin / e.name;
        // Spinners are written as a single GIF with no 2x file.
        if (e.look == "spinner") {
            std::filesystem::create_directories(file.parent_path());
            if (!WriteSpinnerGif(file, e.width, e.height, error)) return false;
            continue;
        }
        if (!DrawEntry(e, icons, 1, file, error) || !DrawEntry(e, icons, 2, Twice(file), error)) return false;
    }
    std::vector<KeyboardPicture> keyboards;
    // Keyboard pictures are written at 1x and 2x. Their drawing problems go to the report's
    // warnings; only write failures become the error.
    if (!WriteKeyboardPictures(request.data, request.skin, true, &keyboards, &report->warnings, error)) return false;
    if (!request.hicolor.empty() &&
        !WriteAppIcon(icons, request.icons / (std::string(kAppIcon) + ".svg"), request.hicolor, error))
        return false;

    report->pictures = 0;
    report->bytes = 0;
    // Counts every regular file under the skin folder except the stamp, including the keyboard
    // pictures.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(request.skin))
        if (entry.is_regular_file() && entry.path().filename() != kStamp) {
            ++report->pictures;
            report->bytes += entry.file_size();
        }
    return true;
}

} // namespace vantrel::skin
