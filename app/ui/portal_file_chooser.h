// The desktop's own file chooser, through the FileChooser interface of the desktop portal over
// the session bus: OpenFile or SaveFile, then the answer in the request's Response signal. The
// window keeps painting while the user chooses; it takes no input until the chooser is gone.
#pragma once

#include "app/ui/file_chooser.h"

namespace Pelta {
class MWindow;
}

namespace vantrel::ui {

class PortalFileChooser : public FileChooser {
public:
    // `parent` is disabled while the chooser is open (may be null).
    explicit PortalFileChooser(Pelta::MWindow* parent = nullptr);

    std::optional<std::filesystem::path> Open(const std::u16string& title, const std::vector<FileFilter>& filters) override;
    std::optional<std::filesystem::path> Save(const std::u16string& title, const std::u16string& suggestedName,
                                              const std::vector<FileFilter>& filters) override;
    std::string Error() const override { return error_; }
    // True after a call that got no answer from a portal at all (none runs, the bus is gone):
    // another chooser may then be tried.
    bool Unavailable() const { return unavailable_; }

private:
    std::optional<std::filesystem::path> Run(bool save, const std::u16string& title, const std::u16string& suggestedName,
                                             const std::vector<FileFilter>& filters);

    Pelta::MWindow* parent_;
    std::string error_;
    bool unavailable_ = false;
};

// A local path from a file:// URI ("%20" and the like decoded); nothing for other schemes.
std::optional<std::filesystem::path> PathFromFileUri(std::string_view uri);

} // namespace vantrel::ui
