/*
 * A text box built on edit_, which holds an editor model, a view and paint settings. Text,
 * selection and input operations return result flags and all funnel into Apply. Apply pushes the
 * editor's text and caret into the view, scrolls to the caret and syncs the panel's vertical bar.
 * When the text changed, it also copies the text to title_ and sends NOTIFY_TEXTCHANGE. Gaining
 * focus starts an editing session with a caret-blink timer, and losing it ends both. MEditEx and
 * CLogonEdit change the text rectangle and frame, while CSpinButton keeps an integer value and its
 * text in step.
 */
#include "pelta/controls/rich_edit.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "pelta/controls/clipboard.h"
#include "pelta/core/factory.h"
#include "pelta/core/paint_manager.h"
#include "pelta/core/text.h"
#include "pelta/core/window.h"

namespace Pelta {

namespace {
// Timer id and interval used to toggle caret visibility while editing.
constexpr unsigned kCaretTimer = 1;
constexpr unsigned kCaretBlinkMs = 530;
} // namespace

MRichEdit::MRichEdit(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled)
    : MPanel(parent, id, rect, title, visible, enabled) {
    dblClk_ = 1;
    tabStop_ = 1;
    edit_.editor().SetLimit(0);
    edit_.editor().SetMultiLine(true);
    edit_.editor().SetText(title);
    // The caret takes the same colour as the text; SetTextColor keeps the two together later.
    edit_.paint().text = edit_.paint().caret = textColour_;
}

MRichEdit::~MRichEdit() { edit_.End(); }

// --- text and selection -----------------------------------------------------------------------

void MRichEdit::SetControlTitle(const char16_t* title) {
    // A null title becomes empty. title_ is read back from the editor rather than copied from the
    // argument, and ScrollCaret refreshes the view without flagging a change, so no
    // NOTIFY_TEXTCHANGE is sent.
    edit_.editor().SetText(title ? title : u"");
    title_ = edit_.editor().GetText();
    ScrollCaret();
}

void MRichEdit::AppendText(const std::u16string& text) { InsertText(GetTextLength(), text); }

void MRichEdit::InsertText(long at, const std::u16string& text) {
    TextEditor& e = edit_.editor();
    // The position is clamped: with 10 characters, -5 inserts at 0 and 1000 at 10.
    e.SetCaret(static_cast<size_t>(std::clamp<long>(at, 0, GetTextLength())));
    const bool readOnly = e.IsReadOnly();
    // Read-only is lifted only around this insert and then restored.
    e.SetReadOnly(false); // the program may add text to a read-only box
    const bool changed = e.Insert(text);
    e.SetReadOnly(readOnly);
    Apply(EDIT_HANDLED | (changed ? EDIT_CHANGED : 0u));
}

// Unlike InsertText, this leaves the read-only setting as it is.
void MRichEdit::ReplaceSel(const std::u16string& text) { Apply(EDIT_HANDLED | (edit_.editor().Insert(text) ? EDIT_CHANGED : 0u)); }

std::u16string MRichEdit::GetTextRange(long from, long to) const {
    const std::u16string& t = edit_.editor().GetText();
    const size_t a = static_cast<size_t>(std::clamp<long>(from, 0, static_cast<long>(t.size())));
    // A negative end means the end of the text. For "hello", (1, -1) gives "ello" and (3, 2) gives
    // an empty string.
    const size_t b = to < 0 ? t.size() : static_cast<size_t>(std::clamp<long>(to, 0, static_cast<long>(t.size())));
    return b > a ? t.substr(a, b - a) : std::u16string();
}

std::u16string MRichEdit::GetLine(int line) const {
    const std::u16string& t = edit_.editor().GetText();
    size_t start = 0;
    for (int i = 0; i < line; ++i) {
        const size_t nl = t.find(u'\n', start);
        if (nl == std::u16string::npos) return {};
        start = nl + 1;
    }
    // A negative index skips the loop above, so it is rejected here instead.
    if (line < 0) return {};
    const size_t end = t.find(u'\n', start);
    return t.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
}

int MRichEdit::GetLineCount() const {
    const std::u16string& t = edit_.editor().GetText();
    // Empty text counts as one line, and a trailing newline adds an empty last line.
    return 1 + static_cast<int>(std::count(t.begin(), t.end(), u'\n'));
}

void MRichEdit::SetSel(long start, long end) {
    const long n = GetTextLength();
    edit_.editor().Select(static_cast<size_t>(std::clamp<long>(start, 0, n)),
                          end < 0 ? static_cast<size_t>(n) : static_cast<size_t>(std::clamp<long>(end, 0, n)));
    Apply(EDIT_HANDLED);
}

void MRichEdit::GetSel(long& start, long& end) const {
    start = static_cast<long>(edit_.editor().SelectionStart());
    end = static_cast<long>(edit_.editor().SelectionEnd());
}

void MRichEdit::SetSelAll() {
    edit_.editor().SelectAll();
    Apply(EDIT_HANDLED);
}

void MRichEdit::SetSelNone() {
    // Setting the caret where it already is collapses the selection without moving it.
    edit_.editor().SetCaret(edit_.editor().Caret());
    Apply(EDIT_HANDLED);
}

void MRichEdit::Copy() {
    const std::u16string text = edit_.editor().Copy();
    // Nothing copied leaves the clipboard untouched.
    if (!text.empty()) Clipboard::Current().SetText(text);
}

void MRichEdit::Cut() {
    const std::u16string text = edit_.editor().Cut();
    if (text.empty()) return;
    Clipboard::Current().SetText(text);
    Apply(EDIT_HANDLED | EDIT_CHANGED);
}

// EDIT_CHANGED, and so the change notification, is sent only when Insert reports it changed the
// text.
void MRichEdit::Paste() { Apply(EDIT_HANDLED | (edit_.editor().Insert(Clipboard::Current().GetText()) ? EDIT_CHANGED : 0u)); }
bool MRichEdit::CanPaste() const { return !edit_.editor().IsReadOnly() && !Clipboard::Current().GetText().empty(); }

bool MRichEdit::Undo() {
    const bool done = edit_.editor().Undo();
    // Apply runs even when nothing was undone, to refresh the view; only a real undo notifies.
    Apply(EDIT_HANDLED | (done ? EDIT_CHANGED : 0u));
    return done;
}

bool MRichEdit::Redo() {
    const bool done = edit_.editor().Redo();
    Apply(EDIT_HANDLED | (done ? EDIT_CHANGED : 0u));
    return done;
}

void MRichEdit::SetPassword(bool on) {
    edit_.editor().SetPassword(on);
    UpdateControl(1, 0);
}

void MRichEdit::SetMultiLine(bool on) {
    edit_.editor().SetMultiLine(on);
    UpdateControl(1, 0);
}

void MRichEdit::SetTextColor(ARGB colour) {
    MPanel::SetTextColor(colour);
    edit_.paint().text = edit_.paint().caret = colour;
    UpdateControl(1, 0);
}

void MRichEdit::SetTipText(const std::u16string& tip) {
    tip_ = tip;
    UpdateControl(1, 0);
}

void MRichEdit::SetTextPadding(CRect padding) {
    padding_ = padding;
    // Re-applying the current rect passes the new padding to edit_ and the scroll bar.
    SetControlRect(rect_);
}

// --- layout and scrolling ---------------------------------------------------------------------

CRect MRichEdit::TextRect() const {
    // The scroll bar's width is always reserved on the right, even for a single line.
    return {rect_.left + padding_.left, rect_.top + padding_.top, rect_.right - padding_.right - kScrollBarSize,
            rect_.bottom - padding_.bottom};
}

void MRichEdit::SetControlRect(CRect rect) {
    MPanel::SetControlRect(rect);
    edit_.SetRect(TextRect());
    SyncScrollBar();
}

void MRichEdit::SyncScrollBar() {
    if (!edit_.editor().IsMultiLine()) return;
    EditView& view = edit_.view();
    const int content = view.ContentHeight();
    const int page = TextRect().Height();
    // The bar works in content pixels; the text box is shorter than the panel by the padding.
    SetVirtualHeight(content > page ? content + rect_.Height() - page : 0);
    if (CScrollVertical* v = GetScrollVertical()) v->SetScrollCurrentPos(view.ScrollY());
}

void MRichEdit::OnScrollPositionChange() {
    // The user moved the bar, so the view follows it; the reverse direction is SyncScrollBar.
    if (CScrollVertical* v = GetScrollVertical()) edit_.view().SetScrollY(v->GetScrollCurrentPos());
    UpdateControl(0, 0);
}

void MRichEdit::ScrollBy(int dy) {
    EditView& view = edit_.view();
    // For example, content 500 and text height 200 give maxY 300, so ScrollY 280 + 50 stops at
    // 300.
    const int maxY = std::max(0, view.ContentHeight() - TextRect().Height());
    view.SetScrollY(std::clamp(view.ScrollY() + dy, 0, maxY));
    SyncScrollBar();
    UpdateControl(0, 0);
}

void MRichEdit::ScrollCaret() { Apply(EDIT_HANDLED); }

void MRichEdit::Apply(unsigned result) {
    if (!(result & EDIT_HANDLED)) return;
    // Font and rect are set before the text so the view lays out with the current size.
    // ScrollToCaret runs before SyncScrollBar so the bar reflects the new scroll.
    edit_.SetFont(GetFontSpec());
    edit_.SetRect(TextRect());
    edit_.view().SetMultiLine(edit_.editor().IsMultiLine());
    // The caret index is converted to the display text, which may differ under password masking.
    edit_.view().SetText(edit_.editor().DisplayText(edit_.GetPasswordChar()), edit_.editor().ToDisplay(edit_.editor().Caret()),
                         edit_.editor().Composition());
    edit_.view().ScrollToCaret();
    SyncScrollBar();
    if (result & EDIT_CHANGED) {
        title_ = edit_.editor().GetText();
        SendMessageW(NOTIFY_TEXTCHANGE, 0, 0);
    }
    UpdateControl(0, 0);
}

// --- input ------------------------------------------------------------------------------------

void MRichEdit::SetControlEnabled(int enabled) {
    MControl::SetControlEnabled(enabled);
    // Disabling drops focus, which ends the editing session and its caret timer.
    if (!enabled) SetControlFocus(0);
    UpdateControl(0, 0);
}

int MRichEdit::SetControlFocus(int focus) {
    MPanel::SetControlFocus(focus);
    // Begin only when not already editing; a repeated focus request on an active box just returns
    // 1.
    if (focus && enabled_ && !edit_.IsActive()) {
        focused_ = 1;
        edit_.SetRect(TextRect());
        edit_.Begin(manager_ ? manager_->GetWindow() : nullptr);
        if (manager_) manager_->SetTimer(this, kCaretTimer, kCaretBlinkMs);
        UpdateControl(0, 0);
        return 1;
    }
    // Losing focus ends the session, stops the caret timer and sends NOTIFY_EDITEND once.
    if (!focus && edit_.IsActive()) {
        focused_ = 0;
        edit_.End();
        if (manager_) manager_->KillTimer(this, kCaretTimer);
        UpdateControl(0, 0);
        SendMessageW(NOTIFY_EDITEND, 0, 0);
    }
    return focus && enabled_ ? 1 : 0;
}

long MRichEdit::OnControlMouseMove(unsigned flags, CPoint pt) {
    if (!enabled_) return 0;
    const int inside = rect_.PtInRect(pt) ? 1 : 0;
    if (inside != hover_) {
        hover_ = inside;
        UpdateControl(0, 0);
    }
    // Drag selection happens only after a press on this control, while editing and with the left
    // button still held.
    if (pressed_ && edit_.IsActive() && (flags & MK_LBUTTON)) Apply(edit_.OnMouseMove(pt));
    return inside;
}

long MRichEdit::OnControlLButtonDown(unsigned, CPoint pt) {
    if (!enabled_ || !rect_.PtInRect(pt)) return 0;
    pressed_ = true;
    if (!edit_.IsActive()) SetControlFocus(1);
    // A press in the padding focuses the box without moving the caret; Shift extends the
    // selection.
    if (TextRect().PtInRect(pt)) Apply(edit_.OnMouseDown(pt, MWindow::GetCurrentMessage().keyState & KS_SHIFT));
    SendMessageW(NOTIFY_PRESS, 0, 0);
    return 1;
}

long MRichEdit::OnControlLButtonUp(unsigned, CPoint pt) {
    if (!enabled_) return 0;
    const bool was = pressed_;
    pressed_ = false;
    // A click is reported only when the press started here and the release lands inside.
    if (!was || !rect_.PtInRect(pt)) return 0;
    SendMessageW(NOTIFY_CLICK, 0, 0);
    return 1;
}

long MRichEdit::OnControlLButtonDblClk(unsigned flags, CPoint pt) {
    // A double click on an idle box acts as a press, which starts editing.
    if (!edit_.IsActive()) return OnControlLButtonDown(flags, pt);
    Apply(edit_.OnDoubleClick(pt));
    return 1;
}

long MRichEdit::OnControlKeyDown(unsigned vk, unsigned repeat, unsigned modifier) {
    // Keys go to the base control handling when disabled or not editing.
    if (!enabled_ || !edit_.IsActive()) return MControl::OnControlKeyDown(vk, repeat, modifier);
    const unsigned result = edit_.OnKey(vk, MWindow::GetCurrentMessage().keyState);
    // The commit flag is removed before Apply; the return value still reports whether the editor
    // handled the key.
    Apply(result & ~static_cast<unsigned>(EDIT_COMMIT));
    return result & EDIT_HANDLED ? 1 : 0;
}

long MRichEdit::OnWindowMessage(unsigned msg, unsigned wParam, long) {
    if (!edit_.IsActive()) return 0;
    const unsigned result = edit_.OnWindowMessage(msg, wParam);
    Apply(result);
    return result & EDIT_HANDLED ? 1 : 0;
}

long MRichEdit::OnControlTimer() {
    if (!edit_.IsActive()) return 0;
    // Each timer tick flips the caret's visibility.
    edit_.SetCaretShown(!edit_.IsCaretShown());
    UpdateControl(0, 0);
    return 1;
}

// --- painting ---------------------------------------------------------------------------------

void MRichEdit::DrawFrame(cairo_t* cr) {
    // Frame state 3 is disabled, 2 is editing, otherwise hover_ (0 or 1).
    if (image_) DrawFrameGrid(cr, !enabled_ ? 3 : edit_.IsActive() ? 2 : hover_, rect_, 4);
}

void MRichEdit::DrawControl(cairo_t* cr, CRect) {
    if (rect_.IsRectEmpty()) return;
    DrawFrame(cr);
    edit_.SetFont(GetFontSpec());
    edit_.SetRect(TextRect());
    // The tip is shown in grey only while the text is empty and not being edited; returning skips
    // drawing the editor.
    if (edit_.editor().GetText().empty() && !tip_.empty() && !edit_.IsActive()) {
        MRender::DrawText(cr, TextRect(), tip_, 0xFF808080, GetFontSpec(), {0, 0, true});
        return;
    }
    edit_.Draw(cr);
}

// --- skinned variants -------------------------------------------------------------------------

MEditEx::MEditEx(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled)
    : MRichEdit(parent, id, rect, title, visible, enabled) {
    padding_ = {8, 6, 4, 6};
}

CRect MEditEx::TextRect() const {
    CRect r = MRichEdit::TextRect();
    // A single line sits in the middle of the box.
    if (!edit_.editor().IsMultiLine()) r = {r.left, rect_.top + 2, r.right, rect_.bottom - 2};
    return r;
}

void MEditEx::DrawFrame(cairo_t* cr) {
    if (image_) DrawFrameGrid(cr, !enabled_ ? 3 : edit_.IsActive() ? 2 : hover_, rect_, 4);
    else MRender::DrawColor(cr, rect_, 0xFF1E1E1E);
}

CLogonEdit::CLogonEdit(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled)
    : MRichEdit(parent, id, rect, title, visible, enabled) {
    padding_ = {10, 4, 4, 4};
    edit_.editor().SetMultiLine(false);
    edit_.editor().SetLimit(TextEditor::kDefaultLimit);
}

void CLogonEdit::SetBorderColors(ARGB normal, ARGB active) {
    normal_ = normal, active_ = active;
    UpdateControl(0, 0);
}

CRect CLogonEdit::TextRect() const {
    // Top and bottom padding are ignored here; the text area spans the height minus 2 px each
    // side.
    return {rect_.left + padding_.left, rect_.top + 2, rect_.right - padding_.right - kScrollBarSize, rect_.bottom - 2};
}

void CLogonEdit::DrawFrame(cairo_t* cr) {
    // The active colour is used while enabled and either hovered or being edited.
    const ARGB pen = enabled_ && (hover_ || edit_.IsActive()) ? active_ : normal_;
    // The half-pixel offset with width and height less 1 keeps the 1 px outline on whole pixels.
    MRender::DrawRoundRectange(cr, static_cast<float>(rect_.left) + 0.5f, static_cast<float>(rect_.top) + 0.5f,
                               static_cast<float>(rect_.Width() - 1), static_cast<float>(rect_.Height() - 1), 4.0f, pen);
}

// --- spinner ----------------------------------------------------------------------------------

CSpinButton::CSpinButton(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible,
                         int enabled)
    : MRichEdit(parent, id, rect, title, visible, enabled) {
    edit_.editor().SetMultiLine(false);
    edit_.editor().SetNumberOnly(true);
    // 11 characters fit the longest int, "-2147483648".
    edit_.editor().SetLimit(11);
    edit_.paint().hAlign = 1;
    // The constructor's title is replaced by the text of value_.
    Show();
}

void CSpinButton::Show() {
    const std::string digits = std::to_string(value_);
    // The digits are ASCII, so each char widens directly to one UTF-16 unit.
    edit_.editor().SetText(std::u16string(digits.begin(), digits.end()));
    title_ = edit_.editor().GetText();
    UpdateControl(0, 0);
}

void CSpinButton::SetRange(int minimum, int maximum) {
    // Reversed bounds are swapped: (10, -5) becomes -5..10, with number-only typing turned off.
    if (minimum > maximum) std::swap(minimum, maximum);
    min_ = minimum, max_ = maximum;
    // A negative minimum needs the sign, which number-only typing would refuse.
    edit_.editor().SetNumberOnly(min_ >= 0);
    SetCurValue(value_);
}

void CSpinButton::SetCurValue(int value) {
    // Clamps the value and rewrites the text, discarding any typed text that differs.
    value_ = std::clamp(value, min_, max_);
    Show();
}

void CSpinButton::Step(int delta) {
    const int next = std::clamp(value_ + delta, min_, max_);
    // At a bound, nothing changes and nothing is sent.
    if (next == value_) return;
    value_ = next;
    Show();
    SendMessageW(NOTIFY_SPIN, static_cast<unsigned>(value_), 0);
}

long CSpinButton::OnControlKeyDown(unsigned vk, unsigned repeat, unsigned modifier) {
    if (enabled_ && (vk == VK_UP || vk == VK_DOWN)) {
        Step(vk == VK_UP ? 1 : -1);
        return 1;
    }
    if (enabled_ && vk == VK_RETURN) {
        // Text left out of range or unparsable is reverted to value_.
        SetCurValue(value_); // shows the value the text stands for
        return 1;
    }
    return MRichEdit::OnControlKeyDown(vk, repeat, modifier);
}

long CSpinButton::OnControlScroll(int, unsigned down, CPoint pt) {
    if (!enabled_ || !rect_.PtInRect(pt)) return 0;
    // Wheel down decreases the value and wheel up increases it.
    Step(down ? -1 : 1);
    return 1;
}

int CSpinButton::SetControlFocus(int focus) {
    const int r = MRichEdit::SetControlFocus(focus);
    // Leaving the box rewrites the text from value_.
    if (!focus) SetCurValue(value_);
    return r;
}

void CSpinButton::Apply(unsigned result) {
    MRichEdit::Apply(result);
    if (!(result & EDIT_CHANGED)) return;
    // Typed digits: the value follows the text while it is a number inside the range.
    const std::string text = ToUtf8(edit_.editor().GetText());
    int parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // With range 0-100, "42" sets 42 and notifies. "4a" fails the end check, "150" is out of range
    // and empty text fails the parse; all three keep the old value until Enter or focus loss.
    if (error != std::errc() || end != text.data() + text.size() || parsed < min_ || parsed > max_ || parsed == value_)
        return;
    value_ = parsed;
    SendMessageW(NOTIFY_SPIN, static_cast<unsigned>(value_), 0);
}

void RegisterRichEditControls() {
    // Makes these three classes creatable by name through ControlFactory.
    ControlFactory::Register(u"MRichEdit", [](MObject* p, unsigned id, CRect r, const std::u16string& t, int v, int e) {
        return std::make_unique<MRichEdit>(p, id, r, t, v, e);
    });
    ControlFactory::Register(u"MEditEx", [](MObject* p, unsigned id, CRect r, const std::u16string& t, int v, int e) {
        return std::make_unique<MEditEx>(p, id, r, t, v, e);
    });
    ControlFactory::Register(u"CSpinButton", [](MObject* p, unsigned id, CRect r, const std::u16string& t, int v, int e) {
        return std::make_unique<CSpinButton>(p, id, r, t, v, e);
    });
}

} // namespace Pelta
