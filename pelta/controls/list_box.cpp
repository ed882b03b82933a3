/*
 * MListBox is a vertically scrolled list of fixed-height text rows with optional icons. Access to
 * the items is guarded by lock_, and the rows are rendered into a memory surface that is copied to
 * the window. The virtual height is the item count times rowHeight_, and RowRect and RowAt map
 * between rows and control coordinates through the scroll offset. Renaming the selected row uses
 * an InPlaceEdit: ShowEdit starts it over EditRect, and key, character and mouse input go to it
 * while edited_ >= 0. HideEdit writes the text back and sends NOTIFY_EDITEND only if the text
 * changed. Mutators change items under the lock, then request a repaint outside it.
 */
#include "pelta/controls/list_box.h"

#include <algorithm>

#include "pelta/core/factory.h"
#include "pelta/core/paint_manager.h"
#include "pelta/core/window.h"

namespace Pelta {

namespace {
// The signed step passed to ScrollRow for each wheel event.
constexpr int kWheelSteps = 10;
// Upper bound in pixels on the width of the drag image.
constexpr int kMaxDragWidth = 300;
} // namespace

MListBox::MListBox(MObject* parent, unsigned id, CRect rect, int visible, int enabled)
    : MPanel(parent, id, rect, u"", visible, enabled) {
    dblClk_ = 1; // double clicks are reported, not taken as a second press
    // Scroll step of the vertical bar.
    GetScrollVertical()->SetScrollStep(10);
}

// Closes any text-input session the editor still holds; End is a no-op when editing is inactive.
MListBox::~MListBox() { edit_.End(); }

// --- items ------------------------------------------------------------------------------------

int MListBox::AddString(const std::u16string& text, long data, int imageIndex) {
    int index = 0;
    {
        std::lock_guard lock(lock_);
        // New items go at the end, and UpdateRange(true) scrolls to the end so the new row is
        // visible.
        items_.push_back({text, imageIndex, data});
        index = static_cast<int>(items_.size()) - 1;
    }
    UpdateRange(true);
    return index;
}

int MListBox::InsertString(int index, const std::u16string& text, int imageIndex, long data) {
    int count = 0;
    {
        std::lock_guard lock(lock_);
        // -1 appends; any other index outside the list fails with -1.
        if (index < -1 || index >= static_cast<int>(items_.size())) return -1;
        items_.insert(index == -1 ? items_.end() : items_.begin() + index, {text, imageIndex, data});
        // Keeps the selection on the same item. For example, with selection 3, inserting at 2
        // moves it to 4.
        if (index != -1 && selected_ >= index) ++selected_;
        count = static_cast<int>(items_.size());
    }
    // Row indices may shift, so an edit in progress is closed.
    if (edited_ >= 0) HideEdit();
    UpdateRange(true);
    return count - 1;
}

int MListBox::DeleteItem(int index) {
    {
        std::lock_guard lock(lock_);
        if (!Valid(index)) return 0;
    }
    // The edit is closed without writing back before the row is erased, because its row index
    // would be stale; hover and selection are reset to none.
    if (edited_ >= 0) HideEdit(false);
    {
        std::lock_guard lock(lock_);
        items_.erase(items_.begin() + index);
        hover_ = selected_ = -1;
    }
    // false leaves the scroll position where it is instead of jumping to the end.
    UpdateRange(false);
    return 1;
}

void MListBox::DeleteAllItems() {
    if (edited_ >= 0) HideEdit(false);
    {
        std::lock_guard lock(lock_);
        items_.clear();
        hover_ = selected_ = -1;
    }
    UpdateRange(false);
}

void MListBox::SwapItem(int a, int b) {
    {
        std::lock_guard lock(lock_);
        // Same or invalid indices do nothing; the selection stays on its index, not on the item
        // that moved.
        if (a == b || !Valid(a) || !Valid(b)) return;
        std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
    }
    UpdateControl(1, 0);
}

int MListBox::FindString(const std::u16string& text) const {
    std::lock_guard lock(lock_);
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].text == text) return static_cast<int>(i);
    return -1;
}

