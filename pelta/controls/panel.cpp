/*
 * Implements MPanel, a container whose constructor puts two scroll bars (ids 1 and 2) into its
 * control list and then keeps them at the end of that list, so they are drawn after the content
 * and over it. Children are made through ControlFactory or handed in through AddControl, and they
 * take the panel's manager. The content size feeds the bars through ResetScrollBars. A bar's
 * position report comes back through OnBaseMessage, drops every content cache and repaints.
 * GetScrollOffset ties three coordinate paths together: mouse points are shifted into content
 * coordinates, update rectangles are shifted out of them, and DrawSubControls draws the content
 * through a shifted layer.
 */
#include "pelta/controls/panel.h"

#include "pelta/core/factory.h"
#include "pelta/core/paint_manager.h"

namespace Pelta {

MPanel::MPanel(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled,
               int response)
    : MControlFont(parent, id, rect, title, visible, enabled, response) {
    // Ids 1 and 2 are how GetScrollVertical, GetScrollHorizontal and IsScrollBar find the bars
    // later; their rectangles stay empty until SetControlRect places them.
    AddChild(std::make_unique<CScrollVertical>(this, 1, CRect{}), 1);
    AddChild(std::make_unique<CScrollHorizontal>(this, 2, CRect{}), 1);
    MPanel::SetControlRect(rect);
}

CScrollVertical* MPanel::GetScrollVertical() const {
    // A child with id 1 that is not a CScrollVertical is passed over and the search goes on; the
    // result is null when no child matches.
    for (MControl* c : GetControls())
        if (c->GetControlID() == 1)
            if (auto* bar = dynamic_cast<CScrollVertical*>(c)) return bar;
    return nullptr;
}

CScrollHorizontal* MPanel::GetScrollHorizontal() const {
    for (MControl* c : GetControls())
        if (c->GetControlID() == 2)
            if (auto* bar = dynamic_cast<CScrollHorizontal*>(c)) return bar;
    return nullptr;
}

// --- children ---------------------------------------------------------------------------------

MControl* MPanel::CreateArea(const char16_t* className, unsigned id, CRect rect, const char16_t* text, int p1,
                             int p2) {
    return CreateControl(0, this, className, id, rect, text, p1, p2);
}

MControl* MPanel::CreateControl(const char16_t* className, unsigned id, CRect rect, const char16_t* text, int p1,
                                int p2) {
    return CreateControl(1, this, className, id, rect, text, p1, p2);
}

MControl* MPanel::CreateControl(unsigned kind, MObject* parent, const char16_t* className, unsigned id, CRect rect,
                                const char16_t* text, int p1, int p2) {
    // Kinds above 1 and a null class name are refused before the factory runs; a null text is
    // passed on as an empty string.
    if (kind > 1 || !className) return nullptr;
    std::unique_ptr<MControl> control =
        ControlFactory::Create(className, ControlFactory::Panel, parent, id, rect, text ? text : u"", p1, p2);
    if (!control) return nullptr;
    return AddControl(std::move(control), static_cast<int>(kind));
}

MControl* MPanel::AddControl(std::unique_ptr<MControl> control, int kind) {
    MControl* raw = control.get();
    // On refusal the control is destroyed on return, because the unique_ptr still owns it.
    if (!raw || kind < 0 || kind > 1) return nullptr;
    // Without a manager yet, InitControl hands it on later.
    if (manager_ && raw->GetManager() != manager_) raw->SetManager(manager_);
    AddChild(std::move(control), kind);
    if (kind == 1) KeepScrollBarsOnTop();
    // changed = 1 also drops the new child's own cache before its rectangle is passed up for
    // repainting.
    if (raw->IsVisible()) OnControlUpdate(raw->GetRect(), 1, raw);
    return raw;
}

void MPanel::KeepScrollBarsOnTop() {
    // Re-appending moves them to the end of the list: drawn last, hit first.
    for (MControl* c : GetControls())
        if (IsScrollBar(c) && dynamic_cast<MScroll*>(c))
            if (std::unique_ptr<MControl> bar = controls_.Take(c)) controls_.Add(std::move(bar));
}

void MPanel::InitControl(PaintManager* manager) {
    for (MControl* c : GetAreas()) c->SetManager(manager);
    for (MControl* c : GetControls()) c->SetManager(manager);
}

// --- scrolling --------------------------------------------------------------------------------

void MPanel::SetControlRect(CRect rect) {
    rect_ = rect;
    // The content size is cleared on every resize, so an owner that scrolls must call
    // SetVirtualWidth/Height again afterwards. The two bars overlap in the bottom-right 7×7
    // corner.
    virtualWidth_ = virtualHeight_ = 0;
    if (CScrollVertical* v = GetScrollVertical())
        v->SetControlRect(CRect{rect.right - kScrollBarSize, rect.top, rect.right, rect.bottom});
    if (CScrollHorizontal* h = GetScrollHorizontal())
        h->SetControlRect(CRect{rect.left, rect.bottom - kScrollBarSize, rect.right, rect.bottom});
    ResetScrollBars();
}

void MPanel::ResetScrollBars() {
    // With scrolling off, each bar gets a range of 0, while its current position and step are
    // passed back unchanged.
    const bool on = enableScroll_ != 0;
    if (CScrollVertical* v = GetScrollVertical())
        v->SetScrollInfo(on ? virtualHeight_ : 0, v->GetScrollCurrentPos(), rect_.Height(), v->GetScrollStep());
    if (CScrollHorizontal* h = GetScrollHorizontal())
        h->SetScrollInfo(on ? virtualWidth_ : 0, h->GetScrollCurrentPos(), rect_.Width(), h->GetScrollStep());
}

void MPanel::SetEnableScroll(int enable) {
    // This compares truth values, so changing 1 to 5 does nothing; only a switch between zero and
    // non-zero resets the bars and redraws the content.
    if (!enableScroll_ == !enable) return;
    enableScroll_ = enable ? 1 : 0;
    ResetScrollBars();
    OnScrollPositionChange();
}

void MPanel::SetVirtualWidth(int width) {
    virtualWidth_ = std::max(0, width);
    ResetScrollBars();
}

void MPanel::SetVirtualHeight(int height) {
    virtualHeight_ = std::max(0, height);
    ResetScrollBars();
}

bool MPanel::IsScrolling() const {
    if (!enableScroll_) return false;
    const CScrollVertical* v = GetScrollVertical();
    const CScrollHorizontal* h = GetScrollHorizontal();
    // If scrolling is on but both bars are hidden, this counts as not scrolling, and the content
    // is drawn unshifted and unclipped.
    return (v && v->IsVisible()) || (h && h->IsVisible());
}

CPoint MPanel::GetScrollOffset() const {
    if (!enableScroll_) return {};
    CPoint off;
    // Each axis is read only from a visible bar: a vertical position of 40 with the horizontal bar
    // hidden gives (0, 40).
    if (const CScrollVertical* v = GetScrollVertical(); v && v->IsVisible()) off.y = v->GetScrollCurrentPos();
    if (const CScrollHorizontal* h = GetScrollHorizontal(); h && h->IsVisible()) off.x = h->GetScrollCurrentPos();
    return off;
}

int MPanel::OnMousePointChange(CPoint& pt) {
    const CPoint off = GetScrollOffset();
    // Content coordinates are window coordinates plus the offset: a press at (10, 20) with offset
    // (0, 40) reaches the children as (10, 60).
    pt.x += off.x;
    pt.y += off.y;
    return off.x || off.y ? 1 : 0;
}

void MPanel::OnScrollPositionChange() {
    // Every content child's cache is dropped, not only the ones in view; the bars' caches are left
    // alone.
    for (MControl* c : GetAreas()) c->SetUpdate(0);
    for (MControl* c : GetControls())
        if (!IsScrollBar(c)) c->SetUpdate(0);
    UpdateControl(0, 0);
}

long MPanel::OnControlScroll(int, unsigned down, CPoint) {
    CScrollVertical* v = GetScrollVertical();
    if (!enableScroll_ || !v || !v->IsVisible()) return 0;
    const int before = v->GetScrollCurrentPos();
    // Only the vertical bar responds to the wheel, two rows per notch. The result is 1 only if the
    // position really moved, so a notch at either end returns 0.
    return v->ScrollRow(down ? 2 : -2) != before ? 1 : 0;
}

// --- upward channels --------------------------------------------------------------------------

long MPanel::OnBaseMessage(unsigned id, unsigned code, unsigned wParam, long lParam) {
    // The repaint happens here, before OnMessage, which then stops the report from going further
    // up.
    if ((id == 1 || id == 2) && code == NOTIFY_POSITION) OnScrollPositionChange();
    return OnMessage(id, code, wParam, lParam);
}

long MPanel::OnMessage(unsigned id, unsigned code, unsigned wParam, long lParam) {
    if ((id == 1 || id == 2) && code == NOTIFY_POSITION) return 0; // the panel's own bars
    return parent_ ? parent_->OnBaseMessage(id, code, wParam, lParam) : 0;
}

void MPanel::SetUpdate(int update, unsigned long reserved) {
    update_ = update;
    for (MControl* c : GetAreas()) c->SetUpdate(update, reserved);
    for (MControl* c : GetControls()) c->SetUpdate(update, reserved);
}

long MPanel::OnControlUpdate(CRect area, int changed, MControl* control) {
    // With a null control nothing is dropped here, and every sibling below counts as later.
    if (changed && control) control->SetUpdate(0);
    // A bar's area is already in window coordinates and nothing is drawn over it, so it is passed
    // up without widening.
    const bool bar = control && IsScrollBar(control) && dynamic_cast<MScroll*>(control);
    CRect widened = area;
    if (!bar) {
        // Later content siblings are drawn on top of the area: their caches are stale too.
        bool after = control == nullptr;
        // Areas are walked before controls, so for an area every control counts as later. Siblings
        // are tested against the original area, not against the growing union.
        for (const auto& list : {GetAreas(), GetControls()})
            for (MControl* c : list) {
                if (c == control) {
                    after = true;
                } else if (after && !IsScrollBar(c) && c->IsVisible() && c->GetRect().Intersects(area)) {
                    c->SetUpdate(0);
                    widened = widened.Union(c->GetRect());
                }
            }
        const CPoint off = GetScrollOffset();
        // Converts back to window coordinates: a child at content y 100 to 130 with offset 40
        // repaints y 60 to 90, and while scrolling only the part inside the panel is kept.
        widened = widened.Offset(-off.x, -off.y);
        if (IsScrolling()) widened = widened.Intersect(rect_);
        // The bars lie over the content.
        for (MControl* c : GetControls())
            if (IsScrollBar(c) && c->IsVisible() && c->GetRect().Intersects(widened)) c->SetUpdate(0);
    }
    if (widened.IsRectEmpty() || !visible_) return 0;
    // Only a part of the panel changed: its own cache stays.
    return parent_ ? parent_->OnControlUpdate(widened, 0, this) : 0;
}

// --- drawing ----------------------------------------------------------------------------------

int MPanel::DrawSubControls(cairo_t* cr, CRect clip) {
    const std::vector<MControl*> children = GetControls();
    if (!IsScrolling()) {
        for (MControl* c : children)
            if (c->IsVisible() && !IsScrollBar(c)) c->Draw(cr, clip);
    } else if (const CRect view = rect_.Intersect(clip); !view.IsRectEmpty()) {
        // The content is drawn into a layer in content coordinates, over a copy of what lies under
        // the panel, so children that copy their background find it at their own coordinates.
        const CPoint off = GetScrollOffset();
        // The layer covers only the visible part of the panel; if it cannot be created, the method
        // returns 0 and the bars are not drawn either.
        SurfacePtr layer = CreateArgbSurface(view.Width(), view.Height());
        if (!layer) return 0;
        cairo_surface_t* below = cairo_get_target(cr);
        // Pending drawing must reach the target surface before it is read back as the layer's
        // background.
        cairo_surface_flush(below);
        {
            ContextPtr lc(cairo_create(layer.get()));
            cairo_set_operator(lc.get(), CAIRO_OPERATOR_SOURCE);
            cairo_set_source_surface(lc.get(), below, -view.left, -view.top);
            cairo_paint(lc.get());
        }
        cairo_surface_mark_dirty(layer.get());
        // With this offset, content point (view.left + off.x, view.top + off.y) lands on layer
        // pixel (0, 0): with view.top 60 and off.y 40, content y 100 becomes the layer's first
        // row.
        cairo_surface_set_device_offset(layer.get(), -(view.left + off.x), -(view.top + off.y));
        {
            ContextPtr lc(cairo_create(layer.get()));
            const CRect contentClip = view.Offset(off.x, off.y);
            cairo_rectangle(lc.get(), contentClip.left, contentClip.top, contentClip.Width(), contentClip.Height());
            cairo_clip(lc.get());
            for (MControl* c : children)
                if (c->IsVisible() && !IsScrollBar(c)) c->Draw(lc.get(), contentClip);
        }
        cairo_surface_flush(layer.get());
        cairo_save(cr);
        // SOURCE replaces rather than blends, because the layer already holds the background
        // copied from below.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, layer.get(), -off.x, -off.y);
        cairo_rectangle(cr, view.left, view.top, view.Width(), view.Height());
        cairo_fill(cr);
        cairo_restore(cr);
    }
    // Drawn last, in window coordinates and with the caller's clip, so the bars lie over the
    // scrolled content.
    for (MControl* c : children)
        if (c->IsVisible() && IsScrollBar(c)) c->Draw(cr, clip);
    return 1;
}

} // namespace Pelta
