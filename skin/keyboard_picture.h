// Keyboard pictures drawn from the models' layouts: the case and a key cap at every key's rect, at
// the size the layout gives. Labels are the keyboard view's business, not the picture's.
#pragma once

#include <cairo.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/device/key_layout.h"

namespace vantrel::skin {

// Draws `layout` onto cr (already sized width x height of the layout, scaled for 2x pictures).
// Keys of zero size are left out; keys outside the picture or overlapping an earlier key are drawn
// and reported. Each warning names `source` and the key.
void DrawKeyboard(cairo_t* cr, const KeyLayout& layout, const std::string& source, std::vector<std::string>* warnings);

// One model of the configuration file with the key layout its description file gives.
struct ModelLayout {
    std::string name;    // model name
    std::string source;  // layouts/<device_info>.xml
    KeyLayout layout;    // empty (not present) when the description cannot be read
};

// The models of <data>/config.xml in file order. False with a message when the configuration
// cannot be read.
bool ReadModelLayouts(const std::filesystem::path& data, std::vector<ModelLayout>* models, std::string* error);

struct KeyboardPicture {
    std::filesystem::path file;  // written picture
    std::string source;          // layout file it was drawn from
};

// One picture per model of <data>/config.xml, written to <skin>/keyboard/<image of the layout>,
// plus "<name>@2x.png" beside it when `twice` is set. False with a message when the configuration
// cannot be read or a picture cannot be written; a model without a usable layout is a warning.
bool WriteKeyboardPictures(const std::filesystem::path& data, const std::filesystem::path& skin, bool twice,
                           std::vector<KeyboardPicture>* written, std::vector<std::string>* warnings,
                           std::string* error);

} // namespace vantrel::skin
