/*
 * Implements a scrolling list of text rows with optional icons and in-place renaming through a
 * child CListEdit. Items live in items_ under lock_. selected_, hovered_ and edited_ are row
 * indexes, with -1 for none, and the ListRows from Rows() maps between rows, pixels and the
 * vertical scroll offset. Changes to the row count or row height go through UpdateRange so the
 * scroll range follows. A rename starts in ShowEdit and finishes in RenameDone, the callback
 * handed to the edit box.
 */
#include "pelta/keyboard/dlist_box.h"

#include "pelta/core/paint_manager.h"
#include "pelta/core/text.h"
#include "pelta/keyboard/list_edit.h"

namespace Pelta {

// Rows (hovered, selected and renamed row are indices; -1 none):
//   event                          effect
//   move                           hovered = row under the pointer; repaint on change
//   left press on a row            selected = row; NOTIFY_PRESS(row); renaming of another row commits
//   left release on a row          selected = row; NOTIFY_CLICK(row)
//   right release inside           selected = row under it (or -1); NOTIFY_RCLICK(selected)
//   wheel while the rows overflow  10 steps (a tenth of a row each) per notch; renaming commits
//   rename box: Enter, focus lost  text stored when changed and not empty; NOTIFY_EDITEND(lParam = row)
//   rename box: Escape             nothing stored

namespace {
// Turns a NUL-ended wide string into UTF-16. Values above 0xFFFF become a surrogate pair, so
// U+1F600 gives 0xD83D 0xDE00. Values past 0x10FFFF are dropped, and a null pointer gives an empty
// string.
std::u16string FromWide(const wchar_t* text) {
    std::u16string out;
    if (!text) return out;
    for (; *text; ++text) {
        const auto c = static_cast<char32_t>(*text);
        if (c >= 0x10000 && c <= 0x10FFFF) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}
} // namespace

DListBox::DListBox(MObject* parent, unsigned id, CRect rect, int visible)
    : MPanel(parent, id, rect, u"", visible, 1, 1) {
    // The rename box is a child owned by the panel; edit_ only points at it.
    edit_ = static_cast<CListEdit*>(AddControl(std::make_unique<CListEdit>(this, kEditId)));
}

DListBox::~DListBox() = default;

void DListBox::InitControl(PaintManager* manager) { MPanel::InitControl(manager); }

// Rows() reads items_.size(), so callers that need a steady count hold lock_.
ListRows DListBox::Rows() const { return {rowHeight_, static_cast<int>(items_.size()), GetScrollOffset().y}; }

void DListBox::UpdateRange() {
    int rows;
    {
        std::lock_guard lock(lock_);
        rows = static_cast<int>(items_.size());
    }
    // A scroll step is a tenth of a row, at least 1 pixel: with 30-pixel rows a step is 3 pixels,
    // and a wheel notch of 10 steps moves one row.
    if (CScrollVertical* v = GetScrollVertical()) v->SetScrollStep(std::max(1, rowHeight_ / 10));
    SetVirtualHeight(rows * rowHeight_);
}

void DListBox::SetControlRect(CRect rect) {
    MPanel::SetControlRect(rect); // forgets the content height
    UpdateRange();
}

// --- items ----------------------------------------------------------------------------------------

int DListBox::AddString(const wchar_t* text, long data, int imageIndex) {
    // -1 appends; the data and image arguments change places on the way.
    return InsertString(-1, FromWide(text), imageIndex, data);
}

int DListBox::InsertString(int index, const std::u16string& text, int imageIndex, long data) {
    int at;
    {
        std::lock_guard lock(lock_);
        const int n = static_cast<int>(items_.size());
        // Valid indexes are -1 (append) and 0..n-1 (insert before that row); index n itself is
        // refused with -1.
        if (index < -1 || index >= n) return -1;
        at = index == -1 ? n : index;
        items_.insert(items_.begin() + at, std::make_unique<DListItem>(DListItem{text, imageIndex, data, {}}));
        // Rows at or after the new one moved down by one.
        for (int* row : {&selected_, &hovered_})
            if (*row >= at) ++*row;
    }
    if (edited_ >= 0) edit_->End(true);
    UpdateRange();
    if (CScrollVertical* v = GetScrollVertical()) v->SetScrollFinalPos();
    UpdateControl(1, 0);
    return at;
}

int DListBox::DeleteItem(int index) {
    {
        std::lock_guard lock(lock_);
        // The lock is released before End is called. RenameDone, the callback given to Begin,
        // takes lock_, and one thread cannot lock a std::mutex twice.
        if (!Valid(index)) return 0;
    }
    // A rename in progress is dropped, not stored.
    if (edited_ >= 0) edit_->End(false);
    {
        std::lock_guard lock(lock_);
        items_.erase(items_.begin() + index);
        // Hover and selection are cleared rather than shifted.
        hovered_ = selected_ = -1;
    }
    UpdateRange();
    UpdateControl(1, 0);
    return 1;
}

void DListBox::DeleteAllItems() {
    if (edited_ >= 0) edit_->End(false);
    {
        std::lock_guard lock(lock_);
        items_.clear();
        hovered_ = selected_ = edited_ = -1;
    }
    UpdateRange();
    UpdateControl(1, 0);
}

int DListBox::SetItemData(int index, long data) {
    std::lock_guard lock(lock_);
    if (!Valid(index)) return 0;
    items_[index]->data = data;
    return 1;
}

long DListBox::GetItemData(int index) const {
    std::lock_guard lock(lock_);
    return Valid(index) ? items_[index]->data : 0;
}

int DListBox::ModifyItemString(int index, const std::u16string& text) {
    std::lock_guard lock(lock_);
    if (!Valid(index)) return 0;
    items_[index]->text = text;
    return 1;
}

std::u16string DListBox::GetItemText(int index) const {
    std::lock_guard lock(lock_);
    return Valid(index) ? items_[index]->text : std::u16string();
}

CRect DListBox::GetItemRect(int index) const {
    std::lock_guard lock(lock_);
    // Window coordinates of the row at the current scroll position; an invalid index gives an
    // empty rect.
    return Valid(index) ? Rows().Row(index, rect_.Width()).Offset(rect_.left, rect_.top) : CRect{};
}

int DListBox::GetItemCount() const {
    std::lock_guard lock(lock_);
    return static_cast<int>(items_.size());
}

int DListBox::FindString(const std::u16string& text) const {
    std::lock_guard lock(lock_);
    // Returns the first match in list order, or -1 when there is none.
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->text == text) return static_cast<int>(i);
    return -1;
}

int DListBox::FindItemData(long data) const {
    std::lock_guard lock(lock_);
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->data == data) return static_cast<int>(i);
    return -1;
}

