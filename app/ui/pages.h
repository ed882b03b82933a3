// The pages of the main window, made in one place: one line per page.
#pragma once

#include "app/ui/page_host.h"

#include <memory>
#include <vector>

namespace vantrel::ui {

struct PageEntry {
    int tab; // the tab whose container holds the page's controls (kKeysTab ...)
    std::unique_ptr<Page> page;
};

std::vector<PageEntry> MakePages(PageHost& host);

// The desktop's file chooser for the pages' import and export.
std::unique_ptr<FileChooser> MakeFileChooser(PageHost& host);

} // namespace vantrel::ui
