// The file chooser the window uses: the desktop portal, else zenity, else none with a reason.
#pragma once

#include "app/ui/file_chooser.h"

#include <memory>

namespace Pelta {
class MWindow;
}

namespace vantrel::ui {

// Tries the portal first on every call (a portal may start later); when no portal answers it
// falls back to zenity; when neither can be shown, Error() says so.
std::unique_ptr<FileChooser> MakeFileChooser(Pelta::MWindow* parent);

} // namespace vantrel::ui
