// DPIControl: a selectable tile showing a mouse sensitivity value, with a check box child (id 30)
// and a colour swatch child (id 31). Tiles of one group name under one parent check one at a time.
//
//   event / operation      | effect
//   press on the tile      | check 1, the other tiles of the group unchecked; repaint (frame only);
//                          | no notification
//   a child notifies       | NOTIFY code of the child with the tile's id, (0, 1) from the check box,
//                          | (0, 2) from the swatch; then the child's notification passed on unchanged
//   SetDPIValue(v)         | repaint (content) on change
//   SetColor(c)            | kept and given to the swatch
//   SetCheck(c)            | repaint (frame only) on change; returns 1
// The tile is drawn in two frames (unchecked, checked); the frame of the check is shown.
#pragma once

#include <string>

#include "pelta/controls/panel.h"
#include "pelta/keyboard/color_math.h"

namespace Pelta {

class CColorButton;

class PELTA_API DPIControl : public MPanel {
public:
    static constexpr unsigned kCheckBoxId = 30;
    static constexpr unsigned kSwatchId = 31;

    DPIControl(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled);

    const char16_t* GetClassNameW() const override { return u"DPIControl"; }

    void SetDPIValue(int value);
    int GetDPIValue() const { return dpi_; }
    void SetColor(COLORREF colour);
    COLORREF GetColor() const { return colour_; }
    int SetCheck(int check);
    int GetCheck() const { return check_; }
    void SetGroupName(const char16_t* name) { group_ = name ? name : u""; }
    std::u16string GetGroupName() const { return group_; }
    void ResetGroupCheck();
    MControl* GetCheckBox() const { return GetControl(kCheckBoxId); }
    CColorButton* GetSwatch() const;

    void InitControl(PaintManager* manager) override;
    void SetControlRect(CRect rect) override;
    long OnMessage(unsigned id, unsigned code, unsigned wParam, long lParam) override;
    long OnControlLButtonDown(unsigned flags, CPoint pt) override;
    void DrawControl(cairo_t* cr, CRect clip) override;

private:
    void LayoutChildren();

    int check_ = 0;
    int dpi_ = 500;
    COLORREF colour_ = 0x0000FF;
    std::u16string group_ = u"DPIControl";
    bool childrenMade_ = false;
};

} // namespace Pelta