int MListBox::FindItemData(long data) const {
    std::lock_guard lock(lock_);
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].data == data) return static_cast<int>(i);
    return -1;
}

int MListBox::SetCurSel(int index) {
    {
        std::lock_guard lock(lock_);
        // -1 clears the selection; out-of-range indices return 0; the current index returns 1
        // without a repaint.
        if (index < -1 || index >= static_cast<int>(items_.size())) return 0;
        if (index == selected_) return 1;
        selected_ = index;
    }
    UpdateControl(1, 0);
    return 1;
}

int MListBox::SetCurData(long data) {
    const int index = FindItemData(data);
    // Returns the found index, or -1 with the selection left alone.
    if (index >= 0) SetCurSel(index);
    return index;
}

long MListBox::GetCurData() const {
    std::lock_guard lock(lock_);
    // 0 is returned both with no selection and for an item whose data is 0.
    return Valid(selected_) ? items_[static_cast<size_t>(selected_)].data : 0;
}

std::u16string MListBox::GetItemText(int index) const {
    std::lock_guard lock(lock_);
    return Valid(index) ? items_[static_cast<size_t>(index)].text : std::u16string();
}

bool MListBox::ModifyItemString(int index, const std::u16string& text) {
    {
        std::lock_guard lock(lock_);
        if (!Valid(index)) return false;
        items_[static_cast<size_t>(index)].text = text;
    }
    UpdateControl(1, 0);
    return true;
}

// No repaint, since item data is never drawn.
bool MListBox::SetItemData(int index, long data) {
    std::lock_guard lock(lock_);
    if (!Valid(index)) return false;
    items_[static_cast<size_t>(index)].data = data;
    return true;
}

long MListBox::GetItemData(int index) const {
    std::lock_guard lock(lock_);
    return Valid(index) ? items_[static_cast<size_t>(index)].data : 0;
}

int MListBox::GetItemCount() const {
    std::lock_guard lock(lock_);
    return static_cast<int>(items_.size());
}

CRect MListBox::GetItemRect(int index) const {
    std::lock_guard lock(lock_);
    return Valid(index) ? RowRect(index) : CRect{};
}

void MListBox::SetItemHeight(int height) {
    // Non-positive heights are ignored, which keeps RowAt's division valid.
    if (height <= 0) return;
    rowHeight_ = height;
    UpdateRange(false);
}

void MListBox::SetImageList(MImageList* list) {
    images_ = list;
    UpdateControl(1, 0);
}

// --- geometry and scrolling -------------------------------------------------------------------

void MListBox::SetControlRect(CRect rect) {
    MPanel::SetControlRect(rect);
    UpdateRange(false);
}

void MListBox::UpdateRange(bool toEnd) {
    // The virtual height is count times rowHeight_; toEnd moves the bar to its final position.
    SetVirtualHeight(GetItemCount() * rowHeight_);
    if (CScrollVertical* v = GetScrollVertical(); v && toEnd) v->SetScrollFinalPos();
    UpdateControl(1, 0);
}

void MListBox::OnScrollPositionChange() {
    // The edit box is tied to its row's position, so scrolling closes the edit.
    if (edited_ >= 0) HideEdit();
    MPanel::OnScrollPositionChange();
    UpdateControl(1, 0);
}

CRect MListBox::RowRect(int row) const {
    // Rows are stacked from the top and moved up by the scroll offset. For example, with
    // rowHeight_ 20 and offset 30, row 2 spans top+10 to top+30; the scroll bar's width is
    // excluded while it is visible.
    const int off = GetScrollOffset().y;
    const CScrollVertical* v = GetScrollVertical();
    const int right = rect_.right - (v && v->IsVisible() ? kScrollBarSize : 0);
    return CRect{rect_.left, rect_.top + row * rowHeight_ - off, right, rect_.top + (row + 1) * rowHeight_ - off};
}

