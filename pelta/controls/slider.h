// MSlider: a horizontal slider. The track picture's upper half is the filled track, its lower half
// the empty one; the thumb is a 4-frame strip (frame 1 while hovered or dragged).
//
// Mouse states, as InputStep applies them (the tests walk this table):
//   from        event                    to           effect
//   Normal      move over the thumb      Hot          thumb frame 1
//   Hot         move off the thumb       Normal       thumb frame 0
//   Normal/Hot  press on the thumb       Dragging
//   Normal/Hot  press beside the thumb   Dragging*    progress from the point, NOTIFY_POSITION on change
//   Dragging    move                     Dragging     progress from the point, NOTIFY_POSITION on change
//   Dragging*   release                  Hot/Normal   NOTIFY_CLICK (after any press)
//   any         wheel                    same         one step, down towards min; NOTIFY_CLICK on change
//   * Dragging only when the thumb is under the pointer after the jump; otherwise Pressed, which
//     ignores moves. A disabled slider takes no input.
#pragma once

#include "pelta/core/control_font.h"

namespace Pelta {

class PELTA_API MSlider : public MControlFont {
public:
    enum State { Normal = 0, Hot = 1, Pressed = 2, Dragging = 3 };

    MSlider(MObject* parent, unsigned id, CRect rect, int visible, int enabled);

    // Track picture (one frame by default).
    int SetImage(const char16_t* file, int count) override;
    // A 4-frame thumb strip; its frame size becomes the thumb size. 0 when it does not load.
    int SetThumbImage(const char16_t* file);

    // Above max becomes max, below min becomes min, negative values are ignored. No notification.
    void SetProgress(int progress);
    void SetMinProgress(int min);
    void SetMaxProgress(int max);
    // Wheel step (1 by default).
    void SetScale(int scale) { scale_ = scale > 0 ? scale : 1; }
    void SetShowText(int show);
    int GetProgress() const { return progress_; }
    int GetMinProgress() const { return min_; }
    int GetMaxProgress() const { return max_; }
    int GetScale() const { return scale_; }
    int GetShowText() const { return showText_; }
    State GetState() const { return state_; }
    // Window coordinates.
    CRect GetThumbRect() const;

    void DrawControl(cairo_t* cr, CRect clip) override;
    long OnControlMouseMove(unsigned flags, CPoint pt) override;
    long OnControlLButtonDown(unsigned flags, CPoint pt) override;
    long OnControlLButtonUp(unsigned flags, CPoint pt) override;
    long OnControlScroll(int direction, unsigned down, CPoint pt) override;
    void SetControlEnabled(int enabled) override;

protected:
    enum class Event { Move, Press, Release };
    void InputStep(Event event, CPoint pt);
    void SetState(State state);
    // Progress for a pointer at x, clamped to [min, max].
    int ProgressAt(int x) const;
    // Sets the progress (clamped) and repaints; true when it changed.
    bool ChangeProgress(int progress);
    void RenderFrames(cairo_t* screen);

    int min_ = 0;
    int max_ = 10;
    int progress_ = 0;
    int scale_ = 1;
    int showText_ = 1;
    int thumbWidth_ = 36;
    int thumbHeight_ = 36;
    const ImgResInfo* thumb_ = nullptr;
    State state_ = Normal;
};

void RegisterSliderControls();

} // namespace Pelta
