/*
 * Gathers every standard control family into one call. Each Register…Controls function adds that
 * family's type names to ControlFactory; for example, RegisterProgressControls maps "MProgress" to
 * a constructor.
 */
#include "pelta/controls/register.h"

#include "pelta/controls/area.h"
#include "pelta/controls/button.h"
#include "pelta/controls/check_button.h"
#include "pelta/controls/edit.h"
#include "pelta/controls/icon_button.h"
#include "pelta/controls/image_button.h"
#include "pelta/controls/picture.h"
#include "pelta/controls/rich_edit.h"
#include "pelta/controls/static_text.h"
#include "pelta/controls/switch_button.h"
#include "pelta/controls/text_button.h"
#include "pelta/controls/timer_button.h"
#include "pelta/controls/combo_box.h"
#include "pelta/controls/progress.h"
#include "pelta/controls/slider.h"
#include "pelta/controls/spin_button.h"
#include "pelta/controls/tab.h"
#include "pelta/core/factory.h"

namespace Pelta {

// Each call registers only its own family's names; nothing shown here depends on the order of the
// calls.
void RegisterStandardControls() {
    RegisterButtonControls();
    RegisterImageButtonControls();
    RegisterTextButtonControls();
    RegisterCheckButtonControls();
    RegisterSwitchButtonControls();
    RegisterIconButtonControls();
    RegisterTimerButtonControls();
    RegisterStaticTextControls();
    RegisterPictureControls();
    RegisterAreaControls();
    RegisterEditControls();
    RegisterRichEditControls();
    RegisterSliderControls();
    RegisterProgressControls();
    RegisterTabControls();
    RegisterComboBoxControls();
    RegisterSpinButtonControls();
}

} // namespace Pelta
