// MSpinButton: a number with two arrow buttons (CImageButton children: id 30 up, id 31 down) stacked
// at the right edge. The arrows, the Up and Down keys, the wheel and typed digits change the value
// within the range; every change sends NOTIFY_SPIN (28) with wParam = the value. SetCurValue does
// not notify.
//
// Value changes, as the handlers apply them (the tests walk this table):
//   event                           effect
//   click on the up (down) arrow    value + 1 (- 1), held inside the range
//   Up / Down key, wheel            the same; keys only while the spinner (or an arrow) has the focus
//   digit key                       appended to the typed digits (at most the digit limit; a further
//                                   digit starts anew); the value is the typed number held in range
//   Backspace                       drops the last typed digit
#pragma once

#include <string>

#include "pelta/controls/panel.h"

namespace Pelta {

class PELTA_API MSpinButton : public MPanel {
public:
    static constexpr unsigned kUpId = 30, kDownId = 31;

    MSpinButton(MObject* parent, unsigned id, CRect rect, int visible, int enabled);

    void SetRange(int min, int max);
    void SetLimitLength(int digits);
    void SetCurValue(int value);
    int GetCurValue() const { return value_; }
    int GetMinValue() const { return min_; }
    int GetMaxValue() const { return max_; }
    // Applies a change (step or typed value); true when the value changed and was reported.
    bool CalcValue(int value);

    void InitControl(PaintManager* manager) override;
    void SetControlRect(CRect rect) override;
    long OnMessage(unsigned id, unsigned code, unsigned wParam, long lParam) override;
    long OnControlKeyDown(unsigned vk, unsigned repeat, unsigned modifier) override;
    long OnControlScroll(int direction, unsigned down, CPoint pt) override;
    int SetControlFocus(int focus) override;
    void DrawControl(cairo_t* cr, CRect clip) override;

protected:
    bool HasFocus() const;
    void PlaceButtons();
    void Render(cairo_t* screen);

    int value_ = 0;
    int min_ = 1;
    int max_ = 100;
    int limit_ = 3;
    std::u16string typed_;
    bool arrowsLoaded_ = false;
};

void RegisterSpinButtonControls();

} // namespace Pelta
