/*
 * Implements a combo box whose drop-down list lives in its own popup window. MComboBox keeps the
 * items, the selection and the shown title under lock_, and releasing a click on it opens a
 * CComboBoxWnd whose CComboBoxList gets a copy of the items. A row click in the list becomes
 * NOTIFY_CLICK with lParam kRowClick; the popup passes it through OnMessage to the combo's
 * OnBaseMessage, where the combo selects the row, notifies its owner and closes the popup. Closing
 * destroys only the window, and its OnDestroy sends NOTIFY_POPUPCLOSED so the combo drops its open
 * frame.
 */
#include "pelta/controls/combo_box.h"

#include <algorithm>

#include "pelta/core/factory.h"
#include "pelta/core/manager.h"
#include "pelta/core/paint_manager.h"
#include "pelta/core/window.h"

namespace Pelta {

namespace {
constexpr unsigned kListId = 100;
constexpr int kMaxRows = 5;     // rows shown at most; 6 items or more scroll
constexpr int kListPadding = 6; // above and below the rows
constexpr ARGB kGrey = 0xFF808080;
constexpr ARGB kListText = 0xFFFFFFFF;
// Built-in look for a skin without a combo picture: body per state and the arrow.
constexpr ARGB kBody[4] = {0xFF1E2A30, 0xFF26363E, 0xFF2E444E, 0xFF1A1A1A};
constexpr ARGB kArrow = 0xFFB0B0B0;
} // namespace

// --- CComboBoxList ----------------------------------------------------------------------------

CComboBoxList::CComboBoxList(MObject* parent, unsigned id, CRect rect, int visible, int enabled)
    : MPanel(parent, id, rect, u"", visible, enabled) {
    textColour_ = kListText;
}

int CComboBoxList::AddItem(const std::u16string& text, long data, const std::u16string& icon, ARGB colour) {
    int count = 0;
    {
        std::lock_guard lock(lock_);
        items_.push_back({text, icon, data, colour, {}});
        count = static_cast<int>(items_.size());
    }
    // The virtual height is set after the lock is released; adding a third item sets it to 3 ×
    // kRowHeight and returns 2.
    SetVirtualHeight(count * kRowHeight);
    UpdateControl(1, 0);
    return count - 1;
}

int CComboBoxList::GetCount() const {
    std::lock_guard lock(lock_);
    return static_cast<int>(items_.size());
}

void CComboBoxList::SetControlRect(CRect rect) {
    MPanel::SetControlRect(rect);
    // Keeps the scroll range tied to the item count after a resize.
    SetVirtualHeight(GetCount() * kRowHeight);
}

void CComboBoxList::SetCurSel(int row) {
    // Any out-of-range row means no selection: row 7 in a five-item list becomes -1.
    if (row < -1 || row >= GetCount()) row = -1;
    if (row == selected_) return;
    selected_ = row;
    UpdateControl(1, 0);
}

void CComboBoxList::EnsureVisible(int row) {
    CScrollVertical* v = GetScrollVertical();
    // Without a visible vertical scroll bar nothing is scrolled, and -1 is ignored.
    if (!v || !v->IsVisible() || row < 0) return;
    const int top = row * kRowHeight, pos = v->GetScrollCurrentPos();
    if (top < pos)
        v->SetScrollCurrentPos(top);
    else if (top + kRowHeight > pos + rect_.Height())
        v->SetScrollCurrentPos(top + kRowHeight - rect_.Height());
    OnScrollPositionChange();
}

void CComboBoxList::OnScrollPositionChange() {
    MPanel::OnScrollPositionChange();
    // Rows are drawn into the cache at their scroll offsets, so each scroll rebuilds it with flag
    // 1.
    UpdateControl(1, 0);
}

CRect CComboBoxList::RowRect(int row) const {
    const int off = GetScrollOffset().y;
    const CScrollVertical* v = GetScrollVertical();
    const int right = rect_.right - (v && v->IsVisible() ? kScrollBarSize : 0);
    // Returns screen coordinates, moved up by the scroll offset and narrowed by the scroll bar
    // when it shows.
    return CRect{rect_.left, rect_.top + row * kRowHeight - off, right, rect_.top + (row + 1) * kRowHeight - off};
}

int CComboBoxList::RowAt(CPoint pt) const {
    if (!rect_.PtInRect(pt)) return -1;
    const int row = (pt.y - rect_.top + GetScrollOffset().y) / kRowHeight;
    // Rechecking against RowRect keeps points over the scroll bar or past the last row from
    // counting as a row.
    return row >= 0 && row < GetCount() && RowRect(row).PtInRect(pt) ? row : -1;
}

long CComboBoxList::OnControlMouseMove(unsigned, CPoint pt) {
    const int row = RowAt(pt);
    if (row != hover_) {
        hover_ = row;
        UpdateControl(1, 0);
    }
    return row >= 0 ? 1 : 0;
}

long CComboBoxList::OnControlLButtonDown(unsigned, CPoint pt) {
    // Keeps the row pressed, or -1 when the press missed every row.
    pressed_ = RowAt(pt);
    return 1;
}

long CComboBoxList::OnControlLButtonUp(unsigned, CPoint pt) {
    const int row = RowAt(pt), pressed = pressed_;
    pressed_ = -1;
    // Only a release over the same row as the press counts as a click; the row goes in wParam, and
    // kRowClick in lParam marks it for the combo.
    if (row >= 0 && row == pressed) SendMessageW(NOTIFY_CLICK, static_cast<unsigned>(row), kRowClick);
    return 1;
}

void CComboBoxList::Render(cairo_t* screen) {
    const int h = rect_.Height();
    ContextPtr cr(cairo_create(GetMemSurface()));
    cairo_surface_t* below = cairo_get_target(screen);
    cairo_surface_flush(below);
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    // Copies what is already painted under the list into the cache with SOURCE, so the rows draw
    // over that background.
    cairo_set_source_surface(cr.get(), below, -rect_.left, -rect_.top);
    cairo_paint(cr.get());
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
    std::vector<ComboItem> items;
    {
        std::lock_guard lock(lock_);
        // Items are copied under the lock and drawn without it.
        items = items_;
    }
    const FontSpec font = GetFontSpec();
    for (int row = 0; row < static_cast<int>(items.size()); ++row) {
        const CRect r = RowRect(row).Offset(-rect_.left, -rect_.top);
        // Rows scrolled wholly out of the list are skipped.
        if (r.bottom <= 0 || r.top >= h) continue;
        // Hover and selection share the one highlight colour.
        if (row == hover_ || row == selected_) MRender::DrawColor(cr.get(), r, Manager::GetSelectColor());
        int textLeft = r.left + 10;
        if (!items[static_cast<size_t>(row)].icon.empty() && manager_)
            if (const ImgResInfo* icon = manager_->AddImgResInfo(items[static_cast<size_t>(row)].icon, 1)) {
                MRender::DrawImage(cr.get(), icon->image->Frame(0),
                                   CRect::FromSize(textLeft, r.top + (r.Height() - icon->frameHeight) / 2,
                                                   icon->frameWidth, icon->frameHeight),
                                   0, 0, icon->frameWidth, icon->frameHeight);
                // The text starts 6 pixels after the icon; without an icon it starts 10 pixels
                // from the left.
                textLeft += icon->frameWidth + 6;
            }
        MRender::DrawText(cr.get(), CRect{textLeft, r.top, r.right - 4, r.bottom}, items[static_cast<size_t>(row)].text,
                          textColour_, font, {0, 4});
    }
    cairo_surface_flush(GetMemSurface());
}

void CComboBoxList::DrawControl(cairo_t* cr, CRect) {
    const int w = rect_.Width(), h = rect_.Height();
    if (w <= 0 || h <= 0) return;
    // The cache is rebuilt only when UpdateMemDC reports it.
    if (UpdateMemDC(w, h)) Render(cr);
    if (GetMemSurface()) MRender::DrawImage(cr, GetMemSurface(), rect_, 0, 0, w, h);
}

// --- CComboBoxWnd -----------------------------------------------------------------------------

void CComboBoxWnd::InitUI(CRect client) {
    // The list fills the popup except 2 pixels on each side and kListPadding above and below.
    const CRect rows{client.left + 2, client.top + kListPadding, client.right - 2, client.bottom - kListPadding};
    list_ = static_cast<CComboBoxList*>(CreateControl(u"CComboBoxList", kListId, rows, u"", 1, 1));
}

long CComboBoxWnd::OnMessage(unsigned id, unsigned code, unsigned wParam, long lParam) {
    // Every list notification goes to the owning combo's OnBaseMessage.
    return parent_ ? parent_->OnBaseMessage(id, code, wParam, lParam) : 0;
}

long CComboBoxWnd::OnDestroy() {
    // Tells the combo it closed, however the window was closed.
    SendMessageToParent(NOTIFY_POPUPCLOSED, 0, 0);
    return 0;
}

// --- MComboBox: items -------------------------------------------------------------------------

MComboBox::MComboBox(MObject* parent, unsigned id, CRect rect, int visible, int enabled)
    : MControlFont(parent, id, rect, u"", visible, enabled, 1) {
    // Starts on the disabled frame when created disabled.
    if (!enabled) state_ = 3;
    ResetTextRect();
}

MComboBox::~MComboBox() {
    if (dropDown_) {
        // Detached first, so the popup no longer refers back to this control while it is
        // destroyed.
        dropDown_->SetParent(nullptr);
        dropDown_->DestroyWindow();
    }
}

int MComboBox::AddItem(const std::u16string& text, long data, const std::u16string& icon, ARGB colour) {
    return InsertItem(-1, text, data, icon, colour);
}

int MComboBox::InsertItem(int index, const std::u16string& text, long data, const std::u16string& icon,
                          ARGB colour) {
    std::lock_guard lock(lock_);
    const int count = static_cast<int>(items_.size());
    // -1 appends; any other index must name an existing item, and the new one goes before it; an
    // index equal to the count is refused.
    if (index < -1 || index > count - 1) return -1;
    const auto at = index == -1 ? items_.end() : items_.begin() + index;
    items_.insert(at, {text, icon, data, colour, {}});
    // With item 2 selected, inserting at 1 moves the selection to 3, and title_ still matches it.
    if (index != -1 && selected_ >= index) ++selected_; // the selected item stays selected
    return static_cast<int>(items_.size()) - 1;
}

bool MComboBox::DeleteItem(int index) {
    {
        std::lock_guard lock(lock_);
        if (!ValidIndex(index)) return false;
        items_.erase(items_.begin() + index);
        // Removing an item before the selection moves it down by one; removing one after it leaves
        // it as it is.
        if (index < selected_) {
            --selected_;
            return true;
        }
        if (index != selected_) return true;
    }
    // Called outside the block because SetCurSel takes lock_ itself.
    SetCurSel(-1); // the selected item went: nothing is shown
    return true;
}

void MComboBox::DelAllItems() {
    {
        std::lock_guard lock(lock_);
        items_.clear();
        selected_ = -1;
        title_.clear();
    }
    UpdateControl(1, 0);
}

bool MComboBox::SetItemData(int index, long data) {
    std::lock_guard lock(lock_);
    if (!ValidIndex(index)) return false;
    items_[static_cast<size_t>(index)].data = data;
    return true;
}

long MComboBox::GetItemData(int index) const {
    std::lock_guard lock(lock_);
    // An invalid index gives 0, the same as an item whose data is 0.
    return ValidIndex(index) ? items_[static_cast<size_t>(index)].data : 0;
}

bool MComboBox::SetItemText(int index, const std::u16string& text) {
    {
        std::lock_guard lock(lock_);
        if (!ValidIndex(index)) return false;
        items_[static_cast<size_t>(index)].text = text;
        if (index == selected_) title_ = text;
    }
    UpdateControl(1, 0);
    return true;
}

std::u16string MComboBox::GetItemText(int index) const {
    std::lock_guard lock(lock_);
    return ValidIndex(index) ? items_[static_cast<size_t>(index)].text : std::u16string();
}

int MComboBox::FindData(long data) const {
    std::lock_guard lock(lock_);
    // Returns the first item whose data matches.
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].data == data) return static_cast<int>(i);
    return -1;
}

