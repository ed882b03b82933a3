// The SVG icons of skin/icons, drawn with librsvg either in one colour (as a mask) or in their own
// colours.
#pragma once

#include <cairo.h>

#include <filesystem>
#include <map>
#include <string>

#include "skin/draw.h"

typedef struct _RsvgHandle RsvgHandle;

namespace vantrel::skin {

class IconSource {
public:
    explicit IconSource(std::filesystem::path folder) : folder_(std::move(folder)) {}
    ~IconSource();
    IconSource(const IconSource&) = delete;
    IconSource& operator=(const IconSource&) = delete;

    // Loads "<name>.svg"; false with a message naming the file when it is missing or unreadable.
    bool Load(const std::string& name, std::string* error);
    // The loaded icon fitted into b, every painted pixel in colour c.
    void Paint(cairo_t* cr, const std::string& name, Box b, Rgb c, double alpha = 1) const;
    // The loaded icon fitted into b in its own colours.
    void PaintOriginal(cairo_t* cr, const std::string& name, Box b) const;

private:
    RsvgHandle* Find(const std::string& name) const;
    std::filesystem::path folder_;
    std::map<std::string, RsvgHandle*> handles_;
};

} // namespace vantrel::skin
