/*
 * Builds the main window's five pages in tab order, each paired with the tab whose container holds
 * its controls, all sharing the one host.
 */
#include "app/ui/pages.h"

#include "app/session/session.h"
#include "app/ui/access_page.h"
#include "app/ui/file_chooser_factory.h"
#include "app/ui/key_page.h"
#include "app/ui/light_page.h"
#include "app/ui/macro_page.h"
#include "app/ui/settings_page.h"
#include "pelta/core/dialog.h"
#include "pelta/core/manager.h"

namespace vantrel::ui {

std::vector<PageEntry> MakePages(PageHost& host) {
    std::vector<PageEntry> pages;
    // One line per page.
    pages.push_back({kHomeTab, std::make_unique<AccessPage>(host)});
    pages.push_back({kKeysTab, std::make_unique<KeyPage>(host)});
    pages.push_back({kMacrosTab, std::make_unique<MacroPage>(host)});
    pages.push_back({kLightTab, std::make_unique<LightPage>(host)});
    // The settings page alone changes the language of the program's texts, which the others read.
    const Folders& folders = host.GetSession().GetFolders();
    // SettingsPage gets the host's texts without const, since it changes the language every page
    // reads. It also gets an autostart entry built from the session's folders and the name
    // Pelta::Manager::GetDeviceName returns.
    pages.push_back({kSettingsTab, std::make_unique<SettingsPage>(
                                       host, const_cast<LanguageTexts&>(host.Texts()),
                                       Autostart(folders.autostart, Pelta::Manager::GetDeviceName(), folders.program))});
    return pages;
}

// Passes the host's window as the chooser's parent.
std::unique_ptr<FileChooser> MakeFileChooser(PageHost& host) {
    return MakeFileChooser(&host.Window());
}

} // namespace vantrel::ui
