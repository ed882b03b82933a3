// CirclePalette: a colour wheel picture; the colour under the thumb is the chosen colour.
//
// Mouse state: 0 idle, 1 over the thumb, 2 dragging.
//   event   | condition                                      | effect
//   press   | enabled                                        | state 2 when on the thumb; MoveThumbPos(pt)
//   move    | state 2, moved >= 6 px in x or y since the last| MoveThumbPos(pt)
//           | accepted point                                 |
//   move    | state 2, smaller move                          | nothing
//   move    | otherwise                                      | state 1 on the thumb, else 0
//   release |                                                | state 1 on the thumb, else 0
// MoveThumbPos(pt): a point more than 65 px from the control's centre, or where the wheel picture
// shows nothing, changes nothing. Otherwise the point is remembered; when the thumb (10 x 10 around
// the point) moves, the colour of the wheel at the point is taken, the control repaints (content)
// and NOTIFY_COLOR (0, colour) is sent.
//
// The colour is read from the wheel as this control draws it (the picture scaled over the control),
// which is what the window shows there unless something covers the wheel.
#pragma once

#include <optional>

#include "pelta/core/control_font.h"
#include "pelta/keyboard/color_math.h"

namespace Pelta {

class PELTA_API CirclePalette : public MControlFont {
public:
    static constexpr int kWheelRadius = 65;
    static constexpr int kDragStep = 6;

    CirclePalette(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled);

    COLORREF GetSelectColor() const { return colour_; }
    void MoveThumbPos(CPoint pt);
    // Puts the thumb where the wheel shows the colour nearest to `colour` (a colour chosen
    // elsewhere); no notification. False when there is no wheel to search.
    bool SetSelectColor(COLORREF colour);
    int GetDistanse(CPoint pt) const;
    int SetImage(const char16_t* file, int count) override;
    CRect GetThumbRect() const { return thumb_; }
    int GetMouseState() const { return mouse_; }

    void SetControlRect(CRect rect) override;
    long OnControlMouseMove(unsigned flags, CPoint pt) override;
    long OnControlLButtonDown(unsigned flags, CPoint pt) override;
    long OnControlLButtonUp(unsigned flags, CPoint pt) override;
    void DrawControl(cairo_t* cr, CRect clip) override;

private:
    // The wheel as drawn, at control size; rebuilt when the size or the picture changes.
    void RenderWheel();
    std::optional<COLORREF> WheelColorAt(CPoint pt);

    CRect thumb_;
    CPoint last_;
    int mouse_ = 0;
    COLORREF colour_ = 0x0000FF;
    SurfacePtr wheel_;
    bool wheelStale_ = true;
};

void RegisterCirclePalette();

} // namespace Pelta