int DListBox::SetCurSel(int index) {
    {
        std::lock_guard lock(lock_);
        // -1 clears the selection; choosing the row that is already selected returns 1 without a
        // repaint.
        if (index < -1 || index >= static_cast<int>(items_.size())) return 0;
        if (index == selected_) return 1;
        selected_ = index;
    }
    UpdateControl(1, 0);
    return 1;
}

int DListBox::SetCurData(long data) {
    const int index = FindItemData(data);
    if (index >= 0) SetCurSel(index);
    // Returns the found index, or -1 with the selection left alone.
    return index;
}

long DListBox::GetCurData() const {
    std::lock_guard lock(lock_);
    return Valid(selected_) ? items_[selected_]->data : 0;
}

int DListBox::SetEditImage(const char16_t* file, int) {
    // Without a paint manager or a file name, nothing is loaded and 0 is returned.
    if (!manager_ || !file) return 0;
    editImage_ = manager_->AddImgResInfo(file, 4);
    return editImage_ ? 1 : 0;
}

void DListBox::SetItemHeight(int height) {
    // Heights of 0 or less are ignored.
    if (height <= 0) return;
    rowHeight_ = height;
    UpdateRange();
    UpdateControl(1, 0);
}

void DListBox::SwapItem(int a, int b) {
    std::lock_guard lock(lock_);
    if (a == b || !Valid(a) || !Valid(b)) return;
    // Selection and hover stay on their indexes, so they now mark the other item; no repaint is
    // asked for.
    std::swap(items_[a], items_[b]);
}

// --- renaming -------------------------------------------------------------------------------------

bool DListBox::IsEditing() const { return edit_->IsEditing(); }

void DListBox::ShowEdit() {
    // A rename needs renaming allowed, the control enabled and a valid selected row.
    if (!allowEdit_ || !enabled_) return;
    CRect row;
    std::u16string text;
    {
        std::lock_guard lock(lock_);
        if (!Valid(selected_)) return;
        row = Rows().Row(selected_, rect_.Width()).Offset(rect_.left, rect_.top);
        text = items_[selected_]->text;
        edited_ = selected_;
    }
    if (manager_) manager_->SetFocusControl(this); // losing the focus ends the renaming
    // The box is the row height less 4, or the font size plus 8, whichever is smaller, and is
    // centred in the row. A 30-pixel row with size 12 gives min(26, 20) = 20, starting 5 pixels
    // down.
    const int h = std::min(row.Height() - 4, size_ + 8);
    const CPoint off = GetScrollOffset();
    const CRect box{row.left + textLeft_, row.top + (row.Height() - h) / 2, row.right - 8,
                    row.top + (row.Height() - h) / 2 + h};
    edit_->SetFont(face_, size_, style_);
    edit_->SetTextColor(rowText_);
    edit_->SetBackColor(ArgbFromColorref(editBack_));
    edit_->Begin(box.Offset(off.x, off.y), text, false, [this](bool commit) { RenameDone(commit); });
    UpdateControl(1, 0);
}

