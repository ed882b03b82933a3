/*
 * Keeps one librsvg handle per icon name; Load opens each handle once, and the destructor releases
 * them. PaintOriginal renders a loaded icon into a box, and Paint reuses that rendering as a mask
 * for a single colour.
 */
#include "skin/icon_source.h"

#include <librsvg/rsvg.h>

namespace vantrel::skin {

IconSource::~IconSource() {
    for (auto& [name, handle] : handles_) g_object_unref(handle);
}

bool IconSource::Load(const std::string& name, std::string* error) {
    // A name that is already loaded is not read again.
    if (handles_.count(name)) return true;
    const std::filesystem::path file = folder_ / (name + ".svg");
    if (!std::filesystem::is_regular_file(file)) {
        *error = "missing icon source " + file.string();
        return false;
    }
    GError* gerror = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(file.c_str(), &gerror);
    if (!handle) {
        *error = "cannot read icon source " + file.string() + (gerror ? std::string(": ") + gerror->message : "");
        if (gerror) g_error_free(gerror);
        return false;
    }
    handles_[name] = handle;
    return true;
}

RsvgHandle* IconSource::Find(const std::string& name) const {
    auto it = handles_.find(name);
    return it == handles_.end() ? nullptr : it->second;
}

void IconSource::PaintOriginal(cairo_t* cr, const std::string& name, Box b) const {
    RsvgHandle* handle = Find(name);
    // An icon that was never loaded draws nothing.
    if (!handle) return;
    const RsvgRectangle viewport{b.x, b.y, b.w, b.h};
    rsvg_handle_render_document(handle, cr, &viewport, nullptr);
}

void IconSource::Paint(cairo_t* cr, const std::string& name, Box b, Rgb c, double alpha) const {
    cairo_save(cr);
    // The icon is rendered into a group and used only for its alpha, so every covered pixel takes
    // colour c. Save and restore put back the caller's source.
    cairo_push_group(cr);
    PaintOriginal(cr, name, b);
    cairo_pattern_t* mask = cairo_pop_group(cr);
    SetColour(cr, c, alpha);
    cairo_mask(cr, mask);
    cairo_pattern_destroy(mask);
    cairo_restore(cr);
}

} // namespace vantrel::skin
