/*
 * Draws a title-only button as four frames side by side in a cache, each as wide as the control
 * and in the order normal, hover, pressed, disabled, with the title in that frame's colour.
 */
#include "pelta/controls/text_button.h"

#include "pelta/controls/frame_cache.h"
#include "pelta/core/factory.h"

namespace Pelta {

CTextButton::CTextButton(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible,
                         int enabled)
    : MButton(parent, id, rect, title, visible, enabled) {}

void CTextButton::SetTextButtonColor(ARGB normal, ARGB hover, ARGB pressed, ARGB disabled) {
    colours_[0] = normal, colours_[1] = hover, colours_[2] = pressed, colours_[3] = disabled;
    UpdateControl(1, 0);
}

void CTextButton::RenderFrames(cairo_t* cache, cairo_t* screen) {
    const FontSpec font = GetFontSpec();
    const CSize text = title_.empty() ? CSize{} : MRender::GetTextBounds(font, title_);
    const int w = rect_.Width(), h = rect_.Height();
    // The text box is text.cx + 6 wide; hAlign_ 1 centres it and 2 right-aligns it: w 100, text.cx
    // 40 and hAlign_ 1 give x (100 - 46) / 2 = 27.
    const int x = hAlign_ == 1 ? (w - text.cx - 6) / 2 : hAlign_ == 2 ? w - text.cx - 6 : 0;
    const int y = (vAlign_ == 4 ? (h - text.cy) / 2 : vAlign_ == 8 ? h - text.cy : 0) + 2;
    for (int i = 0; i < 4; ++i) {
        CopyBackground(cache, screen, rect_, i);
        if (title_.empty()) continue;
        // The pressed frame draws its title one pixel right and down.
        const int shift = i == 2 ? 1 : 0;
        const CRect box = CRect::FromSize(i * w + x + shift, y + shift, text.cx + 6, text.cy);
        MRender::DrawText(cache, box, title_, colours_[i], font, {0, 0});
    }
}

void RegisterTextButtonControls() {
    // The factory builds this button from the name CTextButton.
    ControlFactory::Register(u"CTextButton", [](MObject* p, unsigned id, CRect r, const std::u16string& t, int v, int e) {
        return std::make_unique<CTextButton>(p, id, r, t, v, e);
    });
}

} // namespace Pelta