CRect MListBox::EditRect(int row) const {
    const CRect r = RowRect(row);
    // The editor sits 3 px before the text column, 2 px inside the row's top and bottom, and 6 px
    // short of its right edge.
    return CRect{r.left + textLeft_ - 3, r.top + 2, r.right - 6, r.bottom - 2};
}

int MListBox::RowAt(CPoint pt) const {
    if (!rect_.PtInRect(pt) || rowHeight_ <= 0) return -1;
    // For example, pt.y 15 below the top with offset 30 and rowHeight_ 20 gives row 2. The RowRect
    // test then rejects points over the scroll bar.
    const int row = (pt.y - rect_.top + GetScrollOffset().y) / rowHeight_;
    return row >= 0 && row < GetItemCount() && RowRect(row).PtInRect(pt) ? row : -1;
}

// --- renaming ---------------------------------------------------------------------------------

void MListBox::ShowEdit() {
    // Renaming needs edits allowed, the control enabled, no edit already open and a valid
    // selection.
    if (!editAllowed_ || !enabled_ || edited_ >= 0) return;
    std::u16string text;
    {
        std::lock_guard lock(lock_);
        if (!Valid(selected_)) return;
        edited_ = selected_;
        text = items_[static_cast<size_t>(edited_)].text;
    }
    edit_.SetFont(GetFontSpec());
    edit_.paint().text = textColour_;
    edit_.editor().SetText(text);
    // The caret starts at the end of the text.
    edit_.editor().SetCaret(edit_.editor().GetText().size());
    edit_.SetRect(EditRect(edited_));
    // Without a manager, Begin gets no window and no text-input session is opened.
    edit_.Begin(manager_ ? manager_->GetWindow() : nullptr);
    UpdateControl(1, 0);
}

void MListBox::HideEdit(bool commit) {
    if (edited_ < 0) return;
    const int row = edited_;
    // edited_ is cleared first, so a nested HideEdit returns at once.
    edited_ = -1;
    // The text is read before End, which clears the composition.
    const std::u16string text = edit_.editor().GetText();
    edit_.End();
    bool changed = false;
    if (commit) {
        std::lock_guard lock(lock_);
        // The text is written back only if the row still exists and the text differs.
        if (Valid(row) && items_[static_cast<size_t>(row)].text != text) {
            items_[static_cast<size_t>(row)].text = text;
            changed = true;
        }
    }
    UpdateControl(1, 0);
    // The notification is sent outside the lock, carrying the row in its last argument.
    if (changed) SendMessageW(NOTIFY_EDITEND, 0, row);
}

void MListBox::Apply(unsigned result) {
    // Enter on the single-line editor finishes the rename; other handled input only needs a
    // repaint.
    if (result & EDIT_COMMIT) {
        HideEdit();
        return;
    }
    if (result & EDIT_HANDLED) UpdateControl(1, 0);
}

int MListBox::SetControlFocus(int focus) {
    MPanel::SetControlFocus(focus);
    // Losing focus closes an open edit.
    if (!focus && edited_ >= 0) HideEdit();
    focused_ = focus;
    return 1;
}

long MListBox::OnControlKeyDown(unsigned vk, unsigned repeat, unsigned modifier) {
    // Keys go to the panel when no rename is running.
    if (edited_ < 0) return MPanel::OnControlKeyDown(vk, repeat, modifier);
    // Escape closes the edit without writing the text back.
    if (vk == VK_ESCAPE) {
        HideEdit(false);
        return 1;
    }
    // The modifiers come from the current window message, not from the modifier argument.
    const unsigned result = edit_.OnKey(vk, MWindow::GetCurrentMessage().keyState);
    Apply(result);
    return result & EDIT_HANDLED ? 1 : 0;
}

long MListBox::OnWindowMessage(unsigned msg, unsigned wParam, long) {
    // WM_CHAR and input-method messages matter only during a rename.
    if (edited_ < 0) return 0;
    const unsigned result = edit_.OnWindowMessage(msg, wParam);
    Apply(result);
    return result & EDIT_HANDLED ? 1 : 0;
}

// --- mouse ------------------------------------------------------------------------------------

