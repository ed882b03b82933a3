// CListEdit: the one-line edit box the lists open over a row (a macro event's delay, a profile's
// name): a child control hosting the standard controls' in-place editor. Enter commits, Escape
// cancels, and losing the focus commits; the owner learns the outcome once through its done
// callback.
//
// Keys reach it as the focused child of the focused list; typed characters (WM_CHAR and the
// input-method messages) are handed on by the list from its window messages.
#pragma once

#include <functional>
#include <string>

#include "pelta/controls/in_place_edit.h"
#include "pelta/core/control_font.h"

namespace Pelta {

class PELTA_API CListEdit : public MControlFont {
public:
    static constexpr unsigned kCaretTimer = 1;
    static constexpr unsigned kCaretBlinkMs = 530;
    // commit: true for Enter or focus loss, false for Escape.
    using Done = std::function<void(bool commit)>;

    CListEdit(MObject* parent, unsigned id);
    const char16_t* GetClassNameW() const override { return u"FSEditWindow"; }

    // Shows the box at rect (the list's content coordinates) with text, all selected or with the
    // caret at the end, and reports the end to done.
    void Begin(CRect rect, const std::u16string& text, bool selectAll, Done done);
    // Hides the box and reports commit (or cancel) once; nothing when not editing.
    void End(bool commit);
    bool IsEditing() const { return edit_.IsActive(); }

    const std::u16string& GetText() const { return edit_.editor().GetText(); }
    bool HasSelection() const { return edit_.editor().HasSelection(); }
    void SetDigitsOnly(bool digits) { edit_.editor().SetNumberOnly(digits); }
    void SetLimitText(int limit) { edit_.editor().SetLimit(limit > 0 ? static_cast<size_t>(limit) : 0); }
    void SetBackColor(ARGB colour) { back_ = colour; }
    // Typed characters and input-method composition, as the window delivers them.
    long OnCharMessage(unsigned msg, unsigned wParam);

    void DrawControl(cairo_t* cr, CRect clip) override;
    long OnControlKeyDown(unsigned vk, unsigned repeat, unsigned modifier) override;
    long OnControlTimer() override;
    int SetControlFocus(int focus) override;
    long OnControlLButtonDown(unsigned flags, CPoint pt) override;

private:
    void Apply(unsigned result);

    InPlaceEdit edit_;
    ARGB back_ = 0xFF061835;
    Done done_;
};

} // namespace Pelta
