// MLevelCtrl: a row of segments for the values min..max; the segments up to the level are lit and
// the title with the level (and "%" when the maximum is 100) is written below them.
//
//   event / operation        | effect
//   SetRangeValue(min, max)  | stored; the level is not clamped, nothing repainted
//   SetLevelValue(v)         | clamped to [min, max]; repaint (content) when it changed
//   release on a segment     | enabled: level := that segment's value; when it changed, NOTIFY_CLICK
//                            | (level, 0) and repaint (content)
//   release elsewhere        | nothing
// Segment k (value min + k) is at x = k x (w + 5), w = (width - 5 n) / n wide, 12 tall, n = max - min + 1.
#pragma once

#include "pelta/core/control_font.h"

namespace Pelta {

class PELTA_API MLevelCtrl : public MControlFont {
public:
    static constexpr int kBarHeight = 12;
    static constexpr int kGap = 5;

    MLevelCtrl(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled);

    void SetRangeValue(int minimum, int maximum);
    void SetLevelValue(int value);
    int GetLevelValue() const { return level_; }
    void SetShowText(int show) { showText_ = show; }
    // The segment of `value` in window coordinates; empty when the range or the width leaves no room.
    CRect SegmentRect(int value) const;
    // "title" + level + "%" when the maximum is 100.
    std::u16string Caption() const;

    long OnControlLButtonUp(unsigned flags, CPoint pt) override;
    void DrawControl(cairo_t* cr, CRect clip) override;

private:
    int level_ = 0;
    int min_ = 0;
    int max_ = 15;
    int showText_ = 1;
};

void RegisterLevelCtrl();

} // namespace Pelta