bool MComboBox::SelectData(long data) {
    const int index = FindData(data);
    return index >= 0 && SetCurSel(index);
}

bool MComboBox::SetCurSel(int index) {
    {
        std::lock_guard lock(lock_);
        // A bad index fails without any change; -1 clears the title.
        if (index != -1 && !ValidIndex(index)) return false;
        selected_ = index;
        title_ = index == -1 ? std::u16string() : items_[static_cast<size_t>(index)].text;
    }
    // Repaints even when the selection is unchanged, and notifies no one; NOTIFY_CLICK comes only
    // from the drop-down.
    UpdateControl(1, 0);
    return true;
}

int MComboBox::GetCurSel() const {
    std::lock_guard lock(lock_);
    return selected_;
}

long MComboBox::GetCurData() const {
    std::lock_guard lock(lock_);
    return ValidIndex(selected_) ? items_[static_cast<size_t>(selected_)].data : 0;
}

int MComboBox::GetCount() const {
    std::lock_guard lock(lock_);
    return static_cast<int>(items_.size());
}

void MComboBox::SetTextRect(CRect rect) {
    textRect_ = rect;
    fixedTextRect_ = true;
    UpdateControl(1, 0);
}

void MComboBox::ResetTextRect() {
    fixedTextRect_ = false;
    // Margins of 6 pixels, with 30 kept at the right for the arrow: a 120 × 28 combo gets {6, 6,
    // 90, 22}.
    textRect_ = CRect{6, 6, rect_.Width() - 30, rect_.Height() - 6};
}

