/*
 * Lays out and draws an in-place editor's text with Pango, converting between UTF-16 indices in
 * the text and UTF-8 byte offsets in one cached layout. A single line shows only a window of the
 * text that starts at first_, which ScrollToCaret moves to keep the caret in view; multi-line text
 * is laid out whole, wrapped to the box and shifted by scrollY_. An input-method composition is
 * spliced in at the caret for display only, and every index conversion steps over it. Setters only
 * clear valid_, and Layout rebuilds the layout on the next use.
 */
#include "pelta/controls/edit_view.h"

#include <algorithm>

#include "pelta/core/text.h"

namespace Pelta {

namespace {

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// UTF-8 bytes of a valid UTF-16 text.
size_t Utf8Bytes(std::u16string_view s) {
    // Counts without converting: a surrogate pair is 4 bytes and a lone surrogate 3, so 'a'
    // followed by U+00E9 gives 1 + 2 = 3.
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c < 0x80) n += 1;
        else if (c < 0x800) n += 2;
        else if (IsHigh(c) && i + 1 < s.size() && IsLow(s[i + 1])) n += 4, ++i;
        else n += 3;
    }
    return n;
}

PangoFontDescription* Describe(const FontSpec& font) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, font.family.empty() ? "Sans" : font.family.c_str());
    // The size is in absolute pixels, at least 1; an empty family falls back to Sans.
    pango_font_description_set_absolute_size(d, std::max(1, font.sizePx) * PANGO_SCALE);
    pango_font_description_set_weight(d, font.style & FontStyleBold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, font.style & FontStyleItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return d;
}

void SetColour(PangoAttrList* list, ARGB c, bool back, guint start, guint end) {
    // Each 8-bit channel is widened to 16 bits by multiplying by 257, so 0xFF becomes 0xFFFF;
    // alpha is not used.
    const auto channel = [&](int shift) { return static_cast<guint16>(((c >> shift) & 0xFF) * 257); };
    PangoAttribute* a = back ? pango_attr_background_new(channel(16), channel(8), channel(0))
                             : pango_attr_foreground_new(channel(16), channel(8), channel(0));
    a->start_index = start;
    a->end_index = end;
    pango_attr_list_insert(list, a);
}

} // namespace

EditView::EditView() {
    context_ = pango_font_map_create_context(pango_cairo_font_map_get_default());
}

EditView::~EditView() {
    if (layout_) g_object_unref(layout_);
    if (context_) g_object_unref(context_);
}

void EditView::Invalidate() { valid_ = false; }

void EditView::SetFont(const FontSpec& font) {
    // Only a change in family, size or style marks the layout stale.
    if (font.family == font_.family && font.sizePx == font_.sizePx && font.style == font_.style) return;
    font_ = font;
    Invalidate();
}

void EditView::SetText(const std::u16string& text, size_t caret, const std::u16string& composition) {
    // The caret is clamped to the text, and a window start past a shortened text goes back to 0.
    if (text != text_ || composition != composition_ || caret != caret_) Invalidate();
    text_ = text;
    caret_ = std::min(caret, text_.size());
    composition_ = composition;
    if (first_ > text_.size()) first_ = 0;
}

PangoLayout* EditView::Layout() {
    if (valid_ && layout_) return layout_;
    if (!layout_) {
        layout_ = pango_layout_new(context_);
        PangoFontDescription* d = Describe(font_);
        pango_layout_set_font_description(layout_, d);
        pango_font_description_free(d);
    } else {
        // The font is set again on every rebuild, because SetFont only marks the layout stale.
        PangoFontDescription* d = Describe(font_);
        pango_layout_set_font_description(layout_, d);
        pango_font_description_free(d);
    }
    // Multi-line text is always shown whole, wrapped at the box width.
    if (multiLine_) {
        first_ = 0;
        count_ = text_.size();
        pango_layout_set_width(layout_, std::max(1, box_.Width()) * PANGO_SCALE);
        pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
    } else {
        // Enough units to fill the width even with narrow glyphs, never ending inside a pair.
        const size_t want = static_cast<size_t>(std::max(0, box_.Width())) / 2 + 64;
        // Example: a box 200 wide wants 164 units from first_; when the last unit taken is a high
        // surrogate, one more is taken to keep the pair whole.
        count_ = std::min(text_.size() - first_, want);
        if (first_ + count_ < text_.size() && count_ > 0 && IsHigh(text_[first_ + count_ - 1])) ++count_;
        pango_layout_set_width(layout_, -1);
    }
    shown_ = text_.substr(first_, count_);
    // The composition is inserted only when the caret lies inside the shown window.
    if (!composition_.empty() && caret_ >= first_ && caret_ <= first_ + count_)
        shown_.insert(caret_ - first_, composition_);
    utf8_ = ToUtf8(shown_);
    // Old attributes are dropped; Draw sets fresh ones each time it paints.
    pango_layout_set_attributes(layout_, nullptr);
    pango_layout_set_text(layout_, utf8_.data(), static_cast<int>(utf8_.size()));
    valid_ = true;
    return layout_;
}

