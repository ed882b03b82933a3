// Scroll bars of panels and lists (vertical described; the horizontal bar is the same along x).
//
// The position is the content offset, from 0 to range - view, so the last position shows the end
// of the content. The thumb is view / range of the track long (see ThumbLength) and never leaves
// the track. A bar is visible only while its view is smaller than its range; hidden, it takes no
// mouse input.
//
// Mouse states, as InputStep applies them (the tests walk this table):
//   from        event                  to        effect
//   Idle        move onto the thumb    Hot       thumb drawn hot
//   Hot         move off the thumb     Idle      thumb drawn normal
//   Idle, Hot   press on the thumb     Dragging  the press point and thumb offset are kept
//   Idle, Hot   press beside thumb     same      one page (track x view / range) towards the press
//   Dragging    move                   Dragging  thumb follows the pointer along the axis
//   Dragging    release                Hot/Idle  Hot when the pointer is over the thumb
// Every change of position repaints and sends NOTIFY_POSITION (wParam = position) to the parent.
#pragma once

#include "pelta/core/control_font.h"

namespace Pelta {

class PELTA_API MScroll : public MControlFont {
public:
    enum State { Idle = 0, Hot = 1, Dragging = 2 };

    MScroll(MObject* parent, unsigned id, CRect rect, bool vertical);

    // Moves the thumb by delta pixels (clamped to the track) and reports the new position.
    virtual long MoveRange(int delta);
    // Recomputes view, thumb and visibility from range, view and length.
    virtual void SetRange();
    // SetRange and repaint.
    virtual void SetRangeEx();

    void InitControl(PaintManager* manager) override;
    void SetControlRect(CRect rect) override;
    void DrawControl(cairo_t* cr, CRect clip) override;
    int PtInRect(CPoint pt) const override;
    long OnControlMouseMove(unsigned flags, CPoint pt) override;
    long OnControlLButtonDown(unsigned flags, CPoint pt) override;
    long OnControlLButtonUp(unsigned flags, CPoint pt) override;

    void SetScrollInfo(int range, int pos, int view, int step);
    void SetScrollMaxRange(int range);
    // 0 means: the bar's length, or range / 10 when the length x 10 is below the range.
    void SetScrollSize(int view);
    void SetScrollCurrentPos(int pos);
    void SetScrollFinalPos();
    void SetScrollStep(int step);
    void SetArrowSize(int arrow);
    // Moves by rows x step, clamped; NOTIFY_POSITION on change. Returns the position.
    int ScrollRow(int rows);

    int GetScrollCurrentPos() const { return pos_; }
    int GetScrollMaxRange() const { return range_; }
    int GetScrollSize() const { return EffectiveView(); }
    int GetScrollStep() const { return step_; }
    int GetMaxPos() const;
    // True while a move is being reported to the parent.
    bool IsChangeing() const { return changing_; }
    bool IsVertical() const { return vertical_; }
    State GetState() const { return state_; }
    // Window coordinates.
    CRect GetThumbRect() const;
    CRect GetTrackRect() const;

protected:
    enum class Event { Move, Press, Release };
    // The state machine: the new state for an event at pt (no drawing).
    void InputStep(Event event, CPoint pt);
    void SetState(State state);
    void SetPosition(int pos, bool notify);
    // Drawing: the cache holds the bar with the thumb normal (frame 0) and hot (frame 1).
    void RenderFrames(cairo_t* screen);

    int Along(CPoint pt) const { return vertical_ ? pt.y : pt.x; }
    int Start() const { return vertical_ ? rect_.top : rect_.left; }
    int Length() const { return vertical_ ? rect_.Height() : rect_.Width(); }
    int Track() const;
    int EffectiveView() const;
    int ThumbLength() const;
    int ThumbOffset() const; // from the track's start

    bool vertical_;
    int range_ = 1000;
    int pos_ = 0;
    int view_ = 0;
    int step_ = 10;
    int arrow_ = 0;
    State state_ = Idle;
    bool changing_ = false;
    int dragAnchor_ = 0;       // pointer coordinate at the press
    int dragThumbOffset_ = 0;  // thumb offset at the press
};

class PELTA_API CScrollVertical : public MScroll {
public:
    CScrollVertical(MObject* parent, unsigned id, CRect rect) : MScroll(parent, id, rect, true) {}
};

class PELTA_API CScrollHorizontal : public MScroll {
public:
    CScrollHorizontal(MObject* parent, unsigned id, CRect rect) : MScroll(parent, id, rect, false) {}
};

} // namespace Pelta