void MComboBox::SetControlRect(CRect rect) {
    rect_ = rect;
    // The default text rect follows the new size; one set by SetTextRect stays as set.
    if (!fixedTextRect_) ResetTextRect();
}

void MComboBox::SetControlEnabled(int enabled) {
    MControl::SetControlEnabled(enabled);
    state_ = enabled ? 0 : 3;
    // A disabled combo closes its list.
    if (!enabled) CloseDropDown();
}

// --- the drop-down ----------------------------------------------------------------------------

CRect MComboBox::DropDownRect() const {
    MWindow* window = manager_ ? manager_->GetWindow() : nullptr;
    if (!window) return {};
    const CRect me = window->ClientToScreen(rect_);
    const int count = GetCount();
    // At most kMaxRows rows: eight items give five rows and a height of 5 × kRowHeight + 12, and
    // the rest scroll.
    const int rows = count > kMaxRows ? kMaxRows : count;
    const int height = rows * CComboBoxList::kRowHeight + 2 * kListPadding;
    const CRect work = WindowSystem::Current().WorkArea();
    // Placed 4 pixels in from the left, 6 from the right, and 2 below the control, in screen
    // coordinates.
    CRect r{me.left + 4, me.bottom + 2, me.right - 6, me.bottom + 2 + height};
    // Not room below: above the control instead (or wherever there is more room, cut to the work area).
    if (r.bottom > work.bottom) {
        const CRect above{r.left, me.top - height, r.right, me.top};
        // Above is used when the list fits there whole, or when there is more room above than
        // below, with its top cut to the work area; otherwise the list stays below and is cut at
        // the work area's bottom.
        if (above.top >= work.top || me.top - work.top > work.bottom - me.bottom)
            r = CRect{above.left, std::max(above.top, work.top), above.right, above.bottom};
        else
            r.bottom = work.bottom;
    }
    return r;
}