long MListBox::OnControlMouseMove(unsigned, CPoint pt) {
    // Drags inside the edit box extend the editor's selection; hover tracking carries on
    // regardless.
    if (edited_ >= 0 && EditRect(edited_).PtInRect(pt)) Apply(edit_.OnMouseMove(pt));
    const int row = RowAt(pt);
    if (row != hover_) {
        hover_ = row;
        UpdateControl(1, 0);
    }
    return rect_.PtInRect(pt) ? 1 : 0;
}

long MListBox::OnControlLButtonDown(unsigned, CPoint pt) {
    if (!enabled_) return 0;
    const int row = RowAt(pt);
    if (edited_ >= 0) {
        // A press inside the edited row's box goes to the editor, with shift extending the
        // selection.
        if (row == edited_ && EditRect(edited_).PtInRect(pt)) {
            Apply(edit_.OnMouseDown(pt, (MWindow::GetCurrentMessage().keyState & KS_SHIFT) != 0));
            return 1;
        }
        // A press anywhere else closes the edit, then acts as a normal row press.
        HideEdit();
    }
    // A press on an empty area is consumed without changing the selection.
    if (row < 0) return 1;
    SetCurSel(row);
    SendMessageW(NOTIFY_PRESS, static_cast<unsigned>(row), 0);
    return 1;
}

long MListBox::OnControlLButtonUp(unsigned, CPoint pt) {
    // Releases are ignored during a rename so that they cannot change the selection.
    if (!enabled_ || edited_ >= 0) return 0;
    const int row = RowAt(pt);
    if (row < 0) return 1;
    SetCurSel(row);
    SendMessageW(NOTIFY_CLICK, static_cast<unsigned>(row), 0);
    return 1;
}

long MListBox::OnControlLButtonDblClk(unsigned, CPoint pt) {
    if (!enabled_) return 0;
    // A double click inside the edit box selects a word. Elsewhere it reports the current
    // selection, which may be -1.
    if (edited_ >= 0 && EditRect(edited_).PtInRect(pt)) {
        Apply(edit_.OnDoubleClick(pt));
        return 1;
    }
    SendMessageW(NOTIFY_DBLCLICK, static_cast<unsigned>(selected_), 0);
    return 1;
}

long MListBox::OnControlRButtonUp(unsigned, CPoint pt) {
    if (!enabled_ || !rect_.PtInRect(pt)) return 0;
    if (edited_ >= 0) HideEdit();
    const int row = RowAt(pt);
    // A click below the last row gives -1, which clears the selection and is still reported.
    SetCurSel(row);
    SendMessageW(NOTIFY_RCLICK, static_cast<unsigned>(row), 0);
    return 1;
}

long MListBox::OnControlScroll(int, unsigned down, CPoint) {
    CScrollVertical* v = GetScrollVertical();
    // Wheel input is ignored without a visible scroll bar.
    if (!enabled_ || !v || !v->IsVisible()) return 0;
    const int before = v->GetScrollCurrentPos();
    v->ScrollRow(down ? kWheelSteps : -kWheelSteps);
    // Returns 1 only if the position moved, so a wheel turn at either end returns 0.
    return v->GetScrollCurrentPos() != before ? 1 : 0;
}

// --- drawing ----------------------------------------------------------------------------------

void MListBox::DrawRow(cairo_t* cr, const ListBoxItem& item, int row, CRect r) const {
    const bool selected = row == selected_;
    // The hover fill takes precedence over the selection fill; both start 1 px in from the left.
    if (row == hover_)
        MRender::DrawColor(cr, CRect{r.left + 1, r.top, r.right, r.bottom}, hoverColour_);
    else if (selected)
        MRender::DrawColor(cr, CRect{r.left + 1, r.top, r.right, r.bottom}, selectColour_);
    if (images_ && item.image >= 0)
        if (const _M_IAMGELIST* icon = images_->GetItemImageData(item.image)) {
            // The icon is centred in the textLeft_ column and vertically in the row.
            const CRect dest = CRect::FromSize(r.left + (textLeft_ - icon->frameWidth) / 2,
                                               r.top + (r.Height() - icon->frameHeight) / 2, icon->frameWidth,
                                               icon->frameHeight);
            // Selected rows draw icon frame 1.
            images_->DrawItemIcon(cr, dest, item.image, selected ? 1 : 0);
        }
    if (row == edited_) return; // the editor shows the text
    MRender::DrawText(cr, CRect{r.left + textLeft_, r.top, r.right, r.bottom}, item.text, textColour_, GetFontSpec(),
                      {0, 4});
}

