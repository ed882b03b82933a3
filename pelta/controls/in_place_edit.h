// InPlaceEdit: a text editor a control hosts over a rectangle of its own: the editing engine
// (TextEditor), its Pango view (EditView) and the keyboard, character, input-method and mouse
// handling of an edit box. MEdit is one host; a list control renaming a row is another.
//
// How to host it:
//   1. Own one: `InPlaceEdit edit_;` Give it the font and colours (SetFont, paint()), the modes on
//      editor() (limit, number only, password, read-only, multi-line), the text (editor().SetText)
//      and the rectangle in window client coordinates (SetRect).
//   2. Begin(window) when editing starts (the caret blinks and the desktop's text input starts,
//      placed at the caret); End() when it stops.
//   3. Pass input while editing: OnKey(vk, keyState) from key downs (keyState: KS_SHIFT | KS_CTRL |
//      KS_ALT, e.g. MWindow::GetCurrentMessage().keyState), OnWindowMessage(msg, wParam) for
//      WM_CHAR and the WM_IME_* composition messages, OnMouseDown / OnMouseMove / OnDoubleClick.
//      Each returns EditResult bits: repaint on Handled, read the text on Changed, finish the edit
//      on Commit (Enter on a single line).
//   4. Draw(cr) from the host's DrawControl, after its own background.
#pragma once

#include <string>

#include "pelta/controls/edit_view.h"
#include "pelta/controls/text_editor.h"
#include "pelta/core/messages.h"

namespace Pelta {

class MWindow;

enum EditResult : unsigned { EDIT_IGNORED = 0, EDIT_HANDLED = 1, EDIT_CHANGED = 2, EDIT_COMMIT = 4 };

class PELTA_API InPlaceEdit {
public:
    static constexpr char16_t kPasswordChar = 0x25CF; // BLACK CIRCLE

    TextEditor& editor() { return editor_; }
    const TextEditor& editor() const { return editor_; }
    EditPaint& paint() { return paint_; }
    void SetFont(const FontSpec& font) { view_.SetFont(font); }
    void SetPasswordChar(char16_t c) { passwordChar_ = c ? c : kPasswordChar; }
    char16_t GetPasswordChar() const { return passwordChar_; }
    void SetRect(CRect rect) { view_.SetBox(rect); }
    CRect GetRect() const { return view_.GetBox(); }

    void Begin(MWindow* window);
    void End();
    bool IsActive() const { return active_; }
    void SetCaretShown(bool shown) { caretShown_ = shown; }
    bool IsCaretShown() const { return caretShown_; }

    unsigned OnKey(unsigned vk, unsigned keyState);
    unsigned OnWindowMessage(unsigned msg, unsigned wParam);
    unsigned OnMouseDown(CPoint pt, bool extend);
    unsigned OnMouseMove(CPoint pt);
    unsigned OnDoubleClick(CPoint pt);

    void Draw(cairo_t* cr);
    // The caret in window client coordinates (where the input method's window goes).
    CRect CaretRect();
    EditView& view() { return view_; }

private:
    // Brings the view up to the editor's text and caret.
    void Sync();
    unsigned Changed(bool changed);
    void PlaceTextInput();

    TextEditor editor_;
    EditView view_;
    EditPaint paint_;
    MWindow* window_ = nullptr;
    char16_t passwordChar_ = kPasswordChar;
    char16_t pendingHigh_ = 0; // first half of a pair typed as two characters
    std::u16string composing_;
    bool active_ = false;
    bool caretShown_ = true;
};

} // namespace Pelta
