#include "app/ui/pages.h"

#include "app/ui/file_chooser_factory.h"
#include "app/ui/key_page.h"
#include "app/ui/light_page.h"
#include "app/ui/macro_page.h"
#include "pelta/core/dialog.h"

namespace vantrel::ui {

std::vector<PageEntry> MakePages(PageHost& host) {
    std::vector<PageEntry> pages;
    // One line per page.
    pages.push_back({kKeysTab, std::make_unique<KeyPage>(host)});
    pages.push_back({kMacrosTab, std::make_unique<MacroPage>(host)});
    pages.push_back({kLightTab, std::make_unique<LightPage>(host)});
    return pages;
}

std::unique_ptr<FileChooser> MakeFileChooser(PageHost& host) {
    return MakeFileChooser(&host.Window());
}

} // namespace vantrel::ui
