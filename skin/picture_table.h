// The list of skin pictures, read from skin/pictures.txt: what the generator draws and what the
// tests check after the build.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vantrel::skin {

struct PictureEntry {
    std::string name;  // file inside skins/theme1, "/" between sub-folders
    int frames = 1;    // frames side by side
    int width = 0;     // one frame
    int height = 0;
    std::string look;  // drawing recipe
    std::string icon;  // SVG source name, empty for none
    std::string shows; // what a person sees
    int line = 0;      // line in the table file, for messages
};

// The entries in file order. False with a message naming the line when a line is malformed
// (wrong column count, a non-positive number, a duplicate name).
bool ReadPictureTable(const std::filesystem::path& file, std::vector<PictureEntry>* entries, std::string* error);

} // namespace vantrel::skin
