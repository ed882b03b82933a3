// The file chooser of the `zenity` program, for desktops without a portal: a child process whose
// standard output names the file. The window keeps painting while it runs.
#pragma once

#include "app/ui/file_chooser.h"

namespace Pelta {
class MWindow;
}

namespace vantrel::ui {

class ZenityFileChooser : public FileChooser {
public:
    explicit ZenityFileChooser(Pelta::MWindow* parent = nullptr);

    std::optional<std::filesystem::path> Open(const std::u16string& title, const std::vector<FileFilter>& filters) override;
    std::optional<std::filesystem::path> Save(const std::u16string& title, const std::u16string& suggestedName,
                                              const std::vector<FileFilter>& filters) override;
    std::string Error() const override { return error_; }
    // True when the last call could not start zenity at all.
    bool Unavailable() const { return unavailable_; }

    // The program found on PATH, empty when none.
    static std::filesystem::path Find();

private:
    std::optional<std::filesystem::path> Run(std::vector<std::string> args);

    Pelta::MWindow* parent_;
    std::string error_;
    bool unavailable_ = false;
};

} // namespace vantrel::ui
