// CTimerButton: a push button that can count ten seconds down in its title and then clicks itself.
// CHelpButton: one stretched picture whose title shows as a balloon while the pointer is inside.
//
// CTimerButton countdown (push states as button.h):
//   event            | condition           | running | notifies
//   SetRun(1)        | enabled             | 1, start time taken |
//   tick             | running, < 10 s     | 1, title "%s(%ds)" repainted |
//   tick             | running, >= 10 s    | 0       | NOTIFY_CLICK (0, 0)
//   click            |                     | 0       | NOTIFY_PRESS, NOTIFY_CLICK
//   SetRun(0)        | enabled             | 0       |
#pragma once

#include <cstdint>

#include "pelta/controls/button.h"

namespace Pelta {

class PELTA_API CTimerButton : public MButton {
public:
    static constexpr int64_t kCountdownMs = 10000;

    CTimerButton(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled);

    void SetRun(int run);
    int IsRun() const { return running_; }
    // The text shown: the title, with the seconds left while running.
    std::u16string GetShownText() const;

    void InitControl(PaintManager* manager) override;
    long OnControlTimer() override;
    long OnControlLButtonUp(unsigned flags, CPoint pt) override;

protected:
    // Milliseconds of a steady clock (tests give their own).
    virtual int64_t NowMs() const;
    void RenderFrames(cairo_t* cache, cairo_t* screen) override;

private:
    int running_ = 0;
    int64_t start_ = 0;
    int shownSeconds_ = -1;
};

class PELTA_API CHelpButton : public MControlFont {
public:
    CHelpButton(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled);

    long OnControlMouseMove(unsigned flags, CPoint pt) override;
    void DrawControl(cairo_t* cr, CRect clip) override;

private:
    bool inside_ = false;
};

void RegisterTimerButtonControls();

} // namespace Pelta
