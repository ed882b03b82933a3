/*
 * Keeps a locked list of device entries, lays out one row for each shown entry, and paints, hovers
 * and presses those rows. Each state change recounts the connected and no-access entries and
 * reruns LayoutLocked, which gives every entry either its row rect or an empty one. HitLocked and
 * DrawControl then work only from those rects and states. The helpers named Locked expect the
 * caller to hold lock_; repaint requests and NOTIFY_PRESS are made only after the lock is
 * released.
 */
#include "pelta/keyboard/device_ctrl.h"

#include "pelta/core/factory.h"
#include "pelta/core/paint_manager.h"
#include "pelta/keyboard/draw_support.h"

namespace Pelta {
namespace {

// ARGB text colour of entries without access.
constexpr uint32_t kNoAccessColour = 0xFFE0A040;

// Only connected and listed entries can be hovered, pressed or become current.
bool Pressable(int state) { return state == DEVICE_CONNECTED || state == DEVICE_LISTED; }

} // namespace

CDeviceCtrl::CDeviceCtrl(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible,
                         int enabled)
    : MControlFont(parent, id, rect, title, visible, enabled, 1) {}

void CDeviceCtrl::AddDevice(const std::u16string& name, int param1, int param2, int deviceType, bool listed) {
    std::lock_guard lock(lock_);
    auto item = std::make_unique<DeviceItem>();
    item->name = name;
    item->param1 = param1;
    item->param2 = param2;
    item->deviceType = deviceType;
    item->listed = listed;
    // An unlisted entry stays hidden until SetDeviceState gives it another state.
    item->state = listed ? DEVICE_LISTED : DEVICE_HIDDEN;
    items_.push_back(std::move(item));
    LayoutLocked();
}

void CDeviceCtrl::SetDeviceState(int deviceType, int state) {
    {
        std::lock_guard lock(lock_);
        // Only the first entry of the type changes. An unknown type changes no entry, but the
        // counts and the layout are still redone.
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i]->deviceType == deviceType) {
                items_[i]->state = state;
                // Hidden or no-access states leave the current device as it was.
                if (Pressable(state)) currentIndex_ = static_cast<int>(i);
                break;
            }
        // The counts are rebuilt from every entry rather than adjusted.
        connected_ = 0;
        noAccess_ = 0;
        for (const auto& item : items_) {
            if (item->state == DEVICE_CONNECTED) ++connected_;
            if (item->state == DEVICE_NO_ACCESS) ++noAccess_;
        }
        LayoutLocked();
    }
    UpdateControl(1, 0);
}

void CDeviceCtrl::ResetAllState() {
    {
        std::lock_guard lock(lock_);
        for (const auto& item : items_) item->state = DEVICE_HIDDEN;
        // connected_ is left as it was; with every entry hidden, LayoutLocked still gives no rows.
        noAccess_ = 0;
        LayoutLocked();
    }
    UpdateControl(1, 0);
}

int CDeviceCtrl::GetCurDeviceType() const {
    std::lock_guard lock(lock_);
    // 0 stands for no device: nothing connected, or no valid current index.
    if (connected_ == 0 || currentIndex_ < 0 || currentIndex_ >= static_cast<int>(items_.size())) return 0;
    return items_[static_cast<size_t>(currentIndex_)]->deviceType;
}

int CDeviceCtrl::GetConnectCount() const {
    std::lock_guard lock(lock_);
    return connected_;
}

void CDeviceCtrl::ClearList() {
    {
        std::lock_guard lock(lock_);
        items_.clear();
        connected_ = 0;
        noAccess_ = 0;
        hovered_ = -1;
        currentIndex_ = -1;
    }
    UpdateControl(1, 0);
}

void CDeviceCtrl::SetNoAccessNote(const std::u16string& note) {
    {
        std::lock_guard lock(lock_);
        noAccessNote_ = note;
    }
    UpdateControl(1, 0);
}

std::vector<DeviceItem> CDeviceCtrl::GetItems() const {
    std::lock_guard lock(lock_);
    std::vector<DeviceItem> out;
    // The caller gets copies, so it can read them without the lock.
    for (const auto& item : items_) out.push_back(*item);
    return out;
}

int CDeviceCtrl::GetHoverIndex() const {
    std::lock_guard lock(lock_);
    return hovered_;
}

int CDeviceCtrl::GetCurIndex() const {
    std::lock_guard lock(lock_);
    return currentIndex_;
}

void CDeviceCtrl::SetControlRect(CRect rect) {
    std::lock_guard lock(lock_);
    rect_ = rect;
    // Rows are laid out again at once for the new width.
    LayoutLocked();
}

void CDeviceCtrl::LayoutLocked() {
    // Rows are as wide as the control and kRowHeight tall, spaced kRowPitch apart: two connected
    // entries and one listed entry get rows at y 0, 50 and 100, each 38 pixels tall.
    CRect row(0, 0, rect_.Width(), kRowHeight);
    // Every rect is cleared first, so hidden entries and rows from an earlier layout keep no rect
    // that could be hit or drawn.
    for (const auto& item : items_) item->rect = {};
    if (connected_ == 0 && noAccess_ == 0) return; // nothing is drawn, so nothing can be hit
    for (int pass : {DEVICE_CONNECTED, DEVICE_NO_ACCESS, DEVICE_LISTED})
        for (const auto& item : items_)
            if (item->state == pass) {
                item->rect = row;
                row = row.Offset(0, kRowPitch);
            }
}

