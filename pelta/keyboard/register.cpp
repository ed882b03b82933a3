#include "pelta/keyboard/register.h"

#include "pelta/core/factory.h"
#include "pelta/keyboard/dlist_box.h"
#include "pelta/keyboard/key_func_control.h"
#include "pelta/keyboard/keyboard_ctrl.h"
#include "pelta/keyboard/record_list.h"

namespace Pelta {

namespace {

// The keyboard controls take parent, id, rect and visible; the factory's title and enabled do not apply.
template <class T> void RegisterPlain(std::u16string_view name) {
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

void RegisterKeyboardControls() {
    RegisterKeyboardView();
    RegisterKeyFunctions();
    RegisterEventLists();
}

} // namespace Pelta
