/*
 * Fills the control factory with the keyboard controls' makers. Four classes go through the local
 * RegisterPlain adaptor; the rest go through each family's own register function.
 */
#include "pelta/keyboard/register.h"

#include "pelta/core/factory.h"
#include "pelta/keyboard/battery_ctrl.h"
#include "pelta/keyboard/circle_palette.h"
#include "pelta/keyboard/color_button.h"
#include "pelta/keyboard/color_palette.h"
#include "pelta/keyboard/color_select.h"
#include "pelta/keyboard/device_ctrl.h"
#include "pelta/keyboard/dlist_box.h"
#include "pelta/keyboard/hsl_palette.h"
#include "pelta/keyboard/key_func_control.h"
#include "pelta/keyboard/keyboard_ctrl.h"
#include "pelta/keyboard/level_ctrl.h"
#include "pelta/keyboard/record_list.h"
#include "pelta/keyboard/status_buttons.h"

namespace Pelta {

namespace {

// The keyboard controls take parent, id, rect and visible; the factory's title and enabled do not apply.
template <class T> void RegisterPlain(std::u16string_view name) {
    // Each name maps to a capture-free lambda that builds a new T every time the factory calls it.
    ControlFactory::Register(name, [](MObject* parent, unsigned id, CRect rect, const std::u16string&, int visible,
                                      int) -> std::unique_ptr<MControl> {
        return std::make_unique<T>(parent, id, rect, visible);
    });
}

void RegisterKeyboardView() { RegisterPlain<KeyboardCtrl>(u"KeyboardCtrl"); }
void RegisterKeyFunctions() { RegisterPlain<KeyFuncControl>(u"KeyFuncControl"); }
void RegisterEventLists() {
    RegisterPlain<CRecordList>(u"CRecordList");
    RegisterPlain<DListBox>(u"DListBox");
}

} // namespace

// Calls the four plain registrations first and then the eight family functions, one after another.
void RegisterKeyboardControls() {
    RegisterKeyboardView();
    RegisterKeyFunctions();
    RegisterEventLists();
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
