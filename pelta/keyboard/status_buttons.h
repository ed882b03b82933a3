// UpgradeButton and DownloadButton: push buttons of the settings page. The first can carry a red
// badge announcing a newer version; the second becomes a progress bar while something downloads.
// Both follow the push-button state machine of push_state.h (normal, hover, pressed, disabled) and
// send NOTIFY_PRESS on a press inside and NOTIFY_CLICK on a release inside after it.
//
//   UpgradeButton operation  | effect
//   SetUpgradeStatus(s)      | non-zero shows the badge in every frame; repaint (content) on change
//   SetControlEnabled(e)     | state 3 / 0; repaint (frame only)
//
//   DownloadButton operation | effect
//   SetDownloadProcess(p)    | progress kept within 0..100; repaint (content) on change. Above 0 the
//                            | button draws one frame: strip frame 0, strip frame 1 over the left
//                            | p percent and "p%" in the middle, whatever the hover or press state
//   SetIconImage(file, n)    | icon strip loaded from the skin folder and kept (not drawn); 0 on failure
//   SetFrameSize, SetTextRect| stored (nine-grid border; the text rect is not read)
#pragma once

#include <memory>

#include "pelta/core/control_font.h"
#include "pelta/core/image.h"
#include "pelta/keyboard/push_state.h"

namespace Pelta {

// What both buttons share: the state machine applied to the control, and the title in four frames.
class PELTA_API StatusPushButton : public MControlFont {
public:
    StatusPushButton(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled);

    int GetState() const { return push_.state; }
    void SetControlEnabled(int enabled) override;
    long OnControlMouseMove(unsigned flags, CPoint pt) override;
    long OnControlLButtonDown(unsigned flags, CPoint pt) override;
    long OnControlLButtonUp(unsigned flags, CPoint pt) override;

protected:
    long Apply(PushEvent event, CPoint pt);
    // Frames 0..3 of the cache: background, strip frame (as the subclass draws it), title.
    void RenderPushFrames(cairo_t* cache, cairo_t* screen);
    virtual void DrawStripFrame(cairo_t* cache, int frame, CRect dest) = 0;
    virtual void DrawOverlay(cairo_t*, CRect) {}

    PushState push_;
};

class PELTA_API UpgradeButton : public StatusPushButton {
public:
    static constexpr int kBadgeSize = 16;
    UpgradeButton(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled);

    void SetUpgradeStatus(int status);
    int GetUpgradeStatus() const { return status_; }
    void SetFrameSize(int border) { border_ = border; }

    void DrawControl(cairo_t* cr, CRect clip) override;

protected:
    void DrawStripFrame(cairo_t* cache, int frame, CRect dest) override;
    void DrawOverlay(cairo_t* cache, CRect frame) override;

private:
    int border_ = 8;
    int status_ = 0;
};

class PELTA_API DownloadButton : public StatusPushButton {
public:
    DownloadButton(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled);

    void SetDownloadProcess(int percent);
    int GetDownloadProcess() const { return progress_; }
    int SetIconImage(const char16_t* file, int count);
    int GetIconCount() const { return iconCount_; }
    void SetFrameSize(int border) { border_ = border; }
    void SetTextRect(CRect rect) { textRect_ = rect; }

    void DrawControl(cairo_t* cr, CRect clip) override;

protected:
    void DrawStripFrame(cairo_t* cache, int frame, CRect dest) override;

private:
    std::unique_ptr<Image> icon_;
    int iconCount_ = 4;
    int border_ = 8;
    CRect textRect_;
    int progress_ = 0;
};

void RegisterStatusButtons();

} // namespace Pelta