void MListBox::Render(cairo_t* screen) {
    const int h = rect_.Height();
    // The memory surface starts as a copy of the window under the control (SOURCE); rows are then
    // drawn over it.
    ContextPtr cr(cairo_create(GetMemSurface()));
    cairo_surface_t* below = cairo_get_target(screen);
    cairo_surface_flush(below);
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr.get(), below, -rect_.left, -rect_.top);
    cairo_paint(cr.get());
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
    std::lock_guard lock(lock_);
    if (rowHeight_ > 0) {
        const int off = GetScrollOffset().y;
        // Only visible rows are drawn. For example, height 100, offset 30 and rowHeight_ 20 give
        // rows 1 to 6, clipped to the last item.
        const int first = off / rowHeight_;
        const int last = std::min(static_cast<int>(items_.size()) - 1, (h + off) / rowHeight_);
        for (int row = first; row <= last; ++row)
            DrawRow(cr.get(), items_[static_cast<size_t>(row)], row, RowRect(row).Offset(-rect_.left, -rect_.top));
    }
    cairo_surface_flush(GetMemSurface());
}

void MListBox::DrawControl(cairo_t* cr, CRect) {
    const int w = rect_.Width(), h = rect_.Height();
    if (w <= 0 || h <= 0) return;
    // The rows are re-rendered only when UpdateMemDC returns true.
    if (UpdateMemDC(w, h)) Render(cr);
    if (GetMemSurface()) MRender::DrawImage(cr, GetMemSurface(), rect_, 0, 0, w, h);
    if (edited_ >= 0) {
        const CRect box = EditRect(edited_);
        // The editor is drawn straight onto the window, clipped to the control, so that a row
        // scrolled partly out of view does not spill over.
        cairo_save(cr);
        cairo_rectangle(cr, rect_.left, rect_.top, w, h);
        cairo_clip(cr);
        MRender::DrawColor(cr, box, ArgbFromColorref(editBack_));
        // The box is set again on every draw because scrolling or resizing moves the row.
        edit_.SetRect(box);
        edit_.Draw(cr);
        cairo_restore(cr);
    }
}

SurfacePtr MListBox::GetControlDropBitmap() {
    std::lock_guard lock(lock_);
    // The drag image is of the hovered row, which also becomes the selection.
    if (!Valid(hover_)) return nullptr;
    SetCurSel(hover_);
    const ListBoxItem item = items_[static_cast<size_t>(hover_)];
    FontSpec font = GetFontSpec();
    font.sizePx += 2;
    // Width is measured with a font 2 px larger than the one the row is drawn with, plus 10 px,
    // and capped at kMaxDragWidth.
    const int width = std::min(textLeft_ + MRender::GetTextBounds(font, item.text).cx + 10, kMaxDragWidth);
    SurfacePtr image = CreateArgbSurface(width, rowHeight_);
    if (!image) return nullptr;
    ContextPtr cr(cairo_create(image.get()));
    MRender::DrawColor(cr.get(), {0, 0, width, rowHeight_}, selectColour_);
    DrawRow(cr.get(), item, -1, {0, 0, width, rowHeight_});
    cairo_surface_flush(image.get());
    return image;
}

void RegisterListBoxControls() {
    ControlFactory::Register(u"MListBox", [](MObject* parent, unsigned id, CRect rect, const std::u16string&,
                                             int visible, int enabled) -> std::unique_ptr<MControl> {
        return std::make_unique<MListBox>(parent, id, rect, visible, enabled);
    });
}

} // namespace Pelta