bool MComboBox::OpenDropDown() {
    CloseDropDown();
    // Releases the previous popup object, whose window CloseDropDown has already closed.
    dropDown_.reset();
    MWindow* window = manager_ ? manager_->GetWindow() : nullptr;
    // Nothing opens without a window handle or without items.
    if (!window || !window->GetSafeHwnd() || GetCount() == 0) return false;
    auto popup = std::make_unique<CComboBoxWnd>();
    popup->SetParent(this);
    if (!popup->Create(window->GetSafeHwnd(), u"ComboWnd", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                       DropDownRect()))
        return false;
    PaintManager& pm = popup->GetPaintManager();
    pm.SetBackColor(0x130D09, 0x555028);
    if (scrollV_ || scrollH_) pm.SetScrollResID(scrollV_, scrollH_);
    if (!listImage_.empty()) pm.LoadBKImage(listImage_);
    CComboBoxList* list = popup->GetList();
    if (list) {
        std::vector<ComboItem> items;
        int selected = -1;
        {
            std::lock_guard lock(lock_);
            // The items are copied under the lock and the list is filled outside it.
            items = items_;
            selected = selected_;
        }
        list->SetFont(face_, size_, style_);
        list->SetTextColor(textColour_);
        for (const ComboItem& item : items) list->AddItem(item.text, item.data, item.icon, item.colour);
        list->SetCurSel(selected);
        // With nothing selected (-1), the list is not scrolled.
        list->EnsureVisible(selected);
    }
    popup->ShowWindow(SW_SHOW);
    dropDown_ = std::move(popup);
    // open_ is set only after the popup shows, so a failed open leaves the combo closed.
    open_ = 1;
    // Flag 0 is enough: only the shown frame changes, to the pressed frame 2.
    UpdateControl(0, 0);
    return true;
}

