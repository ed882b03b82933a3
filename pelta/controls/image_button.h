// CImageButton: a push button drawn from its strip at natural size (no nine-grid, no title), with an
// optional icon over every frame and an optional balloon showing the title while hovered.
// Input and states are MButton's (see button.h).
#pragma once

#include "pelta/controls/button.h"

namespace Pelta {

// 0: no balloon; 1: balloon at the right edge; 2: at the left edge (both at the vertical centre).
enum AIRBLADDER_MODE_BUTTON { AIRBLADDER_NONE = 0, AIRBLADDER_AT_RIGHT = 1, AIRBLADDER_AT_LEFT = 2 };

class PELTA_API CImageButton : public MButton {
public:
    CImageButton(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled);

    void SetAlrBladderMode(int mode) { balloonMode_ = mode; }
    int GetAlrBladderMode() const { return balloonMode_; }

protected:
    void OnHoverChange(bool inside) override;
    void RenderFrames(cairo_t* cache, cairo_t* screen) override;

private:
    int balloonMode_ = AIRBLADDER_NONE;
};

void RegisterImageButtonControls();

} // namespace Pelta
