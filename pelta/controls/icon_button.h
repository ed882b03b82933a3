// CIconButton: a push button of a group (like a tool palette): one of the group stays down.
// Input follows MButton (button.h); in addition a press or release inside sets the down flag, and
// the release clears the others of the group. Frame shown: 3 while checked, else 1 while down,
// else the push state.
//   event            | condition      | down | others of the group | notifies
//   press            | enabled, inside| 1    |                      | NOTIFY_PRESS
//   release          | enabled, inside| 1    | check 0, down 0, 0   | NOTIFY_CLICK
//   SetCheck(v)      |                | 0    |                      |
// The group: siblings with identity "IconButton", visible and enabled, and the same group name.
#pragma once

#include "pelta/controls/button.h"

namespace Pelta {

class PELTA_API CIconButton : public MButton {
public:
    CIconButton(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled);

    const char16_t* GetClassNameW() const override { return u"IconButton"; }
    void SetCheck(int check);
    int GetCheck() const { return check_; }
    void SetDownState(int down);
    int GetDownState() const { return down_; }
    void SetGroupName(const std::u16string& name) { group_ = name; }
    std::u16string GetGroupName() const { return group_; }
    void ResetGroupCheck();
    void SetTips(const std::u16string& title, const std::u16string& text, const std::u16string& keyText);
    void SetShowTips(bool show) { showTips_ = show; }
    int GetShownFrame() const { return ShownFrame(); }

    long OnControlLButtonDown(unsigned flags, CPoint pt) override;
    long OnControlLButtonUp(unsigned flags, CPoint pt) override;

protected:
    void OnHoverChange(bool inside) override;
    void RenderFrames(cairo_t* cache, cairo_t* screen) override;
    int ShownFrame() const override { return check_ ? 3 : down_ ? 1 : state_; }

private:
    int check_ = 0;
    int down_ = 0;
    bool showTips_ = false;
    std::u16string group_;
    std::u16string tips_;
};

void RegisterIconButtonControls();

} // namespace Pelta