int CDeviceCtrl::HitLocked(CPoint pt) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        const DeviceItem& item = *items_[i];
        // Row rects are relative, so they are moved by the control's origin before the test;
        // no-access rows are never hit.
        if (Pressable(item.state) && item.rect.Offset(rect_.left, rect_.top).PtInRect(pt))
            return static_cast<int>(i);
    }
    return -1;
}

bool CDeviceCtrl::TrackLocked(CPoint pt, CursorKind& cursor) {
    const int before = hovered_;
    if (!rect_.PtInRect(pt)) {
        hovered_ = -1;
        cursor = CursorKind::Arrow;
        return before != hovered_;
    }
    // While the pointer stays in the hovered row and that row is still pressable, the list is not
    // searched and no change is reported.
    if (hovered_ >= 0 && hovered_ < static_cast<int>(items_.size()) &&
        Pressable(items_[static_cast<size_t>(hovered_)]->state) &&
        items_[static_cast<size_t>(hovered_)]->rect.Offset(rect_.left, rect_.top).PtInRect(pt)) {
        cursor = CursorKind::Hand;
        return false;
    }
    hovered_ = HitLocked(pt);
    cursor = hovered_ >= 0 ? CursorKind::Hand : CursorKind::Arrow;
    return before != hovered_;
}

long CDeviceCtrl::OnControlMouseMove(unsigned, CPoint pt) {
    if (!enabled_) return 0;
    CursorKind cursor = CursorKind::Unset;
    bool changed;
    {
        std::lock_guard lock(lock_);
        changed = TrackLocked(pt, cursor);
    }
    // The cursor is applied only while the pointer is inside the control; the arrow chosen for
    // outside is not set.
    if (manager_ && cursor != CursorKind::Unset && rect_.PtInRect(pt)) manager_->SetCursor(cursor);
    if (changed) UpdateControl(1, 0);
    return rect_.PtInRect(pt) ? 1 : 0;
}

long CDeviceCtrl::OnControlLButtonDown(unsigned, CPoint pt) {
    if (!enabled_ || !rect_.PtInRect(pt)) return 0;
    int pressed;
    {
        std::lock_guard lock(lock_);
        // The press is judged where it happens, not only where the last move left the hover.
        CursorKind cursor = CursorKind::Unset;
        TrackLocked(pt, cursor);
        pressed = hovered_;
        // A press outside any pressable row leaves the current device as it was.
        if (pressed >= 0) currentIndex_ = pressed;
    }
    if (pressed < 0) return 0;
    SendMessageW(NOTIFY_PRESS, static_cast<unsigned>(pressed), 0);
    return 1;
}

void CDeviceCtrl::DrawControl(cairo_t* cr, CRect) {
    const int w = rect_.Width(), h = rect_.Height();
    if (w <= 0 || h <= 0) return;
    // The cache is redrawn only when UpdateMemDC returns true; otherwise the surface from the last
    // paint is shown unchanged.
    if (UpdateMemDC(w, h)) {
        ContextPtr cache(cairo_create(GetMemSurface()));
        KeyboardDraw::CopyBackground(cache.get(), cr, rect_, 0);
        std::lock_guard lock(lock_);
        // This follows the same rule as LayoutLocked: with nothing connected and nothing without
        // access, no entry is drawn.
        if (connected_ > 0 || noAccess_ > 0) {
            const FontSpec font = GetFontSpec();
            for (int pass : {DEVICE_CONNECTED, DEVICE_NO_ACCESS, DEVICE_LISTED})
                for (const auto& item : items_) {
                    if (item->state != pass || item->rect.IsRectEmpty()) continue;
                    // Connected rows use frame 1 of the grid; the others use frame 0.
                    DrawFrameGrid(cache.get(), pass == DEVICE_CONNECTED ? 1 : 0, item->rect, kGridBorder);
                    const bool blocked = pass == DEVICE_NO_ACCESS;
                    const std::u16string text =
                        blocked && !noAccessNote_.empty() ? item->name + u" \u2014 " + noAccessNote_ : item->name;
                    const uint32_t colour = pass == DEVICE_CONNECTED ? textColour_ : blocked ? kNoAccessColour : 0xFF808080;
                    MRender::DrawText(cache.get(), item->rect, text, colour, font, {1, 4});
                }
        }
        cairo_surface_flush(GetMemSurface());
    }
    // The cache is drawn whenever it exists, even when it was not redrawn this time.
    if (GetMemSurface()) MRender::DrawImage(cr, GetMemSurface(), rect_, 0, 0, w, h);
}

// Lets the factory make a CDeviceCtrl by that class name.
void RegisterDeviceCtrl() {
    ControlFactory::Register(u"CDeviceCtrl", [](MObject* parent, unsigned id, CRect rect, const std::u16string& title,
                                                int visible, int enabled) -> std::unique_ptr<MControl> {
        return std::make_unique<CDeviceCtrl>(parent, id, rect, title, visible, enabled);
    });
}

} // namespace Pelta
