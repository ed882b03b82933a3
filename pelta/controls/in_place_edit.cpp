/*
 * InPlaceEdit feeds a host's input to TextEditor and mirrors the editor into EditView. Each
 * handler changes the editor, then Changed re-syncs the view and returns EditResult bits. Mouse
 * handlers and multi-line Up/Down call Sync first, so that hit-testing runs on a layout that
 * matches the editor. Display indices from the view go back through FromDisplay. Begin and End
 * open and close the desktop text-input session on the host window.
 */
#include "pelta/controls/in_place_edit.h"

#include "pelta/controls/clipboard.h"
#include "pelta/core/window.h"
#include "pelta/core/window_system.h"

namespace Pelta {

namespace {
// Virtual-key codes for End and Home.
constexpr unsigned kVkEnd = 0x23, kVkHome = 0x24;
// UTF-16 surrogate ranges: high (first) half and low (second) half.
bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
} // namespace

void InPlaceEdit::Sync() {
    // The view works on DisplayText, the password mask in password mode, so the caret must be a
    // display index.
    const size_t caret = editor_.ToDisplay(editor_.Caret());
    view_.SetMultiLine(editor_.IsMultiLine());
    view_.SetText(editor_.DisplayText(passwordChar_), caret, composing_);
    // ScrollToCaret must follow SetText so that scrolling measures the new text.
    view_.ScrollToCaret();
}

void InPlaceEdit::Begin(MWindow* window) {
    window_ = window;
    active_ = true;
    caretShown_ = true;
    // A half pair or composition left over from an earlier session is dropped.
    pendingHigh_ = 0;
    composing_.clear();
    Sync();
    // Text input is placed at the caret only after Sync, so the rectangle matches the current
    // text.
    if (window_) WindowSystem::Current().SetTextInput(window_->GetSafeHwnd(), true, CaretRect());
}

void InPlaceEdit::End() {
    // End does nothing when editing is not active, so calling it twice is harmless.
    if (!active_) return;
    active_ = false;
    composing_.clear();
    // The editor's composition is cleared too, so no uncommitted input-method text stays shown.
    editor_.SetComposition(u"");
    if (window_) WindowSystem::Current().SetTextInput(window_->GetSafeHwnd(), false, {});
    window_ = nullptr;
}

void InPlaceEdit::PlaceTextInput() {
    if (window_) WindowSystem::Current().SetTextInput(window_->GetSafeHwnd(), true, CaretRect());
}

unsigned InPlaceEdit::Changed(bool changed) {
    caretShown_ = true;
    Sync();
    // Every path restarts the caret as shown and re-syncs the view; the result always includes
    // EDIT_HANDLED.
    return EDIT_HANDLED | (changed ? EDIT_CHANGED : 0u);
}

unsigned InPlaceEdit::OnKey(unsigned vk, unsigned keyState) {
    const bool shift = keyState & KS_SHIFT, ctrl = keyState & KS_CTRL;
    // Alt combinations are left to the host.
    if (keyState & KS_ALT) return EDIT_IGNORED;
    using M = TextEditor::Move;
    if (ctrl) {
        switch (vk) {
        case 'A': editor_.SelectAll(); return Changed(false);
        case 'C': {
            const std::u16string copied = editor_.Copy();
            // Copy changes no text, so the view is not re-synced; an empty selection leaves the
            // clipboard untouched.
            if (!copied.empty()) Clipboard::Current().SetText(copied);
            return EDIT_HANDLED;
        }
        case 'X': {
            const std::u16string cut = editor_.Cut();
            // When nothing was cut, the key is handled but the text is reported unchanged.
            if (cut.empty()) return EDIT_HANDLED;
            Clipboard::Current().SetText(cut);
            return Changed(true);
        }
        // Changed gets the flag Insert, Undo or Redo returns, so EDIT_CHANGED is set only when
        // they report a change.
        case 'V': return Changed(editor_.Insert(Clipboard::Current().GetText()));
        case 'Z': return Changed(editor_.Undo());
        case 'Y': return Changed(editor_.Redo());
        case VK_LEFT: editor_.MoveCaret(M::WordLeft, shift); return Changed(false);
        case VK_RIGHT: editor_.MoveCaret(M::WordRight, shift); return Changed(false);
        case kVkHome: editor_.MoveCaret(M::TextStart, shift); return Changed(false);
        case kVkEnd: editor_.MoveCaret(M::TextEnd, shift); return Changed(false);
        default: return EDIT_IGNORED;
        }
    }
    switch (vk) {
    case VK_LEFT: editor_.MoveCaret(M::Left, shift); return Changed(false);
    case VK_RIGHT: editor_.MoveCaret(M::Right, shift); return Changed(false);
    case kVkHome: editor_.MoveCaret(M::LineStart, shift); return Changed(false);
    case kVkEnd: editor_.MoveCaret(M::LineEnd, shift); return Changed(false);
    case VK_UP:
    case VK_DOWN:
        // On a single line, Up and Down act like Left and Right.
        if (!editor_.IsMultiLine()) {
            editor_.MoveCaret(vk == VK_UP ? M::Left : M::Right, shift);
        } else {
            // Sync first, so LineMove works from the current caret and layout.
            Sync();
            editor_.SetCaret(editor_.FromDisplay(view_.LineMove(vk == VK_UP ? -1 : 1)), shift);
        }
        return Changed(false);
    case VK_BACK: return Changed(editor_.Backspace());
    case VK_DELETE: return Changed(editor_.Delete());
    case VK_RETURN:
        // Enter on a single line is not inserted; it asks the host to finish the edit.
        if (!editor_.IsMultiLine()) return EDIT_HANDLED | EDIT_COMMIT;
        return Changed(editor_.Insert(u"\n", true));
    default: return EDIT_IGNORED;
    }
}

unsigned InPlaceEdit::OnWindowMessage(unsigned msg, unsigned wParam) {
    switch (msg) {
    case WM_CHAR: {
        const char16_t c = static_cast<char16_t>(wParam);
        // A high half is held until its low half arrives in the next WM_CHAR.
        if (IsHigh(c)) {
            pendingHigh_ = c;
            return EDIT_HANDLED;
        }
        std::u16string typed;
        // A low half joins only a pending high half; a lone low half falls through to the
        // printable test and is inserted on its own.
        if (IsLow(c) && pendingHigh_) typed = {pendingHigh_, c};
        else if (c >= 0x20 && c != 0x7F) typed = {c};
        else if (c == u'\t') typed = {c};
        // Any character other than a high half clears a pending half.
        pendingHigh_ = 0;
        if (typed.empty()) return EDIT_IGNORED;
        return Changed(editor_.Insert(typed, true));
    }
    case WM_IME_STARTCOMPOSITION:
        composing_.clear();
        editor_.SetComposition(composing_);
        return Changed(false);
    case WM_IME_COMPOSITION:
        // Each composition message appends one character from wParam to the composition.
        composing_ += static_cast<char16_t>(wParam);
        editor_.SetComposition(composing_);
        Changed(false);
        // The text input window follows the caret as the composition grows; EDIT_CHANGED is not
        // reported because the composition is not part of the text.
        PlaceTextInput();
        return EDIT_HANDLED;
    case WM_IME_ENDCOMPOSITION:
        composing_.clear();
        editor_.SetComposition(composing_);
        return Changed(false);
    default: return EDIT_IGNORED;
    }
}

unsigned InPlaceEdit::OnMouseDown(CPoint pt, bool extend) {
    Sync();
    // extend carries shift-click, which extends the selection from its anchor.
    editor_.SetCaret(editor_.FromDisplay(view_.HitTest(pt)), extend);
    return Changed(false);
}

unsigned InPlaceEdit::OnMouseMove(CPoint pt) {
    Sync();
    const size_t before = editor_.Caret();
    editor_.SetCaret(editor_.FromDisplay(view_.HitTest(pt)), true);
    // A drag extends the selection. It returns EDIT_IGNORED when the caret did not move, so the
    // host need not repaint.
    return editor_.Caret() == before ? EDIT_IGNORED : Changed(false);
}

unsigned InPlaceEdit::OnDoubleClick(CPoint pt) {
    Sync();
    // CharAt picks the unit under the point rather than the nearest boundary, so the word selected
    // is the one clicked on.
    editor_.SelectWord(editor_.FromDisplay(view_.CharAt(pt)));
    return Changed(false);
}

void InPlaceEdit::Draw(cairo_t* cr) {
    Sync();
    view_.Draw(cr, editor_.ToDisplay(editor_.SelectionStart()), editor_.ToDisplay(editor_.SelectionEnd()),
               active_ && caretShown_, paint_);
}

// These are the view's box coordinates, which are client coordinates because hosts pass client
// rectangles to SetRect.
CRect InPlaceEdit::CaretRect() { return view_.CaretRect(); }

} // namespace Pelta
