// MRichEdit: a multi-line text editor with wrapping and a vertical scroll bar, on the same engine
// as MEdit (InPlaceEdit), always editable while it has the focus. MEditEx and CLogonEdit are skinned
// variants; CSpinButton is a number box whose value the arrow keys and the wheel step.
// Rich-text streaming (RTF in and out) is not offered: plain text only.
//
//   event          | condition        | effect                          | notifies
//   focus gained   | enabled          | editing (caret shown)           |
//   press          | enabled, inside  | caret to the pointer (Shift extends) | PRESS
//   move, button   | pressed inside   | selection follows the pointer   |
//   release        | pressed inside   |                                 | CLICK
//   double click   | editing          | word selected                   |
//   text changed   | editing          | scroll to the caret             | TEXTCHANGE
//   focus lost     | editing          | editing ends                    | EDITEND
#pragma once

#include "pelta/controls/in_place_edit.h"
#include "pelta/controls/panel.h"

namespace Pelta {

class PELTA_API MRichEdit : public MPanel {
public:
    MRichEdit(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled);
    ~MRichEdit() override;

    // --- text -------------------------------------------------------------------------------
    void SetControlTitle(const char16_t* title) override;
    std::u16string GetControlTitle() const override { return edit_.editor().GetText(); }
    void AppendText(const std::u16string& text);
    void InsertText(long at, const std::u16string& text);
    void ReplaceSel(const std::u16string& text);
    std::u16string GetTextRange(long from, long to) const;
    std::u16string GetLine(int line) const;
    int GetLineCount() const;
    long GetTextLength() const { return static_cast<long>(edit_.editor().GetText().size()); }
    // --- selection --------------------------------------------------------------------------
    void SetSel(long start, long end); // end -1: to the end
    void GetSel(long& start, long& end) const;
    void SetSelAll();
    void SetSelNone();
    std::u16string GetSelText() const { return edit_.editor().SelectedText(); }
    // --- clipboard and undo -----------------------------------------------------------------
    void Copy();
    void Cut();
    void Paste();
    bool CanPaste() const;
    bool Undo();
    bool Redo();
    bool CanUndo() const { return edit_.editor().CanUndo(); }
    bool CanRedo() const { return edit_.editor().CanRedo(); }
    void EmptyUndoBuffer() { edit_.editor().EmptyUndoBuffer(); }
    // --- modes ------------------------------------------------------------------------------
    void SetReadOnly(bool on) { edit_.editor().SetReadOnly(on); }
    void SetPassword(bool on);
    void SetPassWordChar(char16_t c) { edit_.SetPasswordChar(c); }
    void SetMultiLine(bool on);
    void SetLimitText(int limit) { edit_.editor().SetLimit(limit > 0 ? static_cast<size_t>(limit) : 0); }
    void SetNumberOnly(bool on) { edit_.editor().SetNumberOnly(on); }
    void SetTextColor(ARGB colour) override;
    void SetTipText(const std::u16string& tip);
    void SetTextPadding(CRect padding);
    // --- navigation -------------------------------------------------------------------------
    void LineUp() { ScrollBy(-LineHeight()); }
    void LineDown() { ScrollBy(LineHeight()); }
    void PageUp() { ScrollBy(-TextRect().Height()); }
    void PageDown() { ScrollBy(TextRect().Height()); }
    void HomeUp() { ScrollBy(-1 << 20); }
    void EndDown() { ScrollBy(1 << 20); }
    void ScrollCaret();
    bool IsEditing() const { return edit_.IsActive(); }
    InPlaceEdit& GetInPlaceEdit() { return edit_; }

    void SetControlRect(CRect rect) override;
    void SetControlEnabled(int enabled) override;
    int SetControlFocus(int focus) override;
    long OnControlMouseMove(unsigned flags, CPoint pt) override;
    long OnControlLButtonDown(unsigned flags, CPoint pt) override;
    long OnControlLButtonUp(unsigned flags, CPoint pt) override;
    long OnControlLButtonDblClk(unsigned flags, CPoint pt) override;
    long OnControlKeyDown(unsigned vk, unsigned repeat, unsigned modifier) override;
    long OnWindowMessage(unsigned msg, unsigned wParam, long lParam) override;
    long OnControlTimer() override;
    void DrawControl(cairo_t* cr, CRect clip) override;

protected:
    // The box the text is laid out in (window coordinates).
    virtual CRect TextRect() const;
    // The look under the text.
    virtual void DrawFrame(cairo_t* cr);
    // An edit result: repaint, scroll bar and notifications.
    virtual void Apply(unsigned result);
    void OnScrollPositionChange() override;
    void SyncScrollBar();
    void ScrollBy(int dy);
    int LineHeight() { return edit_.view().LineHeight(); }

    InPlaceEdit edit_;
    std::u16string tip_;
    CRect padding_{4, 4, 4, 4};
    int hover_ = 0;
    bool pressed_ = false;
};

class PELTA_API MEditEx : public MRichEdit {
public:
    MEditEx(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled);

protected:
    CRect TextRect() const override;
    void DrawFrame(cairo_t* cr) override;
};

class PELTA_API CLogonEdit : public MRichEdit {
public:
    CLogonEdit(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled);
    void SetBorderColors(ARGB normal, ARGB active);

protected:
    CRect TextRect() const override;
    void DrawFrame(cairo_t* cr) override;

private:
    ARGB normal_ = 0xFF505050;
    ARGB active_ = 0xFF11A9FD;
};

class PELTA_API CSpinButton : public MRichEdit {
public:
    CSpinButton(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled);

    // min above max swaps them; the value is kept inside.
    void SetRange(int minimum, int maximum);
    // Without a notification.
    void SetCurValue(int value);
    int GetCurValue() const { return value_; }
    int GetMinValue() const { return min_; }
    int GetMaxValue() const { return max_; }

    long OnControlKeyDown(unsigned vk, unsigned repeat, unsigned modifier) override;
    long OnControlScroll(int direction, unsigned down, CPoint pt) override;
    int SetControlFocus(int focus) override;

protected:
    void Apply(unsigned result) override;

private:
    void Step(int delta);
    void Show();

    int value_ = 0;
    int min_ = 0;
    int max_ = 100;
};

void RegisterRichEditControls();

} // namespace Pelta
