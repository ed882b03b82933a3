// MText: static text. Single line or wrapped, optional back colour, drop shadow, a leading picture
// and a marked part of the title drawn in its own colour. Created disabled: it takes no mouse input.
#pragma once

#include "pelta/core/control_font.h"

namespace Pelta {

class PELTA_API MText : public MControlFont {
public:
    MText(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled);

    // Each repaints (content) only when something differs.
    void SetMarkText(const std::u16string& mark);
    void SetMarkText(const std::u16string& mark, ARGB colour, int start);
    void SetMarkText(const std::u16string& title, const std::u16string& mark, ARGB colour, int start);
    void SetTitleMarkText(const std::u16string& title, const std::u16string& mark, int start);
    std::u16string GetMarkText() const { return mark_; }
    void EnableTextBack(int on, ARGB colour);
    void EnableShadow(int on);
    void EnableMultiLine(int on);
    void EnableVCenter(int on);
    void SetControlTitle(const char16_t* title) override;

    void DrawControl(cairo_t* cr, CRect clip) override;

    // Where the mark splits the title: [0, begin) before, [begin, end) mark, [end, size) after.
    // Empty (begin == end == npos) when there is no mark at or after the start index.
    struct Split {
        size_t begin, end;
    };
    static Split FindMark(const std::u16string& title, const std::u16string& mark, int start);

private:
    void Changed(bool changed);
    void Render(cairo_t* cache, cairo_t* screen);
    void DrawPart(cairo_t* cache, CRect box, std::u16string_view text, ARGB colour, TextFormat format) const;

    std::u16string mark_;
    ARGB markColour_ = 0xFFED801B;
    int markStart_ = 0;
    int textBack_ = 0;
    ARGB backColour_ = 0xFF008000;
    int shadow_ = 0;
    ARGB shadowColour_ = 0xFF505050;
    int multiLine_ = 0;
    int vCenter_ = 0;
};

void RegisterStaticTextControls();

} // namespace Pelta
