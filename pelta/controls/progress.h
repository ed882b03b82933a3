// MProgress: a progress bar. Drawn from foreground and background pictures when given, else from the
// control's 2-frame strip (empty, filled), else as a thin line with a bar over the filled part.
// SetRun starts a busy animation on the window's animation tick: every third tick the progress
// advances by one and wraps to 0 at max.
#pragma once

#include <atomic>

#include "pelta/core/control_font.h"

namespace Pelta {

class PELTA_API MProgress : public MControlFont {
public:
    MProgress(MObject* parent, unsigned id, CRect rect, int visible, int enabled);

    int SetForeGroundImage(const char16_t* file);
    int SetBackGroundImage(const char16_t* file);
    // Only while enabled; above max becomes max, negative values are ignored.
    void SetProgress(int progress);
    int GetProgress() const { return progress_; }
    void SetMaxProgress(int max);
    int GetMaxProgress() const { return max_; }
    void SetShowText(int show);
    void SetLineColor(ARGB colour) { lineColour_ = colour; }
    void SetBarColor(ARGB colour) { barColour_ = colour; }
    void SetRun(int run, int progress);
    int IsRun() const { return running_; }

    void InitControl(PaintManager* manager) override;
    void DrawControl(cairo_t* cr, CRect clip) override;
    long OnControlTimer() override;

protected:
    void Render(cairo_t* screen);
    int FilledWidth(int width) const;

    std::atomic<int> progress_{0};
    int max_ = 100;
    int showText_ = 0;
    ARGB lineColour_ = 0x64050505;
    ARGB barColour_ = 0xFFFFE100;
    int stripHeight_ = 14;
    int edge_ = 12;
    const ImgResInfo* fore_ = nullptr;
    const ImgResInfo* back_ = nullptr;
    std::atomic<int> running_{0};
    int ticks_ = 0;
    bool ticking_ = false; // registered with the window's animation tick
};

void RegisterProgressControls();

} // namespace Pelta
