// Where the layout of a keyboard view goes when a model's description is read: the page that owns
// the view takes it (to put its own state on the keys again), or else the window fills the view.
#pragma once

#include "app/device/key_layout.h"

#include <string>

namespace vantrel::ui {

// The views are named by the page flag of their page: 0x01 keys, 0x04 lighting, 0x40 settings.
class KeyboardViewSink {
public:
    virtual ~KeyboardViewSink() = default;
    virtual void ClearKeys() = 0;
    virtual void SetKeyboard(const Rect& rect, const std::u16string& image, int width, int height) = 0;
    virtual void AddKey(const KeyLayoutItem& key) = 0;
    // Every key of the layout is there (the page may now show its state on them).
    virtual void LayoutDone() {}
};

} // namespace vantrel::ui
