#include "pelta/controls/register.h"

#include "pelta/controls/combo_box.h"
#include "pelta/controls/progress.h"
#include "pelta/controls/slider.h"
#include "pelta/controls/tab.h"
#include "pelta/core/factory.h"

namespace Pelta {

void RegisterStandardControls() {
    RegisterSliderControls();
    RegisterProgressControls();
    RegisterTabControls();
    RegisterComboBoxControls();
}

} // namespace Pelta
