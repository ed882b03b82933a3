// MPanel: a control with children of its own (areas and controls, each list locked) and two 7-pixel
// scroll bars in its control list: vertical id 1 along the right edge, horizontal id 2 along the
// bottom. Children live in content coordinates: while scrolling is on and the content is larger than
// the panel, the children are drawn shifted by the scroll positions and clipped to the panel, and
// the mouse points given to them are shifted back (the bars always see window coordinates).
//
// Notifications of children go up through OnMessage; the bars' position reports stay inside and
// scroll the content.
#pragma once

#include <memory>

#include "pelta/controls/scroll_bar.h"
#include "pelta/core/control_font.h"

namespace Pelta {

class PELTA_API MPanel : public MControlFont {
public:
    static constexpr int kScrollBarSize = 7;

    MPanel(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled,
           int response = 1);

    // The factory for the panel's own lists (kind 0 area, 1 control); null for an unknown class name.
    virtual MControl* CreateArea(const char16_t* className, unsigned id, CRect rect, const char16_t* text, int p1,
                                 int p2);
    virtual MControl* CreateControl(unsigned kind, MObject* parent, const char16_t* className, unsigned id,
                                    CRect rect, const char16_t* text, int p1, int p2);
    virtual MControl* CreateControl(const char16_t* className, unsigned id, CRect rect, const char16_t* text, int p1,
                                    int p2);
    virtual long OnControlKeyUp(unsigned, unsigned, unsigned) { return 0; }
    // Takes a control made elsewhere (a derived panel's own parts). The bars stay on top.
    MControl* AddControl(std::unique_ptr<MControl> control, int kind = 1);

    long OnBaseMessage(unsigned id, unsigned code, unsigned wParam, long lParam) override;
    long OnMessage(unsigned id, unsigned code, unsigned wParam, long lParam) override;
    long OnControlUpdate(CRect area, int changed, MControl* control) override;
    void InitControl(PaintManager* manager) override;
    void SetControlRect(CRect rect) override;
    int OnMousePointChange(CPoint& pt) override;
    int DrawSubControls(cairo_t* cr, CRect clip) override;
    long OnControlScroll(int direction, unsigned down, CPoint pt) override;
    // Every child's cache, not only those under the panel: scrolling brings the others into view.
    void SetUpdate(int update, unsigned long reserved = 0) override;

    void SetEnableScroll(int enable);
    int GetEnableScroll() const { return enableScroll_; }
    // Content size; the bars are fed from it at once.
    void SetVirtualWidth(int width);
    void SetVirtualHeight(int height);
    int GetVirtualWidth() const { return virtualWidth_; }
    int GetVirtualHeight() const { return virtualHeight_; }
    CScrollVertical* GetScrollVertical() const;
    CScrollHorizontal* GetScrollHorizontal() const;
    // Gives each bar its content size as range and the panel's size as view; a bar shows only while
    // its content exceeds the panel (and scrolling is on).
    void ResetScrollBars();
    // The offset the content is shifted by now ((0, 0) unless scrolling).
    CPoint GetScrollOffset() const;
    // True while the content is shifted and clipped.
    bool IsScrolling() const;

protected:
    // A bar moved: the content is drawn anew.
    virtual void OnScrollPositionChange();
    void KeepScrollBarsOnTop();
    static bool IsScrollBar(const MControl* c) { return c->GetControlID() == 1 || c->GetControlID() == 2; }

    int enableScroll_ = 1;
    int virtualWidth_ = 0;
    int virtualHeight_ = 0;
};

} // namespace Pelta
