// EditView: how an edit box's text is measured, hit-tested and drawn, through Pango. Indices are
// UTF-16 indices of the shown text (the password mask in password mode); hit-testing returns
// cursor positions only (grapheme-cluster boundaries, never inside a surrogate pair or a combining
// sequence).
//
// A single line is laid out only from its first visible index for a little more than the width,
// so typing into a long text costs the same as into a short one; multiple lines wrap at the width
// and scroll vertically, laid out whole.
#pragma once

#include <pango/pangocairo.h>

#include <memory>
#include <string>

#include "pelta/core/render.h"

namespace Pelta {

struct EditPaint {
    ARGB text = 0xFFFFFFFF;
    ARGB selectionBack = 0xFF3874D8;
    ARGB selectionText = 0xFFFFFFFF;
    ARGB caret = 0xFFFFFFFF;
    unsigned hAlign = 0; // 0 left, 1 centre, 2 right (while the text fits)
};

class PELTA_API EditView {
public:
    EditView();
    ~EditView();
    EditView(const EditView&) = delete;
    EditView& operator=(const EditView&) = delete;

    // What to show. composition is shown at the caret (underlined) and is not part of text.
    void SetFont(const FontSpec& font);
    void SetMultiLine(bool on) { multiLine_ = on; }
    void SetText(const std::u16string& text, size_t caret, const std::u16string& composition);
    // The box the text lives in (any coordinates; points passed in are in the same ones).
    void SetBox(CRect box) { box_ = box; }
    CRect GetBox() const { return box_; }

    // Keeps the caret in view (scrolls as needed); call after SetText.
    void ScrollToCaret();
    // The cursor position nearest to pt.
    size_t HitTest(CPoint pt);
    // The index under pt (not rounded to the nearer edge): what a double click selects around.
    size_t CharAt(CPoint pt);
    // The caret's rectangle (1 pixel wide) in box coordinates.
    CRect CaretRect();
    // The cursor position one line above (-1) or below (+1) the caret, at the caret's x.
    size_t LineMove(int direction);
    int LineHeight();
    size_t FirstVisible() const { return first_; }
    int ScrollY() const { return scrollY_; }
    void SetScrollY(int y) { scrollY_ = y < 0 ? 0 : y; }
    // Height of the laid-out text in pixels (multiple lines: all of it).
    int ContentHeight();

    void Draw(cairo_t* cr, size_t selStart, size_t selEnd, bool showCaret, const EditPaint& paint);

private:
    PangoLayout* Layout();
    // Layout-relative origin of the layout's (0, 0) inside the box.
    CPoint Origin();
    size_t ToLayoutIndex(size_t index) const; // shown index -> byte index in the layout text
    size_t FromLayoutByte(int byte) const;    // and back, snapped to a cursor position
    void Invalidate();

    FontSpec font_;
    bool multiLine_ = false;
    std::u16string text_;
    std::u16string composition_;
    size_t caret_ = 0;
    CRect box_;
    size_t first_ = 0; // single line: first index laid out and shown at the left edge
    size_t count_ = 0; // single line: how many units are laid out
    int scrollY_ = 0;  // multiple lines
    unsigned hAlign_ = 0;
    std::string utf8_;      // the layout's text
    std::u16string shown_;  // the same in UTF-16 (slice plus composition)
    PangoContext* context_ = nullptr;
    PangoLayout* layout_ = nullptr;
    bool valid_ = false;
};

} // namespace Pelta
