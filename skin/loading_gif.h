// The wait animation: a ring of dots with a bright head going round, written as a looping GIF.
#pragma once

#include <filesystem>
#include <string>

namespace vantrel::skin {

inline constexpr int kSpinnerFrames = 12;

// False with a message when giflib cannot write the file.
bool WriteSpinnerGif(const std::filesystem::path& file, int width, int height, std::string* error);

} // namespace vantrel::skin
