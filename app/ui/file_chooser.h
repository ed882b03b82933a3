// Choosing a file to open or a place to save, the way the desktop does it. The window runs the
// chooser without freezing: the call returns when the user is done, with the window still painting.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::ui {

struct FileFilter {
    std::string name;                  // "Profile files"
    std::vector<std::string> patterns; // "*.xml"
};

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // Nothing when the user cancelled (or no chooser could be shown: `Error()` then says why).
    virtual std::optional<std::filesystem::path> Open(const std::u16string& title, const std::vector<FileFilter>& filters) = 0;
    virtual std::optional<std::filesystem::path> Save(const std::u16string& title, const std::u16string& suggestedName,
                                                      const std::vector<FileFilter>& filters) = 0;
    // Why the last call returned nothing other than a cancel; empty after a cancel or a choice.
    virtual std::string Error() const { return {}; }
};

} // namespace vantrel::ui
