// One PNG that shows every skin picture with its name and frames, for judging the skin at a glance.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "skin/picture_table.h"

namespace vantrel::skin {

// Lays out the table's pictures and the keyboard pictures found in <skin>/keyboard. A picture that
// does not load is shown as a red "missing" cell. False with a message when the sheet cannot be written.
bool WriteContactSheet(const std::vector<PictureEntry>& table, const std::filesystem::path& skin,
                       const std::filesystem::path& out, std::string* error);

} // namespace vantrel::skin
