// CTextButton: a push button that is only its title, in one colour per state (see button.h for the
// state table it shares).
#pragma once

#include "pelta/controls/button.h"

namespace Pelta {

class PELTA_API CTextButton : public MButton {
public:
    CTextButton(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled);
    void SetTextButtonColor(ARGB normal, ARGB hover, ARGB pressed, ARGB disabled);

protected:
    void RenderFrames(cairo_t* cache, cairo_t* screen) override;

private:
    ARGB colours_[4] = {0xFECCCCCC, 0xFEFEDB00, 0xFEA0A0A0, 0xFE808080};
};

void RegisterTextButtonControls();

} // namespace Pelta
