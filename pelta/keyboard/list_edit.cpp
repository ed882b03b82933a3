#include "pelta/keyboard/list_edit.h"

#include "pelta/core/paint_manager.h"
#include "pelta/core/window.h"

namespace Pelta {

// Edit states:
//   from      event                 to        effect
//   hidden    Begin                 editing   shown over the row, focused, text (all selected or caret at end)
//   editing   character, key        editing   the in-place editor's rules (filter, limit, caret, selection)
//   editing   Enter / focus lost    hidden    done(true)
//   editing   Escape                hidden    done(false)

CListEdit::CListEdit(MObject* parent, unsigned id) : MControlFont(parent, id, CRect{}, u"", 0, 1, 1) {}

void CListEdit::Begin(CRect rect, const std::u16string& text, bool selectAll, Done done) {
    done_ = std::move(done);
    edit_.SetFont(GetFontSpec());
    edit_.paint().text = textColour_;
    edit_.paint().caret = textColour_;
    edit_.editor().SetText(text);
    if (selectAll) edit_.editor().SelectAll();
    SetRect(rect);
    edit_.SetRect(rect);
    edit_.Begin(manager_ ? manager_->GetWindow() : nullptr);
    focused_ = 1; // keys reach the focused child of the list
    if (manager_) manager_->SetTimer(this, kCaretTimer, kCaretBlinkMs);
    SetVisible(1);
    UpdateControl(1, 0);
}

void CListEdit::End(bool commit) {
    if (!edit_.IsActive()) return;
    edit_.End();
    focused_ = 0;
    if (manager_) manager_->KillTimer(this, kCaretTimer);
    SetVisible(0);
    // The owner may begin again from inside its callback: take the callback out first.
    Done done = std::move(done_);
    done_ = nullptr;
    if (done) done(commit);
}

void CListEdit::Apply(unsigned result) {
    if (result & EDIT_HANDLED) UpdateControl(1, 0);
    if (result & EDIT_COMMIT) End(true);
}

long CListEdit::OnCharMessage(unsigned msg, unsigned wParam) {
    if (!IsEditing()) return 0;
    const unsigned result = edit_.OnWindowMessage(msg, wParam);
    Apply(result);
    return result & EDIT_HANDLED ? 1 : 0;
}

long CListEdit::OnControlKeyDown(unsigned vk, unsigned, unsigned) {
    if (!IsEditing()) return 0;
    if (vk == VK_ESCAPE) {
        End(false);
        return 1;
    }
    Apply(edit_.OnKey(vk, MWindow::GetCurrentMessage().keyState));
    return 1; // the box owns the keyboard while editing
}

long CListEdit::OnControlTimer() {
    if (!IsEditing()) return 0;
    edit_.SetCaretShown(!edit_.IsCaretShown());
    UpdateControl(1, 0);
    return 1;
}

int CListEdit::SetControlFocus(int focus) {
    if (!focus && IsEditing()) End(true);
    return IsEditing() ? 1 : 0;
}

long CListEdit::OnControlLButtonDown(unsigned, CPoint pt) {
    if (IsEditing()) Apply(edit_.OnMouseDown(pt, false)); // a press inside moves the caret
    return 1;
}

void CListEdit::DrawControl(cairo_t* cr, CRect) {
    if (!IsEditing() || rect_.IsRectEmpty()) return;
    MRender::DrawColor(cr, rect_, back_);
    edit_.Draw(cr);
}

} // namespace Pelta
