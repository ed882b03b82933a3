// MEdit: an edit box that draws its text itself and edits it in place (InPlaceEdit) while it has
// the focus. Four strip frames as nine-grids (border 4), the text or the grey tip, an optional icon
// at the right with its own state.
//
// State (frame shown): 0 normal, 1 hover, 2 pressed or editing, 3 disabled.
//   event              | condition                     | effect                           | notifies
//   move               | enabled, not editing          | 1 inside, 0 outside (icon too)   |
//   press on icon      | enabled                       | icon 2, editing ends             | PARTPRESS, EDITEND if editing
//   press elsewhere    | enabled, inside               | 2; editing begins (all selected),| EDITBEGIN (first), PRESS
//                      |                               | or the caret moves when editing  |
//   press              | read-only                     | 2, no editing                    | PRESS
//   release on icon    | enabled                       | icon 1, editing ends             | PARTCLICK
//   release inside     | enabled                       | 1 (2 while editing)              | CLICK when it was 2
//   double click       | editing                       | the word under the pointer selected |
//   Space              | focused, not editing          |                                  | PRESS, CLICK
//   text changed       | editing                       | title := text                    | TEXTCHANGE
//   Enter (one line)   | editing                       | editing ends, 0                  | EDITEND
//   focus lost         |                               | editing ends, 0                  | EDITEND if editing
#pragma once

#include <memory>

#include "pelta/controls/in_place_edit.h"
#include "pelta/core/control_font.h"
#include "pelta/core/image.h"

namespace Pelta {

class PELTA_API MEdit : public MControlFont {
public:
    static constexpr unsigned kCaretTimer = 1;
    static constexpr unsigned kCaretBlinkMs = 530;

    MEdit(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled);
    ~MEdit() override;

    void SetTipInfo(const std::u16string& tip);
    std::u16string GetTipInfo() const { return tip_; }
    void SetLimitText(int limit);
    int GetLimitText() const { return static_cast<int>(edit_.editor().GetLimit()); }
    void SetPassWord(int on);
    void SetPassWordChar(char16_t c);
    void SetMultiLine(int on);
    void SetNumberOnly(int on);
    void SetReadOnly(int on);
    int IsReadOnly() const { return edit_.editor().IsReadOnly(); }
    // COLORREF; 0xFFFFFFFF leaves the box's own look under the text while editing.
    void SetEditBkColor(COLORREF colour);
    // 1: typed characters reach the text; 0: they are swallowed.
    void SetCharMessage(int on) { charMessage_ = on; }
    // Loaded straight from the skin folder, owned. 0 when the file does not load.
    int SetIconImage(const char16_t* file, int count);
    // Relative to the control; replaces the computed text rect.
    void SetTextRect(CRect rect);
    CRect CalcTextRect() const;
    CRect GetIconRect() const;

    // Editing: not when read-only or disabled.
    void ShowEdit();
    void HideEdit();
    bool IsEditing() const { return edit_.IsActive(); }
    int IsEditFocused() const { return IsEditing(); }
    std::u16string GetEditText() const;
    void SetControlTitle(const char16_t* title) override;
    // The title without a repaint.
    void SetEditText(const std::u16string& text);
    int GetState() const { return state_; }
    int GetIconState() const { return iconState_; }
    InPlaceEdit& GetInPlaceEdit() { return edit_; }

    void SetControlEnabled(int enabled) override;
    void SetControlRect(CRect rect) override;
    int SetControlFocus(int focus) override;
    long OnControlMouseMove(unsigned flags, CPoint pt) override;
    long OnControlLButtonDown(unsigned flags, CPoint pt) override;
    long OnControlLButtonUp(unsigned flags, CPoint pt) override;
    long OnControlLButtonDblClk(unsigned flags, CPoint pt) override;
    long OnControlKeyDown(unsigned vk, unsigned repeat, unsigned modifier) override;
    long OnWindowMessage(unsigned msg, unsigned wParam, long lParam) override;
    long OnControlTimer() override;
    void DrawControl(cairo_t* cr, CRect clip) override;

private:
    void SetState(int state);
    // What an edit result means for the control: repaint, title and notifications.
    void Apply(unsigned result);
    void RenderFrames(cairo_t* cache, cairo_t* screen);
    CRect EditBox() const;
    void Configure();

    std::u16string tip_;
    int state_ = 0;
    int iconState_ = 0;
    int charMessage_ = 1;
    COLORREF editBack_ = 0x351806;
    std::unique_ptr<Image> icon_;
    int iconCount_ = 4;
    CRect fixedTextRect_;
    InPlaceEdit edit_;
    bool titleStale_ = false; // the cached frames show an older title (refreshed when editing ends)
    bool pressedIcon_ = false;
    bool fresh_ = false; // editing began and nothing was done in it yet
};

void RegisterEditControls();

} // namespace Pelta
