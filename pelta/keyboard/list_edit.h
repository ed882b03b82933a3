// CListEdit: the one-line edit box the lists open over a row (a macro event's delay, a profile's
// name). Typed text replaces a selection or goes before the caret at the end; Backspace removes;
// Enter commits, Escape cancels, and losing the focus commits. The owner learns the outcome once
// through its done callback.
//
// Keys come through the control tree (the focused child of the focused list); characters that are
// not keys can be handed over with InsertText.
#pragma once

#include <functional>
#include <string>

#include "pelta/core/control_font.h"

namespace Pelta {

class PELTA_API CListEdit : public MControlFont {
public:
    // commit: true for Enter or focus loss, false for Escape.
    using Done = std::function<void(bool commit)>;

    CListEdit(MObject* parent, unsigned id);
    const char16_t* GetClassNameW() const override { return u"FSEditWindow"; }

    // Shows the box at rect with text, takes the focus and reports the end to done.
    void Begin(CRect rect, const std::u16string& text, bool selectAll, Done done);
    // Hides the box and reports commit (or cancel) once; nothing when not editing.
    void End(bool commit);
    bool IsEditing() const { return editing_; }

    const std::u16string& GetText() const { return text_; }
    bool HasSelection() const { return selected_; }
    void SetDigitsOnly(bool digits) { digitsOnly_ = digits; }
    void SetLimitText(int limit) { limit_ = limit; }
    void SetBackColor(ARGB colour) { back_ = colour; }
    // Typed characters; those the box does not accept (non-digits in a digits box, beyond the limit,
    // line breaks) are dropped.
    void InsertText(std::u16string_view typed);

    void DrawControl(cairo_t* cr, CRect clip) override;
    long OnControlKeyDown(unsigned vk, unsigned repeat, unsigned modifier) override;
    int SetControlFocus(int focus) override;
    long OnControlLButtonDown(unsigned, CPoint) override { return 1; } // a press inside keeps editing

private:
    std::u16string text_;
    bool editing_ = false;
    bool selected_ = false;
    bool digitsOnly_ = false;
    int limit_ = 0; // 0: none
    ARGB back_ = 0xFF061835;
    Done done_;
};

} // namespace Pelta
