/*
 * Draws the keyboard picture of every model named in config.xml. ReadModelLayouts finds each
 * model's layout file. WriteKeyboardPictures checks the layout and the picture name, then renders
 * at 1x and optionally at 2x. DrawKeyboard paints a case around the keys, then each key's cap and
 * legend. A problem with a model or a key becomes a warning and that model or key is skipped,
 * while a surface that cannot be made or a file that cannot be written stops the run with an
 * error.
 */
#include "skin/keyboard_picture.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/core/text_encoding.h"
#include "app/device/xml_document.h"
#include "pelta/core/surface.h"
#include "skin/draw.h"

namespace vantrel::skin {
namespace {

std::string KeyName(const KeyLayoutItem& key) {
    char code[16];
    // The key code, printed in hex with at least two digits, identifies the key in warnings next
    // to its legend.
    std::snprintf(code, sizeof code, "0x%02X", key.code);
    return "key \"" + WideToUtf8(key.name) + "\" (" + code + ")";
}

bool Overlap(const Rect& a, const Rect& b) {
    // The comparisons are strict, so keys that only share an edge do not overlap. Example: a.right
    // = 50 and b.left = 50 give 50 < 50, which is false.
    return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

void DrawCap(cairo_t* cr, const Rect& r) {
    using namespace colour;
    const double inset = shape::kKeyInset;
    // The cap is the key rect less kKeyInset on each side; a key too small for that gets no cap.
    const Box cap{r.left + inset, r.top + inset, r.right - r.left - 2 * inset, r.bottom - r.top - 2 * inset};
    if (cap.w <= 0 || cap.h <= 0) return;
    // The radius is capped at a quarter of the cap's shorter side.
    const double radius = std::min(shape::kRadiusSmall, std::min(cap.w, cap.h) / 4);
    // The cap's skirt shows below its top face.
    FillRound(cr, cap, radius, kKeycapEdge);
    // The face is 1 pixel narrower on each side and loses min(4, h / 6) at the bottom, leaving the
    // skirt visible. Example: a 30-pixel cap loses 4 pixels, and an 18-pixel cap loses 3.
    const Box face{cap.x + 1, cap.y, cap.w - 2, cap.h - std::min(4.0, cap.h / 6)};
    FillRoundGradient(cr, face, radius, kKeycapTop, kKeycapBottom);
    StrokeRoundInside(cr, face, radius, Rgb{0x404A57}, shape::kLineWidth);
}

// The key's legend, centred on its top face; long legends shrink to fit rather than being cut.
void DrawLegend(cairo_t* cr, const KeyLayoutItem& key) {
    const std::string text = WideToUtf8(key.name);
    if (text.empty()) return;
    const Rect& r = key.rect;
    const double inset = shape::kKeyInset + 3;
    // The legend box lies 3 pixels inside the cap on each side, with 4 more pixels taken off its
    // height for the skirt.
    const double width = r.right - r.left - 2 * inset, height = r.bottom - r.top - 2 * inset - 4;
    if (width <= 4 || height <= 4) return;
    std::unique_ptr<PangoLayout, void (*)(void*)> layout(pango_cairo_create_layout(cr), g_object_unref);
    pango_layout_set_text(layout.get(), text.c_str(), -1);
    int w = 0, h = 0;
    // Tries 11 down to 7 pixels and stops at the first size that fits the width. When none fits,
    // the 7-pixel size stays set.
    for (int size = 11; size >= 7; --size) {
        std::unique_ptr<PangoFontDescription, void (*)(PangoFontDescription*)> font(
            pango_font_description_from_string("Liberation Sans, Sans"), pango_font_description_free);
        pango_font_description_set_absolute_size(font.get(), size * PANGO_SCALE);
        pango_layout_set_font_description(layout.get(), font.get());
        pango_layout_get_pixel_size(layout.get(), &w, &h);
        if (w <= width) break;
    }
    // If the legend is still too wide at 7 pixels, the layout is limited to the width, ends in an
    // ellipsis, and is measured again for centring.
    if (w > width) {
        pango_layout_set_width(layout.get(), static_cast<int>(width * PANGO_SCALE));
        pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
        pango_layout_get_pixel_size(layout.get(), &w, &h);
    }
    const Rgb c = colour::kTextMuted;
    cairo_set_source_rgb(cr, c.R(), c.G(), c.B());
    cairo_move_to(cr, r.left + inset + (width - w) / 2.0, r.top + inset + (height - h) / 2.0);
    pango_cairo_show_layout(cr, layout.get());
}

} // namespace

void DrawKeyboard(cairo_t* cr, const KeyLayout& layout, const std::string& source, std::vector<std::string>* warnings) {
    using namespace colour;
    std::vector<const KeyLayoutItem*> drawn;
    // Bounds start inverted, with left and top at the picture size and right and bottom at zero,
    // so the first key drawn sets them.
    Rect bounds{layout.width, layout.height, 0, 0};
    for (const KeyLayoutItem& key : layout.keys) {
        const Rect& r = key.rect;
        // Empty keys are left out entirely. Keys outside the picture, or overlapping an earlier
        // key, are reported but still drawn.
        if (r.right <= r.left || r.bottom <= r.top) {
            warnings->push_back(source + ": " + KeyName(key) + " has zero size; left out");
            continue;
        }
        if (r.left < 0 || r.top < 0 || r.right > layout.width || r.bottom > layout.height)
            warnings->push_back(source + ": " + KeyName(key) + " lies outside the " + std::to_string(layout.width) +
                                " x " + std::to_string(layout.height) + " picture");
        // Only the first earlier key that overlaps is reported for each key.
        for (const KeyLayoutItem* other : drawn)
            if (Overlap(r, other->rect)) {
                warnings->push_back(source + ": " + KeyName(key) + " overlaps " + KeyName(*other));
                break;
            }
        drawn.push_back(&key);
        bounds = {std::min(bounds.left, r.left), std::min(bounds.top, r.top), std::max(bounds.right, r.right),
                  std::max(bounds.bottom, r.bottom)};
    }
    // The case hugs the keys with a margin, inside the picture; without keys it fills the picture.
    const int m = shape::kCaseMargin;
    Box body{0, 0, double(layout.width), double(layout.height)};
    if (!drawn.empty())
        body = Box{double(std::max(0, bounds.left - m)), double(std::max(0, bounds.top - m)), 0, 0};
    if (!drawn.empty()) {
        body.w = std::min(layout.width, bounds.right + m) - body.x;
        body.h = std::min(layout.height, bounds.bottom + m) - body.y;
    }
    FillRoundGradient(cr, body, shape::kRadiusPanel, kCaseTop, kCaseBottom);
    StrokeRoundInside(cr, body, shape::kRadiusPanel, kLine, shape::kLineWidth);
    // A faint white line one pixel inside the outline gives the case a light inner edge.
    StrokeRoundInside(cr, body.Inset(1), shape::kRadiusPanel - 1, Rgb{0xFFFFFF}, shape::kLineWidth, 0.04);
    // Caps and legends are drawn in layout order, so a later overlapping key covers an earlier
    // one.
    for (const KeyLayoutItem* key : drawn) {
        DrawCap(cr, key->rect);
        DrawLegend(cr, *key);
    }
}

bool ReadModelLayouts(const std::filesystem::path& data, std::vector<ModelLayout>* models, std::string* error) {
    models->clear();
    // The same files and elements the program reads when it loads a model.
    XmlDocument config;
    // A config.xml that cannot be loaded, or has no config element, is an error. A missing
    // device.info element only means there are no models.
    if (!config.LoadFile(data / "config.xml") || !config.FindElement(u"config")) {
        *error = "cannot read " + (data / "config.xml").string();
        return false;
    }
    config.EnterElement();
    if (!config.FindElement(u"device.info")) return true;
    config.EnterElement();
    // Each keyboard element gives a model; its layout file is layouts/<device_info>.xml under the
    // data folder.
    while (config.FindElement(u"keyboard")) {
        ModelLayout model;
        model.name = WideToUtf8(config.GetAttribute(u"name"));
        const std::string info = WideToUtf8(config.GetAttribute(u"device_info"));
        model.source = (data / "layouts" / (info + ".xml")).string();
        XmlDocument description;
        // A model with no device_info or an unreadable description is still kept, with its layout
        // left default-constructed, so that the caller can name it in a warning.
        if (!info.empty() && description.LoadFile(model.source) && description.FindElement(u"device.info")) {
            description.EnterElement();
            model.layout = ReadLayout(description);
        }
        models->push_back(std::move(model));
    }
    return true;
}

bool WriteKeyboardPictures(const std::filesystem::path& data, const std::filesystem::path& skin, bool twice,
                           std::vector<KeyboardPicture>* written, std::vector<std::string>* warnings,
                           std::string* error) {
    std::vector<ModelLayout> models;
    if (!ReadModelLayouts(data, &models, error)) return false;
    for (const ModelLayout& model : models) {
        const std::string& source = model.source;
        const KeyLayout& layout = model.layout;
        const std::string image = WideToUtf8(layout.image);
        if (!layout.present) {
            warnings->push_back(source + ": no keyboard picture drawn for \"" + model.name +
                                "\" (the description cannot be read or has no Keyboard element)");
            continue;
        }
        if (image.empty() || layout.width <= 0 || layout.height <= 0) {
            warnings->push_back(source + ": no keyboard picture drawn for \"" + model.name +
                                "\" (the layout gives no picture name or size)");
            continue;
        }
        // The name becomes a path under skin/keyboard, so names containing .., starting with a
        // slash or using backslashes are refused. front() is safe here because empty names were
        // turned away above.
        if (image.find("..") != std::string::npos || image.front() == '/' || image.find('\\') != std::string::npos) {
            warnings->push_back(source + ": picture name \"" + image + "\" must be a plain file name");
            continue;
        }
        const std::filesystem::path file = skin / "keyboard" / image;
        std::filesystem::create_directories(file.parent_path());
        // Each model is drawn from scratch once per scale, on a surface scale times the layout's
        // size.
        for (int scale = 1; scale <= (twice ? 2 : 1); ++scale) {
            Pelta::SurfacePtr surface = Pelta::CreateArgbSurface(layout.width * scale, layout.height * scale);
            if (!surface) {
                *error = "cannot make a " + std::to_string(layout.width) + " x " + std::to_string(layout.height) +
                         " picture for " + source;
                return false;
            }
            Pelta::ContextPtr cr(cairo_create(surface.get()));
            cairo_scale(cr.get(), scale, scale);
            std::vector<std::string> drawWarnings;
            DrawKeyboard(cr.get(), layout, source, &drawWarnings);
            // Drawing warnings are the same at both scales, so only the 1x ones are kept.
            if (scale == 1) warnings->insert(warnings->end(), drawWarnings.begin(), drawWarnings.end());
            std::filesystem::path out = file;
            if (scale == 2) out.replace_filename(file.stem().string() + "@2x" + file.extension().string());
            if (cairo_surface_write_to_png(surface.get(), out.c_str()) != CAIRO_STATUS_SUCCESS) {
                *error = "cannot write " + out.string();
                return false;
            }
            // Only the 1x file is recorded as written.
            if (scale == 1) written->push_back({out, source});
        }
    }
    return true;
}

} // namespace vantrel::skin