void DListBox::HideEdit() { edit_->End(true); }

void DListBox::RenameDone(bool commit) {
    long renamed = -1;
    {
        std::lock_guard lock(lock_);
        const int row = edited_;
        // edited_ is cleared first, so the row is drawn normally again whatever the outcome.
        edited_ = -1;
        // An empty name is not a rename: the old name stays rather than an item nobody can find.
        const std::u16string& text = edit_->GetText();
        if (commit && Valid(row) && !text.empty() && text != items_[row]->text) {
            items_[row]->text = text;
            renamed = row;
        }
    }
    // The notification goes out after the lock is released, with the renamed row in lParam.
    if (renamed >= 0) SendMessageW(NOTIFY_EDITEND, 0, renamed);
    UpdateControl(1, 0);
}

// --- input ------------------------------------------------------------------------------------------

long DListBox::OnControlMouseMove(unsigned, CPoint pt) {
    bool changed;
    {
        std::lock_guard lock(lock_);
        const int row = Rows().RowAt(rect_, pt);
        changed = row != hovered_;
        hovered_ = row;
    }
    if (changed) UpdateControl(1, 0);
    return rect_.PtInRect(pt) ? 1 : 0;
}

long DListBox::OnControlLButtonDown(unsigned, CPoint pt) {
    int row;
    {
        std::lock_guard lock(lock_);
        row = hovered_ = Rows().RowAt(rect_, pt);
        if (row >= 0) selected_ = row;
    }
    // A press outside the rows is still taken (1), but it clears the hover and leaves the
    // selection alone.
    if (row < 0) return 1;
    SendMessageW(NOTIFY_PRESS, static_cast<unsigned>(row), 0);
    // NOTIFY_PRESS goes out before a rename of another row is committed.
    if (IsEditing() && edited_ != row) edit_->End(true);
    UpdateControl(1, 0);
    return 1;
}

long DListBox::OnControlLButtonUp(unsigned, CPoint pt) {
    int row;
    {
        std::lock_guard lock(lock_);
        row = Rows().RowAt(rect_, pt);
        if (row >= 0) selected_ = row;
    }
    // Unlike the press, the release asks for no repaint.
    if (row >= 0) SendMessageW(NOTIFY_CLICK, static_cast<unsigned>(row), 0);
    return 1;
}

long DListBox::OnControlRButtonUp(unsigned, CPoint pt) {
    int row;
    {
        std::lock_guard lock(lock_);
        if (!rect_.PtInRect(pt)) return 1;
        row = hovered_ = Rows().RowAt(rect_, pt);
        // A right release over blank space inside the control selects whatever RowAt returned,
        // possibly -1, and sends that value.
        selected_ = row;
    }
    SendMessageW(NOTIFY_RCLICK, static_cast<unsigned>(row), 0);
    UpdateControl(1, 0);
    return 1;
}

long DListBox::OnControlScroll(int, unsigned down, CPoint) {
    CScrollVertical* v = GetScrollVertical();
    // Without a visible bar, the wheel is not taken (0).
    if (!v || !v->IsVisible()) return 0;
    v->ScrollRow(down ? 10 : -10);
    return 1;
}

void DListBox::OnScrollPositionChange() {
    // The box was placed over its row when the rename began, so the rename is committed before the
    // rows move.
    if (IsEditing()) edit_->End(true);
    MPanel::OnScrollPositionChange();
    UpdateControl(1, 0);
}

long DListBox::OnMessage(unsigned id, unsigned code, unsigned wParam, long lParam) {
    // Unlike a plain panel, the list passes its bars' reports on too.
    return parent_ ? parent_->OnBaseMessage(id, code, wParam, lParam) : 0;
}

