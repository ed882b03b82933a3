/*
 * Implements a static text control that renders into a cache surface and shows it through
 * ShowFrame. Every setter compares old and new values and goes through Changed, which calls
 * UpdateControl only when something differs, so repeating an identical call costs no repaint.
 * Render fills the cache with the back colour or with the pixels under the control, draws an
 * optional leading picture, then draws the title either whole, with the wrap and vertical-centre
 * options, or as three pieces split by FindMark, the mark in its own colour. DrawPart puts a
 * one-pixel-offset shadow under each piece when shadows are on.
 */
#include "pelta/controls/static_text.h"

#include "pelta/controls/frame_cache.h"
#include "pelta/core/factory.h"

namespace Pelta {

MText::MText(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled)
    : MControlFont(parent, id, rect, title, visible, enabled, 1) {}

void MText::Changed(bool changed) {
    if (changed) UpdateControl(1, 0);
}

void MText::SetControlTitle(const char16_t* title) {
    // A null title is treated as empty.
    const std::u16string next = title ? title : u"";
    if (next == title_) return;
    title_ = next;
    // SetTitle repaints; a direct call must too, since the cache holds the old text.
    SetUpdate(0);
}

void MText::SetMarkText(const std::u16string& mark) {
    const bool changed = mark != mark_;
    mark_ = mark;
    Changed(changed);
}

void MText::SetMarkText(const std::u16string& mark, ARGB colour, int start) {
    // Each overload compares and assigns only the fields it takes; the rest keep their values.
    const bool changed = mark != mark_ || colour != markColour_ || start != markStart_;
    mark_ = mark, markColour_ = colour, markStart_ = start;
    Changed(changed);
}

void MText::SetMarkText(const std::u16string& title, const std::u16string& mark, ARGB colour, int start) {
    const bool changed = title != title_ || mark != mark_ || colour != markColour_ || start != markStart_;
    // The title is assigned directly here, and the repaint comes from Changed rather than from
    // SetControlTitle.
    title_ = title, mark_ = mark, markColour_ = colour, markStart_ = start;
    Changed(changed);
}

void MText::SetTitleMarkText(const std::u16string& title, const std::u16string& mark, int start) {
    const bool changed = title != title_ || mark != mark_ || start != markStart_;
    title_ = title, mark_ = mark, markStart_ = start;
    Changed(changed);
}

void MText::EnableTextBack(int on, ARGB colour) {
    const bool changed = on != textBack_ || colour != backColour_;
    textBack_ = on, backColour_ = colour;
    Changed(changed);
}
void MText::EnableShadow(int on) {
    const bool changed = on != shadow_;
    shadow_ = on;
    Changed(changed);
}
void MText::EnableMultiLine(int on) {
    const bool changed = on != multiLine_;
    multiLine_ = on;
    Changed(changed);
}
void MText::EnableVCenter(int on) {
    const bool changed = on != vCenter_;
    vCenter_ = on;
    Changed(changed);
}

MText::Split MText::FindMark(const std::u16string& title, const std::u16string& mark, int start) {
    // An empty mark, a negative start or a start past the end gives the npos pair; a start equal
    // to the size is allowed and simply finds nothing.
    if (mark.empty() || start < 0 || static_cast<size_t>(start) > title.size()) return {std::u16string::npos, std::u16string::npos};
    // For "Hello world", mark "o" and start 5 the search skips the "o" at 4 and finds the one at
    // 7, giving the Split {7, 8}.
    const size_t at = title.find(mark, static_cast<size_t>(start));
    // No occurrence gives begin == end == npos, which Render treats as having no mark.
    if (at == std::u16string::npos) return {at, at};
    return {at, at + mark.size()};
}

void MText::DrawPart(cairo_t* cache, CRect box, std::u16string_view text, ARGB colour, TextFormat format) const {
    if (text.empty()) return;
    // The shadow is drawn first, one pixel right and down, so the main text lies over it.
    if (shadow_) MRender::DrawText(cache, box.Offset(1, 1), text, shadowColour_, GetFontSpec(), format);
    MRender::DrawText(cache, box, text, colour, GetFontSpec(), format);
}

void MText::Render(cairo_t* cache, cairo_t* screen) {
    const int w = rect_.Width(), h = rect_.Height();
    if (textBack_) {
        cairo_save(cache);
        // SOURCE makes the back colour replace the cache's pixels, alpha included, instead of
        // blending over the previous render; save and restore keep that operator and source from
        // reaching the text drawing.
        cairo_set_operator(cache, CAIRO_OPERATOR_SOURCE);
        MRender::SetSource(cache, backColour_);
        cairo_paint(cache);
        cairo_restore(cache);
    } else {
        // Without a back colour the cache starts from the pixels under the control.
        CopyBackground(cache, screen, rect_, 0);
    }
    int x = 0;
    if (image_) {
        // The picture's frame 0 is centred vertically at the left edge (h 30 with a 16-pixel frame
        // puts it at y 7), and the text starts 5 px after it.
        DrawFrame(cache, 0, CRect::FromSize(0, (h - frameHeight_) / 2, frameWidth_, frameHeight_));
        x = frameWidth_ + 5;
    }
    // An empty title leaves only the background and the picture.
    if (title_.empty()) return;
    const CRect box(x, 0, w, h);
    const Split split = FindMark(title_, mark_, markStart_);
    if (split.begin == std::u16string::npos) {
        TextFormat format{hAlign_, vAlign_, false};
        // With multi-line on, the vertical format comes from vCenter_ instead of vAlign_, and the
        // third format field is switched on.
        if (multiLine_) format = {hAlign_, vCenter_ ? 4u : 0u, true};
        DrawPart(cache, box, title_, textColour_, format);
        return;
    }
    // Before, mark and after side by side, each placed from the measured widths.
    const std::u16string_view all(title_);
    const std::u16string_view before = all.substr(0, split.begin), mark = all.substr(split.begin, split.end - split.begin),
                              after = all.substr(split.end);
    const FontSpec font = GetFontSpec();
    // An empty before-part is not measured and adds no width.
    const int wb = before.empty() ? 0 : MRender::GetTextBounds(font, before).cx;
    const int wm = MRender::GetTextBounds(font, mark).cx;
    // The pieces ignore hAlign_ and multi-line, since each is placed at an x computed from the
    // measured widths.
    const TextFormat format{0, vAlign_, false};
    DrawPart(cache, box, before, textColour_, format);
    // The gap after the before-part is added only when it exists; with x 0, wb 40 and wm 20 the
    // mark starts at 42 and the after-part at 66.
    const int markX = x + wb + (before.empty() ? 0 : 2);
    DrawPart(cache, CRect(markX, 0, w, h), mark, markColour_, format);
    DrawPart(cache, CRect(markX + wm + 4, 0, w, h), after, textColour_, format);
}

void MText::DrawControl(cairo_t* cr, CRect) {
    const int w = rect_.Width(), h = rect_.Height();
    if (w <= 0 || h <= 0) return;
    // The title is rendered again only when UpdateMemDC returns true; otherwise the cached text is
    // shown.
    if (UpdateMemDC(w, h)) {
        ContextPtr cache(cairo_create(GetMemSurface()));
        Render(cache.get(), cr);
        cairo_surface_flush(GetMemSurface());
    }
    ShowFrame(cr, GetMemSurface(), rect_, 0);
}

void RegisterStaticTextControls() {
    // The factory passes the title through to the new control.
    ControlFactory::Register(u"MText", [](MObject* p, unsigned id, CRect r, const std::u16string& t, int v, int e) {
        return std::make_unique<MText>(p, id, r, t, v, e);
    });
}

} // namespace Pelta
