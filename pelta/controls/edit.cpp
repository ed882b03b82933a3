/*
 * Shows the edit box from a cached strip of five frames and, while it holds the focus, passes
 * mouse, key and window messages to an InPlaceEdit whose live text is drawn over frame 4. Focus or
 * a press calls ShowEdit, which loads the title into the editor, selects all of it and starts the
 * caret timer. HideEdit copies the text back into the title and sends EDITEND. Every edit result
 * goes through Apply, which keeps title_ equal to the editor's text, sends TEXTCHANGE and ends
 * editing on a commit. Configure must follow any change to the font, rect, icon or line mode so
 * the editor's box and colours match the control.
 */
#include "pelta/controls/edit.h"

#include "pelta/controls/frame_cache.h"
#include "pelta/core/factory.h"
#include "pelta/core/paint_manager.h"
#include "pelta/core/window.h"

namespace Pelta {

namespace {
// The cache holds the four state frames with their text and, fifth, frame 2 without text: the
// look under the live text while editing.
constexpr int kEditingFrame = 4;
} // namespace

MEdit::MEdit(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled)
    : MControlFont(parent, id, rect, title, visible, enabled, 1) {
    face_ = u"Arail";
    size_ = 14;
    dblClk_ = 1;
    tabStop_ = 1;
    // A control built disabled starts on frame 3, the disabled look.
    if (!enabled) state_ = 3;
    // The editor holds the title from the start, so limit and password settings act on it before
    // any editing begins.
    edit_.editor().SetText(title_);
    Configure();
}

MEdit::~MEdit() { edit_.End(); }

void MEdit::Configure() {
    // Pushes the font, the live-text box, the text and caret colour and the alignment into the
    // editor; it reads only the control's settings, so it can run as often as needed, and
    // DrawControl runs it on every draw while editing.
    edit_.SetFont(GetFontSpec());
    edit_.SetRect(EditBox());
    EditPaint& p = edit_.paint();
    p.text = p.caret = textColour_;
    p.hAlign = hAlign_;
}

void MEdit::SetState(int state) {
    // Repaints only on a real change; a new state just picks another cached frame, so the first
    // argument stays 0 here, while text changes elsewhere pass 1.
    if (state == state_) return;
    state_ = state;
    UpdateControl(0, 0);
}

void MEdit::SetTipInfo(const std::u16string& tip) {
    if (tip == tip_) return;
    tip_ = tip;
    UpdateControl(1, 0);
}

void MEdit::SetLimitText(int limit) {
    // A limit of zero or below is passed as 0. Setting the limit can leave the editor with
    // different text, so the title is read back and the frames are redrawn when it changed.
    edit_.editor().SetLimit(limit > 0 ? static_cast<size_t>(limit) : 0);
    if (edit_.editor().GetText() != title_) {
        title_ = edit_.editor().GetText();
        UpdateControl(1, 0);
    }
}

void MEdit::SetPassWord(int on) {
    edit_.editor().SetPassword(on != 0);
    UpdateControl(1, 0);
}

void MEdit::SetPassWordChar(char16_t c) {
    edit_.SetPasswordChar(c);
    UpdateControl(1, 0);
}

void MEdit::SetMultiLine(int on) {
    edit_.editor().SetMultiLine(on != 0);
    Configure();
    UpdateControl(1, 0);
}

void MEdit::SetNumberOnly(int on) { edit_.editor().SetNumberOnly(on != 0); }

void MEdit::SetReadOnly(int on) {
    edit_.editor().SetReadOnly(on != 0);
    // Turning read-only on also ends any running edit, because ShowEdit will not start one in
    // read-only mode.
    if (on) HideEdit();
}

void MEdit::SetEditBkColor(COLORREF colour) {
    editBack_ = colour;
    UpdateControl(0, 0);
}

int MEdit::SetIconImage(const char16_t* file, int count) {
    icon_ = LoadSkinImage(file);
    // A count of zero or less falls back to four frames. An image narrower than its frame count is
    // dropped (width 3 with count 4 gives frames 0 wide), and the return value tells whether an
    // icon remains.
    iconCount_ = count > 0 ? count : 4;
    if (icon_ && icon_->Width() / iconCount_ <= 0) icon_.reset();
    Configure();
    UpdateControl(1, 0);
    return icon_ ? 1 : 0;
}

void MEdit::SetTextRect(CRect rect) {
    fixedTextRect_ = rect;
    Configure();
    UpdateControl(1, 0);
}

CRect MEdit::CalcTextRect() const {
    // A fixed rect is relative to the control and wins. Multi-line text takes the control inset by
    // 6 and 5. A single line is as tall as the font size, except that 10 maps to 14 and 12 to 18,
    // and is centred: size 12 in a 40-high control gives an 18-high line at top + 11.
    if (!fixedTextRect_.IsRectEmpty()) return fixedTextRect_.Offset(rect_.left, rect_.top);
    if (edit_.editor().IsMultiLine()) return {rect_.left + 6, rect_.top + 5, rect_.right - 6, rect_.bottom - 5};
    const int line = size_ == 10 ? 14 : size_ == 12 ? 18 : size_;
    const int top = rect_.top + (rect_.Height() - line) / 2;
    CRect r(rect_.left + 8, top, rect_.right - 8, top + line);
    // The icon takes one frame's width plus 6 pixels from the right side of the text.
    if (icon_) r.right -= icon_->Width() / iconCount_ + 6;
    return r;
}

CRect MEdit::GetIconRect() const {
    if (!icon_) return {};
    const int w = icon_->Width() / iconCount_, h = icon_->Height();
    // The icon sits 9 pixels in from the right edge, centred vertically, one strip frame wide.
    return CRect::FromSize(rect_.right - 9 - w, rect_.top + (rect_.Height() - h) / 2, w, h);
}

// The live text's box: the text rect, made tall enough for the font's real line height (the
// computed height is the font size, which would cut descenders).
CRect MEdit::EditBox() const {
    CRect r = CalcTextRect();
    // Only the computed single-line rect is stretched, to within 2 pixels of the control's top and
    // bottom; a fixed or multi-line rect is used as it is.
    if (!edit_.editor().IsMultiLine() && fixedTextRect_.IsRectEmpty()) {
        r.top = std::min(r.top, rect_.top + 2);
        r.bottom = std::max(r.bottom, rect_.bottom - 2);
    }
    return r;
}

void MEdit::SetControlRect(CRect rect) {
    // The base class moves the rect first, so Configure computes the editor's box from the new
    // place.
    MControl::SetControlRect(rect);
    Configure();
}

// --- editing ----------------------------------------------------------------------------------

void MEdit::ShowEdit() {
    // Returns at once when read-only, disabled or already editing, so a second focus or press
    // never resets a running edit's selection.
    if (edit_.editor().IsReadOnly() || !enabled_ || IsEditing()) return;
    Configure();
    edit_.editor().SetText(title_);
    edit_.editor().SelectAll();
    // Marks an edit in which nothing has happened yet; the press handler reads it so that the
    // press which gave the focus keeps the select-all.
    fresh_ = true;
    edit_.Begin(manager_ ? manager_->GetWindow() : nullptr);
    focused_ = 1;
    // The timer drives OnControlTimer, which flips the caret every kCaretBlinkMs.
    if (manager_) manager_->SetTimer(this, kCaretTimer, kCaretBlinkMs);
    UpdateControl(0, 0);
    SendMessageW(NOTIFY_EDITBEGIN, 0, 0);
}

void MEdit::HideEdit() {
    // focused_ is cleared before the early return, so it drops even when no edit was running.
    focused_ = 0;
    if (!IsEditing()) return;
    edit_.End();
    if (manager_) manager_->KillTimer(this, kCaretTimer);
    if (edit_.editor().GetText() != title_) title_ = edit_.editor().GetText();
    // The cache is rebuilt only when titleStale_ says the frames still show an older title, which
    // Apply records while typing.
    UpdateControl(titleStale_ ? 1 : 0, 0);
    titleStale_ = false;
    SendMessageW(NOTIFY_EDITEND, 0, 0);
}

std::u16string MEdit::GetEditText() const { return IsEditing() ? edit_.editor().GetText() : title_; }

void MEdit::SetControlTitle(const char16_t* title) {
    // A null pointer is taken as an empty title.
    title_ = title ? title : u"";
    edit_.editor().SetText(title_);
    title_ = edit_.editor().GetText(); // repaired and within the limit
    SetUpdate(0);
    // A running edit has Begin called again, on the same window as ShowEdit uses.
    if (IsEditing()) edit_.Begin(manager_ ? manager_->GetWindow() : nullptr);
}

void MEdit::SetEditText(const std::u16string& text) {
    // Unlike SetControlTitle, this does not call Begin again for a running edit.
    title_ = text;
    edit_.editor().SetText(text);
    title_ = edit_.editor().GetText();
    SetUpdate(0);
}

void MEdit::Apply(unsigned result) {
    // Results without EDIT_HANDLED change nothing. A change counts only when the text really
    // differs from the title, so no TEXTCHANGE is sent for edits that leave it as it was.
    if (!(result & EDIT_HANDLED)) return;
    if (result & EDIT_CHANGED) {
        if (edit_.editor().GetText() != title_) {
            title_ = edit_.editor().GetText();
            titleStale_ = true;
            SendMessageW(NOTIFY_TEXTCHANGE, 0, 0);
        }
    }
    // A commit ends the edit and returns to frame 0 without the repaint below, since HideEdit and
    // SetState already asked for one.
    if (result & EDIT_COMMIT) {
        HideEdit();
        SetState(0);
        return;
    }
    // Live text is drawn over the cached frame: only the shown part changes.
    UpdateControl(0, 0);
}

// --- input ------------------------------------------------------------------------------------

void MEdit::SetControlEnabled(int enabled) {
    MControl::SetControlEnabled(enabled);
    // Disabling ends any edit before frame 3 is shown; enabling always returns to frame 0.
    if (!enabled) HideEdit();
    SetState(enabled ? 0 : 3);
}

int MEdit::SetControlFocus(int focus) {
    MControl::SetControlFocus(focus);
    // The base class records the focus even when disabled; only the editing depends on enabled_.
    if (!enabled_) return 0;
    if (focus) {
        SetState(2);
        ShowEdit();
    } else {
        HideEdit();
        SetState(0);
    }
    return 1;
}

long MEdit::OnControlMouseMove(unsigned flags, CPoint pt) {
    if (!enabled_) return 0;
    const bool inside = rect_.PtInRect(pt);
    // A drag with the button held, begun by a press inside and not on the icon, goes to the editor
    // to extend the selection.
    if (IsEditing() && pressedInside_ && !pressedIcon_ && (flags & MK_LBUTTON)) {
        Apply(edit_.OnMouseMove(pt));
        return 1;
    }
    const int icon = GetIconRect().PtInRect(pt) ? 1 : 0;
    // Icon hover is tracked apart from the state and frozen while the icon is pressed, so its
    // pressed frame stays until release.
    if (icon != iconState_ && !pressedIcon_) {
        iconState_ = icon;
        UpdateControl(0, 0);
    }
    // The hover frame changes only when no edit runs and no press is held, so frame 2 stays during
    // editing.
    if (!IsEditing() && !pressedInside_) SetState(inside ? 1 : 0);
    return inside;
}

long MEdit::OnControlLButtonDown(unsigned, CPoint pt) {
    if (!enabled_ || !rect_.PtInRect(pt)) return 0;
    // A press on the icon ends editing and never starts it; the icon shows frame 2 until the
    // release.
    if (GetIconRect().PtInRect(pt)) {
        pressedIcon_ = true;
        iconState_ = 2;
        HideEdit();
        UpdateControl(0, 0);
        SendMessageW(NOTIFY_PARTPRESS, 0, 0);
        return 1;
    }
    // Focus given by this very press began the edit (all selected): the press must not undo that.
    const bool wasEditing = IsEditing() && !fresh_;
    // Cleared so only the first press after the focus is spared; when this press itself starts the
    // edit, ShowEdit sets it again, and the next press then places the caret.
    fresh_ = false;
    SetState(2);
    ShowEdit();
    // A press into a running edit places the caret (Shift extends); the first selects all.
    if (wasEditing) {
        const bool shift = MWindow::GetCurrentMessage().keyState & KS_SHIFT;
        Apply(edit_.OnMouseDown(pt, shift));
    }
    SendMessageW(NOTIFY_PRESS, 0, 0);
    return 1;
}

long MEdit::OnControlLButtonUp(unsigned, CPoint pt) {
    if (!enabled_) return 0;
    const bool inside = rect_.PtInRect(pt);
    // A release after an icon press is judged by the icon alone: on it, editing ends and PARTCLICK
    // is sent; elsewhere the icon returns to normal with no notification.
    if (pressedIcon_) {
        pressedIcon_ = false;
        const bool onIcon = GetIconRect().PtInRect(pt);
        iconState_ = onIcon ? 1 : 0;
        UpdateControl(0, 0);
        if (onIcon) {
            HideEdit();
            SendMessageW(NOTIFY_PARTCLICK, 0, 0);
        }
        return onIcon;
    }
    if (!inside) {
        // Outside the control, the pressed frame is kept while editing and dropped otherwise.
        if (!IsEditing()) SetState(0);
        return 0;
    }
    // CLICK needs the press frame beforehand, so a release with no press inside before it sends
    // nothing.
    const int before = state_;
    SetState(IsEditing() ? 2 : 1);
    if (before == 2) SendMessageW(NOTIFY_CLICK, 0, 0);
    return 1;
}

long MEdit::OnControlLButtonDblClk(unsigned flags, CPoint pt) {
    // Without a running edit a double click acts as a press and starts the edit; within one it
    // goes to the editor, except outside the control or on the icon.
    if (!IsEditing()) return OnControlLButtonDown(flags, pt);
    if (!rect_.PtInRect(pt) || GetIconRect().PtInRect(pt)) return 0;
    Apply(edit_.OnDoubleClick(pt));
    return 1;
}

long MEdit::OnControlKeyDown(unsigned vk, unsigned repeat, unsigned modifier) {
    if (!enabled_) return 0;
    if (IsEditing()) {
        // Any key ends the fresh state, so the next press places the caret instead of keeping the
        // select-all.
        fresh_ = false;
        const unsigned result = edit_.OnKey(vk, MWindow::GetCurrentMessage().keyState);
        Apply(result);
        return result & EDIT_HANDLED ? 1 : 0;
    }
    // When not editing, Space on the focused control with no modifier acts as a press and a click.
    if (vk == VK_SPACE && modifier == MOD_NONE && IsFocusControl()) {
        SendMessageW(NOTIFY_PRESS, 0, 0);
        SendMessageW(NOTIFY_CLICK, 0, 0);
        return 1;
    }
    return MControl::OnControlKeyDown(vk, repeat, modifier);
}

long MEdit::OnWindowMessage(unsigned msg, unsigned wParam, long) {
    if (!IsEditing()) return 0;
    // With SetCharMessage(0), typed characters are claimed as handled but never reach the editor.
    if (msg == WM_CHAR && !charMessage_) return 1;
    const unsigned result = edit_.OnWindowMessage(msg, wParam);
    Apply(result);
    return result & EDIT_HANDLED ? 1 : 0;
}

long MEdit::OnControlTimer() {
    if (!IsEditing()) return 0;
    // Each tick flips the caret; the caret is drawn live over the cached frame, so the frames are
    // not rebuilt.
    edit_.SetCaretShown(!edit_.IsCaretShown());
    UpdateControl(0, 0);
    return 1;
}

// --- painting ---------------------------------------------------------------------------------

void MEdit::RenderFrames(cairo_t* cache, cairo_t* screen) {
    // The text rect is moved into control coordinates here and across to each frame by f.left
    // below. Frames 0 to 3 carry the title, or the tip when the title is empty, in grey for the
    // tip and for frame 3; frame 4 is frame 2's grid with no text.
    const CRect text = CalcTextRect().Offset(-rect_.left, -rect_.top);
    const bool showTip = title_.empty();
    const std::u16string shown = showTip ? tip_ : edit_.editor().DisplayText(edit_.GetPasswordChar());
    const bool multi = edit_.editor().IsMultiLine();
    const FontSpec font = GetFontSpec();
    for (int i = 0; i < 5; ++i) {
        CopyBackground(cache, screen, rect_, i);
        const CRect f = FrameRect(rect_, i);
        DrawFrameGrid(cache, i == kEditingFrame ? 2 : i, f, 4);
        if (i == kEditingFrame || shown.empty()) continue;
        const ARGB colour = showTip || i == 3 ? 0xFF808080 : textColour_;
        const CRect box = text.Offset(f.left, 0);
        cairo_save(cache);
        cairo_rectangle(cache, box.left, 0, box.Width(), f.Height());
        cairo_clip(cache);
        // A line box as tall as the control: the computed height is the font size, which would cut
        // descenders; the text is centred vertically either way.
        const CRect line = multi ? box : CRect(box.left, 0, box.right, f.Height());
        // hAlign_ 1 and 2 pass through; any other value becomes 0.
        MRender::DrawText(cache, line, shown, colour, font, {hAlign_ == 1 ? 1u : hAlign_ == 2 ? 2u : 0u, 4, multi});
        cairo_restore(cache);
    }
}

void MEdit::DrawControl(cairo_t* cr, CRect) {
    const int w = rect_.Width(), h = rect_.Height();
    if (w <= 0 || h <= 0) return;
    // The five frames sit side by side in one surface five widths wide; when UpdateMemDC returns
    // true they are rebuilt, and the rebuilt frames show the current title.
    if (UpdateMemDC(w * 5, h)) {
        ContextPtr cache(cairo_create(GetMemSurface()));
        RenderFrames(cache.get(), cr);
        cairo_surface_flush(GetMemSurface());
        titleStale_ = false;
    }
    // While editing, the text-less frame goes under the live text, and an editBack_ other than
    // 0xFFFFFFFF fills the text rect first.
    if (IsEditing()) {
        ShowFrame(cr, GetMemSurface(), rect_, kEditingFrame);
        if (editBack_ != 0xFFFFFFFF) MRender::DrawColor(cr, CalcTextRect(), ArgbFromColorref(editBack_));
        Configure();
        edit_.Draw(cr);
    } else {
        ShowFrame(cr, GetMemSurface(), rect_, state_);
    }
    if (icon_) {
        const int iw = icon_->Width() / iconCount_;
        // The icon state picks a frame, capped at the last one: with 2 frames, the pressed state 2
        // shows frame 1.
        const int k = std::min(iconState_, iconCount_ - 1);
        MRender::DrawImage(cr, icon_->Frame(0), GetIconRect(), k * iw, 0, iw, icon_->Height());
    }
}

void RegisterEditControls() {
    // The factory builds an MEdit from its class name with the given place, title and flags.
    ControlFactory::Register(u"MEdit", [](MObject* p, unsigned id, CRect r, const std::u16string& t, int v, int e) {
        return std::make_unique<MEdit>(p, id, r, t, v, e);
    });
}

} // namespace Pelta