SurfacePtr DListBox::GetControlDropBitmap() {
    std::u16string text;
    bool selectionChanged = false;
    {
        std::lock_guard lock(lock_);
        // Nothing is dragged unless a row is hovered; the hovered row also becomes the selection.
        if (!Valid(hovered_)) return nullptr;
        selectionChanged = selected_ != hovered_;
        selected_ = hovered_;
        text = items_[hovered_]->text;
    }
    const FontSpec font{GetFontFamily(face_).value_or(""), size_ + 2, style_};
    // The width covers the icon column, the text at size_ + 2 and 10 more pixels, capped at
    // kDragMaxWidth.
    const int width = std::min(textLeft_ + MRender::GetTextBounds(font, text).cx + 10, kDragMaxWidth);
    SurfacePtr picture = CreateArgbSurface(width, rowHeight_);
    if (!picture) return nullptr;
    ContextPtr cr(cairo_create(picture.get()));
    const CRect row{0, 0, width, rowHeight_};
    MRender::DrawColor(cr.get(), row, selectColour_);
    DrawIcon(cr.get(), row, true);
    MRender::DrawText(cr.get(), CRect{textLeft_, 0, width, rowHeight_}, text, rowText_, font, {0, 4, false});
    cairo_surface_flush(picture.get());
    // Repaints only when the drag moved the selection.
    if (selectionChanged) UpdateControl(1, 0);
    return picture;
}

long DListBox::OnWindowMessage(unsigned msg, unsigned wParam, long lParam) {
    // Typed characters and IME composition messages go to the rename box only while it is open;
    // otherwise the panel handles them.
    const bool typed = msg == WM_CHAR || (msg >= WM_IME_STARTCOMPOSITION && msg <= WM_IME_COMPOSITION);
    if (typed && edit_->IsEditing()) return edit_->OnCharMessage(msg, wParam);
    return MPanel::OnWindowMessage(msg, wParam, lParam);
}

// --- painting -----------------------------------------------------------------------------------------

void DListBox::DrawIcon(cairo_t* cr, CRect row, bool selected) const {
    if (!image_) return;
    const int w = frameWidth_, h = frameHeight_;
    // The frame is centred in the column left of textLeft_: with textLeft_ 30 and a 16-pixel
    // frame, x is row.left + 7.
    const int x = row.left + (textLeft_ - w) / 2, y = row.top + (row.Height() - h) / 2;
    DrawFrame(cr, selected ? 1 : 0, CRect::FromSize(x, y, w, h));
}

void DListBox::DrawControl(cairo_t* cr, CRect) {
    const int w = rect_.Width(), h = rect_.Height();
    if (w <= 0 || h <= 0) return;
    if (UpdateMemDC(w, h)) {
        ContextPtr c(cairo_create(GetMemSurface()));
        // The cache is cleared to transparent before the rows are painted, and it is rebuilt only
        // when UpdateMemDC returns true.
        cairo_set_operator(c.get(), CAIRO_OPERATOR_CLEAR);
        cairo_paint(c.get());
        cairo_set_operator(c.get(), CAIRO_OPERATOR_OVER);
        PaintRows(c.get());
        cairo_surface_flush(GetMemSurface());
    }
    MRender::DrawImage(cr, GetMemSurface(), rect_, 0, 0, w, h);
}

void DListBox::PaintRows(cairo_t* cr) {
    const FontSpec font{GetFontFamily(face_).value_or(""), size_, style_};
    std::lock_guard lock(lock_);
    const ListRows rows = Rows();
    int first, last;
    // Only the rows that Visible reports for the current height are painted.
    rows.Visible(rect_.Height(), first, last);
    for (int i = first; i <= last; ++i) {
        DListItem& item = *items_[i];
        const CRect row = rows.Row(i, rect_.Width());
        // Each painted row records its window rect in its item.
        item.rect = row.Offset(rect_.left, rect_.top);
        const bool selected = i == selected_;
        // The row being renamed shows only its icon and the edit frame; the box itself shows the
        // text.
        if (i == edited_) {
            DrawIcon(cr, row, selected);
            if (editImage_) {
                const CRect box{textLeft_ - 3, row.top + 2, row.right - 6, row.bottom - 2};
                MRender::DrawImageFrame(cr, editImage_->image->Frame(0), box, editImage_->frameWidth, 0,
                                        editImage_->frameWidth, editImage_->frameHeight, 6);
            }
            continue; // the edit box shows the text
        }
        // The hover colour wins over the selection colour; both fills start at x 1.
        if (i == hovered_)
            MRender::DrawColor(cr, CRect{1, row.top, row.right, row.bottom}, hoverColour_);
        else if (selected)
            MRender::DrawColor(cr, CRect{1, row.top, row.right, row.bottom}, selectColour_);
        DrawIcon(cr, row, selected);
        MRender::DrawText(cr, CRect{textLeft_, row.top, row.right, row.bottom}, item.text, rowText_, font,
                          {0, 4, false});
    }
}

} // namespace Pelta
