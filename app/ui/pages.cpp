#include "app/ui/pages.h"

#include "app/session/session.h"
#include "app/ui/settings_page.h"
#include "pelta/core/manager.h"

namespace vantrel::ui {

namespace {
// Until a desktop chooser is built in, every call says so instead of pretending a cancel.
class NoFileChooser final : public FileChooser {
public:
    std::optional<std::filesystem::path> Open(const std::u16string&, const std::vector<FileFilter>&) override {
        return std::nullopt;
    }
    std::optional<std::filesystem::path> Save(const std::u16string&, const std::u16string&,
                                              const std::vector<FileFilter>&) override {
        return std::nullopt;
    }
    std::string Error() const override { return "no file chooser is available in this build"; }
};
} // namespace

std::vector<PageEntry> MakePages(PageHost& host) {
    std::vector<PageEntry> pages;
    // One line per page: pages.push_back({kKeysTab, std::make_unique<KeyPage>(host)});
    // The settings page alone changes the language of the program's texts, which the others read.
    const Folders& folders = host.GetSession().GetFolders();
    pages.push_back({kSettingsTab, std::make_unique<SettingsPage>(
                                       host, const_cast<LanguageTexts&>(host.Texts()),
                                       Autostart(folders.autostart, Pelta::Manager::GetDeviceName(), folders.program))});
    return pages;
}

std::unique_ptr<FileChooser> MakeFileChooser(PageHost& /*host*/) {
    return std::make_unique<NoFileChooser>();
}

} // namespace vantrel::ui
