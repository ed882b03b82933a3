// CCheckButton and CRadioButton: an 8-frame strip, frames 0-3 unchecked and 4-7 checked (normal,
// hover, pressed, disabled). The state field is the frame shown; c is the check (frame base 4c).
//
// Check box:
//   event              | condition                    | frame          | notifies
//   move               | enabled, not pressed, inside | 4c + 1         |
//   move               | enabled, not pressed, outside| 4c             |
//   press              | enabled, inside              | 6 if c, else 2 |
//   release            | pressed inside, inside       | c toggles, 4c + 1 | NOTIFY_CLICK (0, 0)
//   release            | outside                      | 4c             |
//   Space (focused)    | enabled, no modifier         | c toggles, 4c  | NOTIFY_TOGGLE (0, c)
//   SetCheck(v)        | enabled                      | 4v             |
//   disable / enable   |                              | 4c + 3 / 4c    |
// Radio button: the same, except that a release inside sets c to 1 (never clears it) and clears the
// other radios of its group; Space sets c to 1 the same way.
#pragma once

#include "pelta/core/control_font.h"

namespace Pelta {

class PELTA_API CCheckButton : public MControlFont {
public:
    CCheckButton(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled);

    // Only when enabled; returns the check.
    virtual int SetCheck(int check);
    int GetCheck() const { return check_; }
    int GetState() const { return state_; }
    void SetControlEnabled(int enabled) override;
    int SetControlFocus(int focus) override;

    long OnControlMouseMove(unsigned flags, CPoint pt) override;
    long OnControlLButtonDown(unsigned flags, CPoint pt) override;
    long OnControlLButtonUp(unsigned flags, CPoint pt) override;
    long OnControlKeyDown(unsigned vk, unsigned repeat, unsigned modifier) override;
    void DrawControl(cairo_t* cr, CRect clip) override;

protected:
    void SetState(int state);
    // What a completed click or Space does to the check; true when it changed.
    virtual void Toggle();
    virtual void DrawTitle(cairo_t* cache, int frame) const;

    int state_ = 0;
    int check_ = 0;
    int pressed_ = 0;
};

class PELTA_API CRadioButton : public CCheckButton {
public:
    CRadioButton(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled);

    const char16_t* GetClassNameW() const override { return u"RadioButton"; }
    int SetCheck(int check) override;
    // Check and frame, without touching the group.
    void SetControlCheck(int check);
    void SetGroupName(const std::u16string& name) { group_ = name; }
    std::u16string GetGroupName() const { return group_; }
    // Clears every other radio of the same group among the siblings (hidden and disabled ones too).
    void ResetGroupCheck();

protected:
    void Toggle() override;
    void DrawTitle(cairo_t* cache, int frame) const override;

private:
    std::u16string group_;
};

void RegisterCheckButtonControls();

} // namespace Pelta
