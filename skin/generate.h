// The whole skin in one call: every picture of the table at 1x and 2x, the wait animations, the
// keyboard pictures of every model and the application icon.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vantrel::skin {

struct GenerateRequest {
    std::filesystem::path table;   // skin/pictures.txt
    std::filesystem::path icons;   // skin/icons
    std::filesystem::path data;    // folder with config.xml and layouts/
    std::filesystem::path skin;    // output: skins/theme1
    std::filesystem::path hicolor; // output: icons/hicolor (the application icon); empty for none
};

struct GenerateReport {
    int pictures = 0;      // files written into the skin folder
    uint64_t bytes = 0;    // their total size
    std::vector<std::string> warnings;
};

// False with a message on the first failure (unreadable table, unknown look, missing icon source,
// unwritable file); nothing is half-written silently.
bool GenerateSkin(const GenerateRequest& request, GenerateReport* report, std::string* error);

} // namespace vantrel::skin
