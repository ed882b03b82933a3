// CColorButton, a colour swatch that can be checked within a colour group, and CColorCombo, a plain
// fill-colour button.
//
// CColorButton states follow push_state.h (0 normal, 1 hover, 2 pressed, 3 disabled) with a check:
//   event / operation     | condition        | effect
//   move                  | enabled, no press| state 1 inside (hand cursor), 0 outside (arrow); no repaint
//   press                 | enabled, inside  | state 2, check 1, ResetGroupCheck, NOTIFY_PRESS
//   release               | inside           | state 1; NOTIFY_CLICK when the state was 2
//   release               | outside          | state 0
//   SetCheck(c)           | enabled          | check c, state 2 / 0; on a change ResetGroupCheck
//   SetControlCheck(c)    |                  | check c, state 2 / 0; no group handling
//   SetControlEnabled(e)  |                  | state 0 / 3
// The frame shown is 2 while checked, else the state. Press and release repaint (frame only) when
// the state changed.
//
// Colour group: ResetGroupCheck unchecks (check 0, state 0) every other visible, enabled sibling of
// the class "ColorButton" whose group name is the same (case-sensitive); siblings are the parent's
// controls, or the window's when the parent is the dialog. An empty name is a group of its own.
//
// CColorCombo: the push-button states; a release inside sends NOTIFY_CLICK even without a press.
#pragma once

#include <string>

#include "pelta/core/control_font.h"
#include "pelta/keyboard/color_math.h"
#include "pelta/keyboard/push_state.h"

namespace Pelta {

class PELTA_API CColorButton : public MControlFont {
public:
    CColorButton(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled);

    const char16_t* GetClassNameW() const override { return u"ColorButton"; }

    void SetColor(COLORREF colour);
    COLORREF GetColor() const { return colour_; }
    int SetCheck(int check);
    void SetControlCheck(int check);
    int GetCheck() const { return check_; }
    void SetGroupName(const char16_t* name) { group_ = name ? name : u""; }
    std::u16string GetGroupName() const { return group_; }
    void SetVisibleBorder(bool visible) { border_ = visible; }
    bool GetVisibleBorder() const { return border_; }
    int ResetGroupCheck();
    int GetState() const { return push_.state; }
    // The cache frame on screen: 2 while checked, else the state.
    int ShownFrame() const { return check_ ? PUSH_PRESSED : push_.state; }

    void SetControlEnabled(int enabled) override;
    long OnControlMouseMove(unsigned flags, CPoint pt) override;
    long OnControlLButtonDown(unsigned flags, CPoint pt) override;
    long OnControlLButtonUp(unsigned flags, CPoint pt) override;
    void DrawControl(cairo_t* cr, CRect clip) override;

private:
    void RenderFrames(cairo_t* cache, cairo_t* screen);

    PushState push_;
    COLORREF colour_ = 0xFFFFFF;
    int check_ = 0;
    bool border_ = false;
    std::u16string group_;
};

class PELTA_API CColorCombo : public MControlFont {
public:
    CColorCombo(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled);

    void SetAreaColor(ARGB colour);
    ARGB GetAreaColor() const { return fill_; }
    void SetIsOpen(bool open) { open_ = open; }
    bool GetIsOpen() const { return open_; }
    // The strip is kept but not drawn.
    int SetImage(const char16_t* file, int count) override;
    // Stores the rect without repainting.
    void SetControlRect(CRect rect) override { rect_ = rect; }
    int GetState() const { return push_.state; }

    void SetControlEnabled(int enabled) override;
    long OnControlMouseMove(unsigned flags, CPoint pt) override;
    long OnControlLButtonDown(unsigned flags, CPoint pt) override;
    long OnControlLButtonUp(unsigned flags, CPoint pt) override;
    void DrawControl(cairo_t* cr, CRect clip) override;

private:
    long Apply(PushEvent event, CPoint pt);

    PushState push_;
    ARGB fill_ = 0xFEFFFF00;
    bool open_ = false;
};

void RegisterColorButton();

} // namespace Pelta
