// CSwitchButton: an on/off switch drawn from one of two strips (on while checked, off otherwise).
//
// State (frame of the strip shown): 0 normal, 1 hover or pressed, 3 disabled.
//   event      | condition                      | state | notifies
//   move       | enabled, not pressed, inside   | 1     |
//   move       | enabled, not pressed, outside  | 0     |
//   press      | enabled, inside                | 1     |
//   release    | enabled, pressed, inside       | 1, check toggles | NOTIFY_CLICK (0, new check)
//   release    | enabled, outside               | 0     |
//   SetCheck   |                                | 0     |
//   disable / enable |                         | 3 / 0 |
// No keys.
#pragma once

#include <memory>

#include "pelta/core/control_font.h"
#include "pelta/core/image.h"

namespace Pelta {

class PELTA_API CSwitchButton : public MControlFont {
public:
    CSwitchButton(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled);

    using MControlFont::SetImage;
    // Both strips straight from the skin folder, owned; 1 when both load.
    int SetImage(const char16_t* on, const char16_t* off, int count);
    void SetCheck(int check);
    int GetCheck() const { return check_; }
    int GetState() const { return state_; }
    void SetControlEnabled(int enabled) override;

    long OnControlMouseMove(unsigned flags, CPoint pt) override;
    long OnControlLButtonDown(unsigned flags, CPoint pt) override;
    long OnControlLButtonUp(unsigned flags, CPoint pt) override;
    void DrawControl(cairo_t* cr, CRect clip) override;

private:
    void SetState(int state, int changed);

    std::unique_ptr<Image> on_, off_;
    int stripCount_ = 4;
    int state_ = 0;
    int check_ = 0;
    int pressed_ = 0;
};

void RegisterSwitchButtonControls();

} // namespace Pelta
