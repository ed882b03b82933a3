/*
 * Writes the wait animation as a looping GIF whose frames share one 256-colour global palette.
 * DrawFrame renders each frame as 8-bit coverage. MakePalette blends the panel colour towards the
 * accent across the indices, so the coverage bytes go into the GIF rows unchanged as palette
 * indices. WriteSpinnerGif opens the file, hands it to giflib, writes the screen, the loop
 * extension and each timed frame, then closes the file on every path.
 */
#include "skin/loading_gif.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <cmath>
#include <vector>

#include "pelta/core/surface.h"
#include "skin/draw.h"

namespace vantrel::skin {
namespace {

// Palette index i is the panel colour blended towards the accent by i / 255: each frame is drawn
// as coverage only and the coverage byte is the index.
void MakePalette(GifColorType* colours) {
    const Rgb from = colour::kPanel, to = colour::kAccentBright;
    // Index 0 is the panel colour, 255 the bright accent, and 51 lies one fifth of the way
    // between; the 0..1 components are scaled by 255 and rounded.
    for (int i = 0; i < 256; ++i) {
        const double t = i / 255.0;
        colours[i].Red = static_cast<GifByteType>(std::lround((from.R() + (to.R() - from.R()) * t) * 255));
        colours[i].Green = static_cast<GifByteType>(std::lround((from.G() + (to.G() - from.G()) * t) * 255));
        colours[i].Blue = static_cast<GifByteType>(std::lround((from.B() + (to.B() - from.B()) * t) * 255));
    }
}

// Coverage of frame k: twelve dots, the head at position k, a fading tail behind it.
Pelta::SurfacePtr DrawFrame(int width, int height, int k) {
    Pelta::SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
    Pelta::ContextPtr cr(cairo_create(s.get()));
    const double cx = width / 2.0, cy = height / 2.0, ring = std::min(width, height) * 0.3;
    const double dot = std::min(width, height) * 0.05;
    for (int i = 0; i < kSpinnerFrames; ++i) {
        // Steps dot i trails the head, wrapped into 0..11: with k = 2, dot 0 is 2 behind and gets
        // level 0.72, while dot 3 is 11 behind and gets the floor of 0.2.
        const int behind = (k - i + kSpinnerFrames) % kSpinnerFrames;
        const double level = behind < 6 ? 1.0 - behind * 0.14 : 0.2;
        // Dot 0 sits at the top of the ring, and the indices advance clockwise because cairo's y
        // axis points down.
        const double angle = -M_PI / 2 + 2 * M_PI * i / kSpinnerFrames;
        cairo_new_sub_path(cr.get());
        cairo_arc(cr.get(), cx + ring * std::cos(angle), cy + ring * std::sin(angle), dot * (behind == 0 ? 1.25 : 1), 0,
                  2 * M_PI);
        cairo_set_source_rgba(cr.get(), 0, 0, 0, level);
        cairo_fill(cr.get());
    }
    cairo_surface_flush(s.get());
    return s;
}

} // namespace

bool WriteSpinnerGif(const std::filesystem::path& file, int width, int height, std::string* error) {
    int code = 0;
    // Opened here rather than by giflib, which would make the file readable by its owner only.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = "cannot write " + file.string();
        return false;
    }
    GifFileType* gif = EGifOpenFileHandle(fd, &code); // closes fd from here on
    if (!gif) {
        ::close(fd);
        *error = "cannot write " + file.string() + ": " + GifErrorString(code);
        return false;
    }
    GifColorType colours[256];
    MakePalette(colours);
    ColorMapObject* map = GifMakeMapObject(256, colours);
    // The GIF89 format is needed for the extension blocks written below.
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
    // Loop for ever.
    static const GifByteType kNetscape[] = "NETSCAPE2.0";
    // Sub-block id 1 followed by a little-endian repeat count of 0, which means loop without end.
    const GifByteType loop[3] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, kNetscape) == GIF_OK && EGifPutExtensionBlock(gif, 3, loop) == GIF_OK &&
         EGifPutExtensionTrailer(gif) == GIF_OK;
    std::vector<GifPixelType> row(static_cast<size_t>(width));
    for (int k = 0; ok && k < kSpinnerFrames; ++k) {
        // A delay of 7 hundredths of a second per frame, so one turn of 12 frames takes 0.84
        // seconds.
        GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 7, NO_TRANSPARENT_COLOR};
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK &&
             EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
        Pelta::SurfacePtr frame = DrawFrame(width, height, k);
        const unsigned char* data = cairo_image_surface_get_data(frame.get());
        const int stride = cairo_image_surface_get_stride(frame.get());
        for (int y = 0; ok && y < height; ++y) {
            // The stride may exceed the width, so each row of coverage bytes is copied out on its
            // own.
            for (int x = 0; x < width; ++x) row[x] = data[y * stride + x];
            ok = EGifPutLine(gif, row.data(), width) == GIF_OK;
        }
    }
    GifFreeMapObject(map);
    // Read now because EGifCloseFile frees the handle.
    if (!ok) code = gif->Error;
    int closeCode = 0;
    // Closing always happens; its failure is reported only when nothing failed earlier, so the
    // first error is the one named.
    if (EGifCloseFile(gif, &closeCode) != GIF_OK && ok) {
        ok = false;
        code = closeCode;
    }
    if (!ok) *error = "cannot write " + file.string() + ": " + GifErrorString(code);
    return ok;
}

} // namespace vantrel::skin