void MComboBox::CloseDropDown() {
    // Closes only the window; the object stays in dropDown_.
    if (dropDown_ && dropDown_->GetSafeHwnd()) dropDown_->CloseWindow();
}

long MComboBox::OnBaseMessage(unsigned id, unsigned code, unsigned wParam, long lParam) {
    if (code == NOTIFY_POPUPCLOSED) {
        // The window is going; the object stays until the next opening or this control's end.
        if (open_) {
            open_ = 0;
            UpdateControl(0, 0);
        }
        return 0;
    }
    // Treats it as a row click from the list only when the sender is not this combo.
    if (code == NOTIFY_CLICK && lParam == CComboBoxList::kRowClick && id != id_) {
        const int row = static_cast<int>(wParam);
        // The owner is notified, with the row in wParam, only when the row was valid; the popup
        // closes either way.
        if (SetCurSel(row)) SendMessageW(NOTIFY_CLICK, wParam, 0);
        open_ = 0;
        UpdateControl(0, 0);
        CloseDropDown();
        return 0;
    }
    return parent_ ? parent_->OnBaseMessage(id, code, wParam, lParam) : 0;
}

// --- input ------------------------------------------------------------------------------------

void MComboBox::SetState(int state) {
    if (state == state_) return;
    state_ = state;
    UpdateControl(0, 0);
}

void MComboBox::InputStep(Event event, CPoint pt) {
    const bool inside = rect_.PtInRect(pt);
    switch (event) {
    case Event::Move:
        // While pressed, moves keep frame 2.
        if (state_ != 2) SetState(inside ? 1 : 0);
        return;
    case Event::Press:
        if (!inside) return;
        // Remembers whether the list was open at the press, so the release closes it instead of
        // opening it again.
        openAtPress_ = open_ != 0;
        SetState(2);
        return;
    case Event::Release:
        if (state_ != 2) return;
        SetState(inside ? 1 : 0);
        if (inside && !openAtPress_) OpenDropDown();
        if (openAtPress_) CloseDropDown();
        return;
    }
}

long MComboBox::OnControlMouseMove(unsigned, CPoint pt) {
    if (!enabled_) return 0;
    InputStep(Event::Move, pt);
    // Sets the hand cursor inside and leaves the cursor alone outside.
    if (rect_.PtInRect(pt) && manager_) manager_->SetCursor(CursorKind::Hand);
    return rect_.PtInRect(pt) ? 1 : 0;
}

