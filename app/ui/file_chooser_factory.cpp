/*
 * Picks a file through the desktop portal and falls back to zenity only when the portal reports
 * itself unavailable. The wrapper keeps the error of whichever chooser answered, or builds one
 * naming both when neither could be shown; error_ is cleared at the start of every call.
 */
#include "app/ui/file_chooser_factory.h"

#include "app/ui/portal_file_chooser.h"
#include "app/ui/zenity_file_chooser.h"

namespace vantrel::ui {
namespace {

class DesktopFileChooser : public FileChooser {
public:
    explicit DesktopFileChooser(Pelta::MWindow* parent) : portal_(parent), zenity_(parent) {}

    std::optional<std::filesystem::path> Open(const std::u16string& title, const std::vector<FileFilter>& filters) override {
        return Pick([&](FileChooser& c) { return c.Open(title, filters); });
    }
    std::optional<std::filesystem::path> Save(const std::u16string& title, const std::u16string& suggestedName,
                                              const std::vector<FileFilter>& filters) override {
        return Pick([&](FileChooser& c) { return c.Save(title, suggestedName, filters); });
    }
    std::string Error() const override { return error_; }

private:
    template <typename F>
    std::optional<std::filesystem::path> Pick(F&& ask) {
        error_.clear();
        std::optional<std::filesystem::path> chosen = ask(portal_);
        // A choice, a cancel or a failure of a running portal all end here. Zenity is asked only
        // when the portal could not be shown at all.
        if (chosen || !portal_.Unavailable()) {
            error_ = portal_.Error();
            return chosen;
        }
        chosen = ask(zenity_);
        if (chosen || !zenity_.Unavailable()) {
            error_ = zenity_.Error();
            return chosen;
        }
        // Both Error() texts are read after both calls have failed, so the message carries each
        // chooser's own reason.
        error_ = "No file chooser can be shown: " + portal_.Error() + ", and " + zenity_.Error() +
                 ". Install xdg-desktop-portal or zenity.";
        return std::nullopt;
    }

    PortalFileChooser portal_;
    ZenityFileChooser zenity_;
    std::string error_;
};

} // namespace

std::unique_ptr<FileChooser> MakeFileChooser(Pelta::MWindow* parent) {
    return std::make_unique<DesktopFileChooser>(parent);
}

} // namespace vantrel::ui