size_t EditView::ToLayoutIndex(size_t index) const {
    // Clamps into the shown window, steps past the composition for indices after the caret, and
    // counts the UTF-8 bytes before that point; with first_ 10, index 15 and no composition, that
    // is the bytes of the first five shown units.
    size_t i = std::clamp(index, first_, first_ + count_) - first_;
    if (!composition_.empty() && index > caret_) i += composition_.size();
    return Utf8Bytes(std::u16string_view(shown_).substr(0, std::min(i, shown_.size())));
}

size_t EditView::FromLayoutByte(int byte) const {
    size_t bytes = 0, i = 0;
    // Walks whole code points until the byte offset is reached; the composition is then taken out,
    // so a byte inside it maps to the caret and one after it moves back by its length.
    while (i < shown_.size() && bytes < static_cast<size_t>(std::max(0, byte))) {
        const bool pair = IsHigh(shown_[i]) && i + 1 < shown_.size();
        bytes += Utf8Bytes(std::u16string_view(shown_).substr(i, pair ? 2 : 1));
        i += pair ? 2 : 1;
    }
    const size_t compAt = caret_ - std::min(caret_, first_);
    if (!composition_.empty() && i > compAt) i = i >= compAt + composition_.size() ? i - composition_.size() : compAt;
    return std::min(first_ + i, text_.size());
}

int EditView::LineHeight() {
    PangoLayout* layout = Layout();
    PangoRectangle logical;
    // The first line's logical height, at least 1; with no lines, the font size.
    if (pango_layout_get_line_count(layout) > 0) {
        pango_layout_line_get_pixel_extents(pango_layout_get_line_readonly(layout, 0), nullptr, &logical);
        return std::max(1, logical.height);
    }
    return std::max(1, font_.sizePx);
}

int EditView::ContentHeight() {
    PangoRectangle logical;
    pango_layout_get_pixel_extents(Layout(), nullptr, &logical);
    return std::max(logical.height, LineHeight());
}

CPoint EditView::Origin() {
    PangoLayout* layout = Layout();
    if (multiLine_) return {box_.left, box_.top - scrollY_};
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    int x = box_.left;
    // Alignment applies only when the whole text is shown and fits; a scrolled or too-long line
    // starts at the left. The line is centred vertically by the first line's height.
    if (first_ == 0 && count_ == text_.size() && logical.width < box_.Width()) {
        if (hAlign_ == 1) x += (box_.Width() - logical.width) / 2;
        else if (hAlign_ == 2) x += box_.Width() - logical.width - 1;
    }
    return {x, box_.top + (box_.Height() - LineHeight()) / 2};
}

CRect EditView::CaretRect() {
    PangoLayout* layout = Layout();
    // The caret is drawn after the composition, so its byte is the caret's byte plus the
    // composition's length.
    const int byte = static_cast<int>(ToLayoutIndex(caret_) + Utf8Bytes(composition_));
    PangoRectangle strong;
    pango_layout_get_cursor_pos(layout, byte, &strong, nullptr);
    const CPoint o = Origin();
    return CRect::FromSize(o.x + PANGO_PIXELS(strong.x), o.y + PANGO_PIXELS(strong.y), 1,
                           std::max(1, PANGO_PIXELS(strong.height)));
}