long MComboBox::OnControlLButtonDown(unsigned, CPoint pt) {
    if (!enabled_) return 0;
    InputStep(Event::Press, pt);
    // While enabled, any press is reported as handled, wherever it is.
    return 1;
}

long MComboBox::OnControlLButtonUp(unsigned, CPoint pt) {
    if (!enabled_) return 0;
    InputStep(Event::Release, pt);
    return 1;
}

// --- drawing ----------------------------------------------------------------------------------

void MComboBox::RenderFrames(cairo_t* screen) {
    const int w = rect_.Width(), h = rect_.Height();
    ContextPtr cr(cairo_create(GetMemSurface()));
    cairo_surface_t* below = cairo_get_target(screen);
    cairo_surface_flush(below);
    std::u16string title;
    {
        std::lock_guard lock(lock_);
        title = title_;
    }
    const FontSpec font = GetFontSpec();
    for (int j = 0; j < 4; ++j) {
        const int x0 = j * w;
        cairo_save(cr.get());
        cairo_rectangle(cr.get(), x0, 0, w, h);
        // Each frame is clipped to its own w-wide slot of the strip.
        cairo_clip(cr.get());
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
        // Each slot gets the same piece of screen background, moved over by x0.
        cairo_set_source_surface(cr.get(), below, x0 - rect_.left, -rect_.top);
        cairo_paint(cr.get());
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
        const CRect frame = CRect::FromSize(x0, 0, w, h);
        if (image_) {
            // A picture with fewer frames reuses its last one: a two-frame picture draws frame 1
            // for states 2 and 3.
            const int k = std::clamp(j, 0, image_->count - 1);
            MRender::DrawImageFrameMID(cr.get(), image_->image->Frame(0), frame, k * frameWidth_, 0, frameWidth_,
                                       frameHeight_, 10, 10, 36, 10);
        } else {
            MRender::DrawColor(cr.get(), frame, kBody[j]);
            // The arrow is a downward triangle 10 pixels wide and 6 tall, centred 18 pixels from
            // the right edge.
            const double cx = x0 + w - 18, cy = h / 2.0;
            MRender::SetSource(cr.get(), kArrow);
            cairo_move_to(cr.get(), cx - 5, cy - 2);
            cairo_line_to(cr.get(), cx + 5, cy - 2);
            cairo_line_to(cr.get(), cx, cy + 4);
            cairo_close_path(cr.get());
            cairo_fill(cr.get());
        }
        if (!title.empty())
            MRender::DrawText(cr.get(), textRect_.Offset(x0, 0), title, j == 3 ? kGrey : textColour_, font, {0, 4});
        cairo_restore(cr.get());
    }
    cairo_surface_flush(GetMemSurface());
}

void MComboBox::DrawControl(cairo_t* cr, CRect) {
    const int w = rect_.Width(), h = rect_.Height();
    if (w <= 0 || h <= 0) return;
    if (UpdateMemDC(w * 4, h)) RenderFrames(cr);
    if (!GetMemSurface()) return;
    // While open, the pressed frame shows whatever the hover: open at state 1 copies the strip
    // from x = 2w.
    const int shown = open_ ? 2 : state_;
    MRender::DrawImage(cr, GetMemSurface(), rect_, shown * w, 0, w, h);
}

void RegisterComboBoxControls() {
    // The title argument is not used.
    ControlFactory::Register(u"MComboBox", [](MObject* parent, unsigned id, CRect rect, const std::u16string&,
                                              int visible, int enabled) -> std::unique_ptr<MControl> {
        return std::make_unique<MComboBox>(parent, id, rect, visible, enabled);
    });
    ControlFactory::Register(u"CComboBoxList", [](MObject* parent, unsigned id, CRect rect, const std::u16string&,
                                                  int visible, int enabled) -> std::unique_ptr<MControl> {
        return std::make_unique<CComboBoxList>(parent, id, rect, visible, enabled);
    });
}

} // namespace Pelta
