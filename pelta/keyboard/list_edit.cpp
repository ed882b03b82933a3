#include "pelta/keyboard/list_edit.h"

#include "pelta/core/paint_manager.h"

namespace Pelta {

// Edit states:
//   from      event                 to        effect
//   hidden    Begin                 editing   shown over the row, focused, text (all selected or caret at end)
//   editing   character             editing   replaces the selection or is appended (filtered, limited)
//   editing   Backspace             editing   removes the selection or the last character
//   editing   Enter / focus lost    hidden    done(true)
//   editing   Escape                hidden    done(false)

CListEdit::CListEdit(MObject* parent, unsigned id) : MControlFont(parent, id, CRect{}, u"", 0, 1, 1) {}

void CListEdit::Begin(CRect rect, const std::u16string& text, bool selectAll, Done done) {
    text_ = text;
    selected_ = selectAll && !text.empty();
    editing_ = true;
    done_ = std::move(done);
    focused_ = 1; // keys reach the focused child of the list
    SetRect(rect);
    SetVisible(1);
    UpdateControl(1, 0);
}

void CListEdit::End(bool commit) {
    if (!editing_) return;
    editing_ = false;
    focused_ = 0;
    selected_ = false;
    SetVisible(0);
    // The owner may begin again from inside its callback: take the callback out first.
    Done done = std::move(done_);
    done_ = nullptr;
    if (done) done(commit);
}

void CListEdit::InsertText(std::u16string_view typed) {
    if (!editing_) return;
    if (selected_) text_.clear(), selected_ = false;
    for (char16_t c : typed) {
        if (c < 0x20 || c == 0x7F) continue;
        if (digitsOnly_ && (c < u'0' || c > u'9')) continue;
        if (limit_ > 0 && static_cast<int>(text_.size()) >= limit_) break;
        text_.push_back(c);
    }
    UpdateControl(1, 0);
}

long CListEdit::OnControlKeyDown(unsigned vk, unsigned, unsigned modifier) {
    if (!editing_) return 0;
    switch (vk) {
    case VK_RETURN: End(true); return 1;
    case VK_ESCAPE: End(false); return 1;
    case VK_BACK:
    case VK_DELETE:
        if (selected_) text_.clear(), selected_ = false;
        else if (vk == VK_BACK && !text_.empty()) text_.pop_back();
        UpdateControl(1, 0);
        return 1;
    default: break;
    }
    // Keys whose code is their character: digits, letters (shifted for capitals) and space.
    if ((vk >= '0' && vk <= '9') || vk == VK_SPACE) {
        InsertText(std::u16string(1, static_cast<char16_t>(vk)));
        return 1;
    }
    if (vk >= 'A' && vk <= 'Z') {
        const bool shift = modifier == MOD_SHIFT;
        InsertText(std::u16string(1, static_cast<char16_t>(shift ? vk : vk + 32)));
        return 1;
    }
    return 1; // the box owns the keyboard while editing
}

int CListEdit::SetControlFocus(int focus) {
    if (!focus && editing_) End(true);
    return editing_ ? 1 : 0;
}

void CListEdit::DrawControl(cairo_t* cr, CRect) {
    if (!editing_ || rect_.IsRectEmpty()) return;
    MRender::DrawColor(cr, rect_, back_);
    const FontSpec font = GetFontSpec();
    const CRect box = rect_.Inflate(-2);
    const CSize size = MRender::GetTextBounds(font, text_);
    if (selected_)
        MRender::DrawColor(cr, CRect::FromSize(box.left, box.top, std::min(size.cx, box.Width()), box.Height()),
                           0xFF3A6FD8);
    MRender::DrawText(cr, box, text_, textColour_, font, {0, 4, false});
    if (!selected_) { // caret after the text
        const int x = std::min(box.left + size.cx + 1, box.right - 1);
        MRender::DrawColor(cr, CRect{x, box.top + 1, x + 1, box.bottom - 1}, textColour_);
    }
}

} // namespace Pelta
