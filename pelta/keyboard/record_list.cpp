/*
 * Implements the macro event list. Rows are owned RecordItem pointers guarded by lock_; they are
 * painted into an off-screen surface that is then copied to the screen. One child CListEdit is
 * reused for every delay edit. Mutators change items_ under the lock and release it before
 * UpdateRange, repainting, ending the box or notifying. ShowEdit records edited_ and opens the box
 * with a callback to EditDone. Every way the box can end (Enter, Escape, focus loss, a press
 * elsewhere, scrolling, deletion) comes back through EditDone, which parses the digits and stores
 * the delay. Row geometry comes from the ListRows that Rows() builds from rowHeight_, the item
 * count and the vertical scroll offset.
 */
#include "pelta/keyboard/record_list.h"

#include <string>

#include "pelta/core/manager.h"
#include "pelta/core/paint_manager.h"
#include "pelta/keyboard/list_edit.h"

namespace Pelta {

// Rows (the hovered, selected and edited row are indices; -1 none):
//   event                                   effect
//   move                                    hovered = row under the pointer; repaint on change
//   left press on a row's delay column      selected = row; delay box opens; NOTIFY_PRESS(row)
//   left press elsewhere                    selected = row under it (or -1); an open box commits; NOTIFY_PRESS
//   right release on a row                  selected = row; NOTIFY_RCLICK(row)
//   wheel while the rows overflow           10 steps (a tenth of a row each) per notch; an open box commits
//   box: Enter or focus lost                delay = typed value (empty: 10); NOTIFY_EDITEND(row) when changed
//   box: Escape                             delay unchanged

namespace {
// Built-in English names, used when SetKindText has given no non-empty text; any kind other than 2
// or 3 yields an empty string.
const char16_t* KindText(int kind) {
    switch (kind) {
    case 2: return u"Key Down";
    case 3: return u"Key Up";
    default: return u"";
    }
}
} // namespace

// Replaces any earlier text for the kind and repaints; an empty text falls back to the built-in
// name.
void CRecordList::SetKindText(int kind, std::u16string text) {
    kindTexts_[kind] = std::move(text);
    UpdateControl(1, 0);
}

std::u16string CRecordList::KindName(int kind) const {
    auto named = kindTexts_.find(kind);
    // An entry that exists but is empty does not hide the built-in name, so SetKindText(2, u"")
    // still draws "Key Down".
    return named != kindTexts_.end() && !named->second.empty() ? named->second : std::u16string(KindText(kind));
}

CRecordList::CRecordList(MObject* parent, unsigned id, CRect rect, int visible)
    : MPanel(parent, id, rect, u"", visible, 1, 1), selectColour_(Manager::GetSelectColor()),
      hoverColour_(Manager::GetSelectColor()) {
    // Digits only and a five-character limit are what let EditDone parse without overflow checks;
    // AddControl takes ownership and edit_ keeps only a raw pointer.
    auto edit = std::make_unique<CListEdit>(this, kEditId);
    edit->SetDigitsOnly(true);
    edit->SetLimitText(kDelayDigits);
    edit_ = static_cast<CListEdit*>(AddControl(std::move(edit)));
}

CRecordList::~CRecordList() = default;

void CRecordList::InitControl(PaintManager* manager) { MPanel::InitControl(manager); }

// Reads items_.size() without locking; every caller already holds lock_.
ListRows CRecordList::Rows() const {
    return {rowHeight_, static_cast<int>(items_.size()), GetScrollOffset().y};
}

void CRecordList::UpdateRange() {
    int rows;
    {
        std::lock_guard lock(lock_);
        rows = static_cast<int>(items_.size());
    }
    // The scroll step is a tenth of a row but at least 1, e.g. rows 41 high give a step of 4.
    if (CScrollVertical* v = GetScrollVertical()) v->SetScrollStep(std::max(1, rowHeight_ / 10));
    // The content height is rows × row height, e.g. 3 rows of 41 give 123.
    SetVirtualHeight(rows * rowHeight_);
}

void CRecordList::SetControlRect(CRect rect) {
    MPanel::SetControlRect(rect); // forgets the content height
    UpdateRange();
}

int CRecordList::AddString(const std::u16string& text, int kind, int code, int delay) {
    int index;
    {
        std::lock_guard lock(lock_);
        // The rect stays empty until PaintRows first draws the row.
        items_.push_back(std::make_unique<RecordItem>(RecordItem{text, kind, code, delay, {}}));
        index = static_cast<int>(items_.size()) - 1;
    }
    UpdateRange();
    // Scrolls to the end so the new row is in view.
    if (CScrollVertical* v = GetScrollVertical()) v->SetScrollFinalPos();
    UpdateControl(1, 0);
    return index;
}

// Changes only the last row, the most recently added one; returns false on an empty list.
bool CRecordList::UpdateDelayTime(int delay) {
    {
        std::lock_guard lock(lock_);
        if (items_.empty()) return false;
        items_.back()->delay = delay;
    }
    UpdateControl(1, 0);
    return true;
}

int CRecordList::DeleteItem(int index) {
    {
        std::lock_guard lock(lock_);
        if (index < 0 || index >= static_cast<int>(items_.size())) return 0;
    }
    // The lock is released first because End runs EditDone, which locks lock_ itself, and
    // std::mutex cannot be locked twice by one thread. Cancelling means nothing is stored into a
    // row that is about to move.
    if (edited_ >= 0) edit_->End(false); // the row being edited may move or go
    {
        std::lock_guard lock(lock_);
        items_.erase(items_.begin() + index);
        // Hover and selection are cleared, not shifted to follow the remaining rows.
        hovered_ = selected_ = -1;
    }
    UpdateRange();
    UpdateControl(1, 0);
    return 1;
}

void CRecordList::DeleteAllItems() {
    if (edited_ >= 0) edit_->End(false);
    {
        std::lock_guard lock(lock_);
        items_.clear();
        hovered_ = selected_ = edited_ = -1;
        // Resets the visible range to empty, so nothing is drawn before the next PaintRows.
        first_ = 0, last_ = -1;
    }
    UpdateRange();
    UpdateControl(1, 0);
}

// Does not repaint, and leaves selected_, hovered_ and edited_ at the same indices.
void CRecordList::SwapItem(int a, int b) {
    std::lock_guard lock(lock_);
    const int n = static_cast<int>(items_.size());
    if (a == b || a < 0 || b < 0 || a >= n || b >= n) return;
    std::swap(items_[a], items_[b]);
}

int CRecordList::SetCurSel(int index) {
    {
        std::lock_guard lock(lock_);
        // -1 clears the selection; selecting the current index returns 1 without repainting.
        if (index < -1 || index >= static_cast<int>(items_.size())) return 0;
        if (index == selected_) return 1;
        selected_ = index;
    }
    UpdateControl(1, 0);
    return 1;
}

int CRecordList::GetItemCount() const {
    std::lock_guard lock(lock_);
    return static_cast<int>(items_.size());
}

void CRecordList::SetItemHeight(int height) {
    if (height <= 0) return;
    rowHeight_ = height;
    UpdateRange();
    UpdateControl(1, 0);
}

// The items stay owned by items_; each pointer lasts until its row is deleted or the list is
// cleared.
std::vector<RecordItem*> CRecordList::GetRecordItems() const {
    std::lock_guard lock(lock_);
    std::vector<RecordItem*> out;
    for (const auto& i : items_) out.push_back(i.get());
    return out;
}

// --- delay editing --------------------------------------------------------------------------------

bool CRecordList::GetTextRect(CRect& rect) const {
    std::lock_guard lock(lock_);
    if (selected_ < 0 || selected_ >= static_cast<int>(items_.size())) return false;
    // The box is the font size plus 3 high, centred in the row: with a 41-pixel row and size 12,
    // it is 15 high and starts 13 pixels below the row top.
    const int h = size_ + 3;
    // Rows() gives list-relative coordinates as currently scrolled; the offset moves them into
    // window coordinates.
    const CRect row = Rows().Row(selected_, rect_.Width()).Offset(rect_.left, rect_.top);
    rect = CRect{rect_.left + kDelayLeft, row.top + (row.Height() - h) / 2, rect_.left + kDelayRight,
                 row.top + (row.Height() - h) / 2 + h};
    return true;
}

bool CRecordList::IsEditing() const { return edit_->IsEditing(); }

// Does nothing while the list is disabled or nothing is selected.
void CRecordList::ShowEdit() {
    if (!enabled_) return;
    CRect box;
    if (!GetTextRect(box)) return;
    int delay;
    {
        std::lock_guard lock(lock_);
        delay = items_[selected_]->delay;
        // The row is remembered apart from the selection, so EditDone stores into it even if the
        // selection changes meanwhile.
        edited_ = selected_;
    }
    if (manager_) manager_->SetFocusControl(this); // losing the focus ends the edit
    // GetTextRect is in scrolled window coordinates, so the scroll offset is added back. With
    // offset 82, row 3 is drawn 41 pixels from the top; adding 82 gives content y 123.
    const CPoint off = GetScrollOffset();
    edit_->SetFont(face_, size_, style_);
    edit_->SetTextColor(rowText_);
    const std::string digits = std::to_string(delay);
    // The current delay starts fully selected, so typing replaces it.
    edit_->Begin(box.Offset(off.x, off.y), std::u16string(digits.begin(), digits.end()), true,
                 [this](bool commit) { EditDone(commit); });
}

void CRecordList::HideEdit(int force) {
    if (!enabled_ && !force) return;
    // Always commits; End does nothing when no box is open.
    edit_->End(true);
}

// Runs once for each edit, called from the box's End. It clears edited_ whether or not anything is
// stored.
void CRecordList::EditDone(bool commit) {
    int row;
    long notify = -1;
    {
        std::lock_guard lock(lock_);
        row = edited_;
        edited_ = -1;
        // The row is checked again because rows may have changed since the edit began.
        if (commit && row >= 0 && row < static_cast<int>(items_.size())) {
            // Digits only and at most five of them, so the value fits; nothing typed means 10.
            const std::u16string& text = edit_->GetText();
            int value = kEmptyDelay;
            if (!text.empty()) {
                value = 0;
                // Five digits at most, so at most 99999; e.g. "250" accumulates 2, 25, 250.
                for (char16_t c : text) value = value * 10 + (c - u'0');
            }
            // An unchanged value is not stored and sends no notification.
            if (value != items_[row]->delay) {
                items_[row]->delay = value;
                notify = row;
            }
        }
    }
    // Sent only after the lock is released, with the row in lParam and 0 in wParam.
    if (notify >= 0) SendMessageW(NOTIFY_EDITEND, 0, notify);
    UpdateControl(1, 0);
}

int CRecordList::SetControlFocus(int focus) {
    MPanel::SetControlFocus(focus); // the box commits when the list loses the focus
    // Reports 0 whatever the base returns.
    return 0;
}

// --- input ------------------------------------------------------------------------------------------

long CRecordList::OnControlMouseMove(unsigned, CPoint pt) {
    bool changed;
    {
        std::lock_guard lock(lock_);
        // RowAt gives -1 outside the list or below the last row, so leaving the rows repaints once
        // and then stops.
        const int row = Rows().RowAt(rect_, pt);
        changed = row != hovered_;
        hovered_ = row;
    }
    if (changed) UpdateControl(1, 0);
    // Claims the move only when the pointer is inside the list.
    return rect_.PtInRect(pt) ? 1 : 0;
}

long CRecordList::OnControlLButtonDown(unsigned, CPoint pt) {
    int row;
    {
        std::lock_guard lock(lock_);
        // A press below the rows or outside the list sets the selection to -1.
        row = hovered_ = Rows().RowAt(rect_, pt);
        selected_ = row;
    }
    // Only x decides the column, over the same 300–420 span that GetTextRect uses.
    const bool inDelay = pt.x >= rect_.left + kDelayLeft && pt.x < rect_.left + kDelayRight;
    if (row >= 0 && inDelay) {
        // Order matters: End runs EditDone for the old edited_ before ShowEdit overwrites it with
        // the new row.
        if (IsEditing()) edit_->End(true); // another row's box commits first
        ShowEdit();
    } else if (IsEditing()) {
        edit_->End(true);
    }
    // Sent even when no row was hit; -1 then arrives as the largest unsigned value.
    SendMessageW(NOTIFY_PRESS, static_cast<unsigned>(row), 0);
    UpdateControl(1, 0);
    return 1;
}

long CRecordList::OnControlRButtonUp(unsigned, CPoint pt) {
    int row;
    {
        std::lock_guard lock(lock_);
        row = hovered_ = Rows().RowAt(rect_, pt);
        selected_ = row;
    }
    // A release outside the rows still clears the selection but sends nothing.
    if (row >= 0) SendMessageW(NOTIFY_RCLICK, static_cast<unsigned>(row), 0);
    UpdateControl(1, 0);
    return 1;
}

long CRecordList::OnControlScroll(int, unsigned down, CPoint) {
    CScrollVertical* v = GetScrollVertical();
    // When the scrollbar is hidden or missing, the wheel is not claimed.
    if (!v || !v->IsVisible()) return 0;
    v->ScrollRow(down ? 10 : -10); // a change reaches OnScrollPositionChange
    return 1;
}

void CRecordList::OnScrollPositionChange() {
    // Any scroll commits an open box before the base moves the content.
    if (IsEditing()) edit_->End(true);
    MPanel::OnScrollPositionChange();
    UpdateControl(1, 0);
}

long CRecordList::OnWindowMessage(unsigned msg, unsigned wParam, long lParam) {
    // WM_CHAR and the input-method range from WM_IME_STARTCOMPOSITION through WM_IME_COMPOSITION
    // go to the box, but only while it is editing.
    const bool typed = msg == WM_CHAR || (msg >= WM_IME_STARTCOMPOSITION && msg <= WM_IME_COMPOSITION);
    if (typed && edit_->IsEditing()) return edit_->OnCharMessage(msg, wParam);
    return MPanel::OnWindowMessage(msg, wParam, lParam);
}

// --- painting -----------------------------------------------------------------------------------------

void CRecordList::DrawControl(cairo_t* cr, CRect) {
    const int w = rect_.Width(), h = rect_.Height();
    if (w <= 0 || h <= 0) return;
    // The rows are repainted only when UpdateMemDC returns true; otherwise the cached image is
    // copied as it is. The clear makes the surface transparent first, so old pixels do not show
    // through.
    if (UpdateMemDC(w, h)) {
        ContextPtr c(cairo_create(GetMemSurface()));
        cairo_set_operator(c.get(), CAIRO_OPERATOR_CLEAR);
        cairo_paint(c.get());
        cairo_set_operator(c.get(), CAIRO_OPERATOR_OVER);
        PaintRows(c.get());
        cairo_surface_flush(GetMemSurface());
    }
    MRender::DrawImage(cr, GetMemSurface(), rect_, 0, 0, w, h);
}

void CRecordList::PaintRows(cairo_t* cr) {
    // Rows are always drawn in regular style, while the edit box uses style_.
    const FontSpec font{GetFontFamily(face_).value_or(""), size_, FontStyleRegular};
    const TextFormat centred{1, 4, false};
    std::lock_guard lock(lock_);
    const ListRows rows = Rows();
    // Fills first_ and last_ under the lock; when last_ is -1 the loop is skipped.
    rows.Visible(rect_.Height(), first_, last_);
    for (int i = first_; i <= last_; ++i) {
        RecordItem& item = *items_[i];
        const CRect row = rows.Row(i, rect_.Width());
        // Stores the row in window coordinates for GetRecordItems callers; drawing itself uses
        // surface coordinates.
        item.rect = row.Offset(rect_.left, rect_.top);
        // The selected outline wins over the hover outline; 0 means no outline.
        const ARGB outline = i == selected_ ? selectColour_ : i == hovered_ ? hoverColour_ : 0;
        if (outline) {
            cairo_save(cr);
            MRender::SetSource(cr, outline);
            cairo_set_line_width(cr, 1);
            // The half-pixel offset puts the 1-pixel line on pixel centres.
            cairo_rectangle(cr, row.left + 0.5, row.top + 0.5, row.Width() - 2, row.Height() - 1);
            cairo_stroke(cr);
            cairo_restore(cr);
        }
        // The columns are fixed: name 0–160, kind 180–280, and delay over the edit box's 300–420.
        MRender::DrawText(cr, CRect{0, row.top, 160, row.bottom}, item.text, rowText_, font, centred);
        MRender::DrawText(cr, CRect{180, row.top, 280, row.bottom}, KindName(item.kind), rowText_, font, centred);
        const std::string delay = std::to_string(item.delay);
        MRender::DrawText(cr, CRect{kDelayLeft, row.top, kDelayRight, row.bottom}, std::u16string(delay.begin(), delay.end()),
                          rowText_, font, centred);
    }
}

} // namespace Pelta
