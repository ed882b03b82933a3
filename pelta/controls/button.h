// MButton: the push button every skinned button follows, and the state machine it shares with them.
//
// State (also the strip frame shown): 0 normal, 1 hover, 2 pressed, 3 disabled.
//   event     | condition                        | new state | notifies
//   move      | enabled, not pressed, inside     | 1 (hand)  |
//   move      | enabled, not pressed, outside    | 0 (arrow) |
//   press     | enabled, inside                  | 2 (hand)  | NOTIFY_PRESS (0, 0)
//   release   | enabled, inside                  | 1         | NOTIFY_CLICK (0, 0) when it was 2
//   release   | enabled, outside                 | 0         |
//   disable   |                                  | 3         |
//   enable    |                                  | 0         |
// A state change repaints with flag 0: only the frame shown changes.
#pragma once

#include <memory>

#include "pelta/core/control_font.h"
#include "pelta/core/image.h"

namespace Pelta {

enum class PushEvent { Move, Press, Release };

struct PushStep {
    int state;
    bool notifyPress;
    bool notifyClick;
};

// One row of the table above (the caller checks "enabled"); pressed: the press began inside.
PELTA_API PushStep PushButtonStep(int state, bool pressed, PushEvent event, bool inside);

class PELTA_API MButton : public MControlFont {
public:
    MButton(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled);

    void SetFrameSize(int size);
    int GetFrameSize() const { return frameSize_; }
    // Relative to the control; the title is centred in it instead of in the whole frame.
    void SetTextRect(CRect rect);
    // Loaded straight from the skin folder and owned. 0 when the file does not load.
    int SetIconImage(const char16_t* file, int count);
    const Image* GetIconImage() const { return icon_.get(); }
    int GetIconCount() const { return iconCount_; }
    void SetControlEnabled(int enabled) override;
    int GetState() const { return state_; }

    long OnControlMouseMove(unsigned flags, CPoint pt) override;
    long OnControlLButtonDown(unsigned flags, CPoint pt) override;
    long OnControlLButtonUp(unsigned flags, CPoint pt) override;
    void DrawControl(cairo_t* cr, CRect clip) override;

protected:
    // State machine: applies one event, repaints and notifies.
    long Step(PushEvent event, CPoint pt);
    void SetState(int state);
    // Hover began (true) or ended (false): balloons and tips of the derived buttons.
    virtual void OnHoverChange(bool) {}
    // Painting: every state frame into the cache (frames side by side, control-sized).
    virtual void RenderFrames(cairo_t* cache, cairo_t* screen);
    virtual int FrameCount() const { return 4; }
    virtual int ShownFrame() const { return state_; }
    // The title centred in the frame (or the text rect), grey when disabled, shifted when pressed.
    void DrawTitle(cairo_t* cache, int frame, ARGB colour) const;

    int state_ = 0;
    int frameSize_ = 10;
    CRect textRect_;
    std::unique_ptr<Image> icon_;
    int iconCount_ = 4;
    bool hovered_ = false;
};

void RegisterButtonControls();

} // namespace Pelta