void EditView::ScrollToCaret() {
    // Nothing moves until the box has a size.
    if (box_.IsRectEmpty()) return;
    if (multiLine_) {
        const CRect c = CaretRect();
        // top is the caret's distance from the content's top; scrollY_ moves only as far as needed
        // to bring the caret's line into the box.
        const int top = c.top + scrollY_ - box_.top;
        if (top < scrollY_) scrollY_ = top;
        else if (top + c.Height() > scrollY_ + box_.Height()) scrollY_ = top + c.Height() - box_.Height();
        return;
    }
    // A caret left of the window makes the window start at the caret.
    if (caret_ < first_) {
        first_ = caret_;
        Invalidate();
        return;
    }
    const CRect c = CaretRect();
    // A caret still inside the box and the shown window needs no change.
    if (c.left < box_.right && caret_ <= first_ + count_) return;
    // The caret went past the right edge: start the line so that the caret sits three quarters in.
    const size_t span = static_cast<size_t>(std::max(0, box_.Width())) / 2 + 64;
    // Starts at most span units before the caret, never on the low half of a pair.
    size_t from = caret_ > span ? caret_ - span : 0;
    if (from > 0 && IsLow(text_[from])) --from;
    PangoLayout* probe = pango_layout_new(context_);
    PangoFontDescription* d = Describe(font_);
    pango_layout_set_font_description(probe, d);
    pango_font_description_free(d);
    const std::u16string slice = text_.substr(from, caret_ - from);
    const std::string utf8 = ToUtf8(slice);
    pango_layout_set_text(probe, utf8.data(), static_cast<int>(utf8.size()));
    PangoRectangle logical;
    pango_layout_get_pixel_extents(probe, nullptr, &logical);
    // x is how far the slice overshoots three quarters of the box: a slice 500 wide in a box 200
    // wide gives x = 350, leaving the last 150 pixels before the caret in view.
    const int x = std::max(0, logical.width - box_.Width() * 3 / 4);
    int byte = 0, trailing = 0;
    pango_layout_xy_to_index(probe, x * PANGO_SCALE, 0, &byte, &trailing);
    // The cluster at x starts at byte; take the next one so that it is fully in view.
    if (x > 0 && byte < static_cast<int>(utf8.size())) {
        PangoLayoutIter* it = pango_layout_get_iter(probe);
        do {
            if (pango_layout_iter_get_index(it) > byte) {
                byte = pango_layout_iter_get_index(it);
                break;
            }
        } while (pango_layout_iter_next_cluster(it));
        pango_layout_iter_free(it);
    }
    g_object_unref(probe);
    size_t units = 0, bytes = 0;
    // The byte found is turned back into UTF-16 units of the slice, whole pairs at a time, and
    // added to from.
    while (units < slice.size() && bytes < static_cast<size_t>(byte)) {
        const bool pair = IsHigh(slice[units]) && units + 1 < slice.size();
        bytes += Utf8Bytes(std::u16string_view(slice).substr(units, pair ? 2 : 1));
        units += pair ? 2 : 1;
    }
    first_ = from + units;
    Invalidate();
}

size_t EditView::HitTest(CPoint pt) {
    PangoLayout* layout = Layout();
    const CPoint o = Origin();
    int byte = 0, trailing = 0;
    pango_layout_xy_to_index(layout, (pt.x - o.x) * PANGO_SCALE, (pt.y - o.y) * PANGO_SCALE, &byte, &trailing);
    const char* at = utf8_.data() + byte;
    // trailing counts characters past the hit cluster's start, so a hit on a glyph's right half
    // gives the index after it.
    if (trailing > 0) at = g_utf8_offset_to_pointer(at, trailing);
    return FromLayoutByte(static_cast<int>(at - utf8_.data()));
}

size_t EditView::CharAt(CPoint pt) {
    PangoLayout* layout = Layout();
    const CPoint o = Origin();
    int byte = 0, trailing = 0;
    pango_layout_xy_to_index(layout, (pt.x - o.x) * PANGO_SCALE, (pt.y - o.y) * PANGO_SCALE, &byte, &trailing);
    // Ignores trailing, giving the character under the point rather than the nearest gap.
    return FromLayoutByte(byte);
}

size_t EditView::LineMove(int direction) {
    const CRect c = CaretRect();
    const int h = LineHeight();
    // Hit-tests one line height above or below the caret's middle and returns the text index
    // there.
    return HitTest({c.left, c.top + h / 2 + direction * h});
}

void EditView::Draw(cairo_t* cr, size_t selStart, size_t selEnd, bool showCaret, const EditPaint& paint) {
    // Taken before Layout and Origin run, since Origin aligns by it.
    hAlign_ = paint.hAlign;
    PangoLayout* layout = Layout();
    PangoAttrList* attrs = pango_attr_list_new();
    // Selection colours become attributes over layout bytes; an empty or reversed range draws
    // none.
    if (selStart < selEnd) {
        const guint a = static_cast<guint>(ToLayoutIndex(selStart)), b = static_cast<guint>(ToLayoutIndex(selEnd));
        SetColour(attrs, paint.selectionBack, true, a, b);
        SetColour(attrs, paint.selectionText, false, a, b);
    }
    if (!composition_.empty()) {
        PangoAttribute* u = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
        u->start_index = static_cast<guint>(ToLayoutIndex(caret_));
        u->end_index = static_cast<guint>(u->start_index + Utf8Bytes(composition_));
        pango_attr_list_insert(attrs, u);
    }
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    const CPoint o = Origin();
    cairo_save(cr);
    // Clipping to the box hides the parts of the layout that lie outside it.
    cairo_rectangle(cr, box_.left, box_.top, box_.Width(), box_.Height());
    cairo_clip(cr);
    MRender::SetSource(cr, paint.text);
    cairo_move_to(cr, o.x, o.y);
    pango_cairo_show_layout(cr, layout);
    if (showCaret) {
        const CRect c = CaretRect();
        MRender::DrawColor(cr, c, paint.caret);
    }
    cairo_restore(cr);
}

} // namespace Pelta
