// CColorSelect: a column of seven fixed colour swatches (ids 631 to 637) in one colour group.
//
//   event / operation        | effect
//   a swatch is pressed      | the first checked swatch (in id order) whose colour is not 0 is reported:
//                            | NOTIFY_COLOR (index 0..6, colour); then the swatch's notification is
//                            | passed on unchanged
//   SetColorIndex(0..6)      | checks that swatch (its group unchecks the others)
//   SetColorIndex(-1)        | unchecks all seven
//   SetColorIndex(other)     | nothing
#pragma once

#include "pelta/controls/panel.h"
#include "pelta/keyboard/color_math.h"

namespace Pelta {

class CColorButton;

class PELTA_API CColorSelect : public MPanel {
public:
    static constexpr unsigned kFirstId = 631;
    static constexpr int kCount = 7;
    static constexpr COLORREF kColours[kCount] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

    CColorSelect(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled);

    void SetColorIndex(int index);
    COLORREF GetSelectColor() const { return 0; }
    void SetSelectColor(COLORREF) {}
    CColorButton* GetSwatch(int index) const;

    void SetControlRect(CRect rect) override;
    long OnMessage(unsigned id, unsigned code, unsigned wParam, long lParam) override;
};

void RegisterColorSelect();

} // namespace Pelta
