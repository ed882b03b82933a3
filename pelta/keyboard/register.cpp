#include "pelta/keyboard/register.h"

#include "pelta/core/factory.h"
#include "pelta/keyboard/battery_ctrl.h"
#include "pelta/keyboard/circle_palette.h"
#include "pelta/keyboard/color_button.h"
#include "pelta/keyboard/color_palette.h"
#include "pelta/keyboard/color_select.h"
#include "pelta/keyboard/device_ctrl.h"
#include "pelta/keyboard/hsl_palette.h"
#include "pelta/keyboard/level_ctrl.h"
#include "pelta/keyboard/status_buttons.h"

namespace Pelta {

void RegisterKeyboardControls() {
    RegisterDeviceCtrl();
    RegisterBatteryCtrl();
    RegisterStatusButtons();
    RegisterLevelCtrl();
    RegisterColorButton();
    RegisterCirclePalette();
    RegisterPalette();
    RegisterColorSelect();
    RegisterColorPalette();
}

} // namespace Pelta
