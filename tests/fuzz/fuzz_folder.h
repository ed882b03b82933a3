// A scratch folder for the whole fuzzing run, and writing one input into it.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace vantrel::fuzzing {

// mkdtemp replaces the six X's to create one unique folder under the system temp directory. The
// static is initialised once, even across threads, so every later call returns the same path.
inline const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-fuzz-XXXXXX").string();
        return std::filesystem::path(::mkdtemp(pattern.data()));
    }();
    return folder;
}

// Creates the parent folders, writes size bytes in binary and truncates any earlier contents. The
// path is returned so it can be passed straight to a loader.
inline std::filesystem::path WriteInput(const std::filesystem::path& file, const uint8_t* data, size_t size) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                    static_cast<std::streamsize>(size));
    return file;
}

} // namespace vantrel::fuzzing
