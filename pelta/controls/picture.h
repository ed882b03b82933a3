// MPicture and its relatives: a picture shown in one of five ways (enumShowMode); CPhotoFrame adds
// a frame strip and push-button input; CSliderPicture slides its picture into view on the
// animation tick; CGifPicture plays the frames of an animated GIF.
//
// CPhotoFrame input: MButton's state table (button.h), the frame strip drawn by state.
// CSliderPicture:
//   event         | condition          | progress (0-100)      | notifies
//   SetRun(1, m)  | enabled, m in 1-3  | 0, running            |
//   tick          | running            | +1; at 100 it stops   |
//   SetRun(0, _)  | enabled            | 100 (whole picture)   |
// CGifPicture:
//   event               | condition            | effect
//   SetRunState(r, f)   | more than one frame  | frame f, running r
//   tick                | running              | every fifth tick the next frame (wraps)
//   move inside/outside | mouse-move active    | run from frame 0 / stop at frame 0
#pragma once

#include <memory>

#include "pelta/core/control_font.h"
#include "pelta/core/image.h"

namespace Pelta {

enum enumShowMode { SHOW_NORMAL = 0, SHOW_TILE = 1, SHOW_STRETCH = 2, SHOW_GRID = 3, SHOW_GRID_MID = 4 };
enum SLIDER_MODE { SLIDER_NONE = 0, SLIDER_FROM_LEFT = 1, SLIDER_FROM_TOP = 2, SLIDER_FROM_RIGHT = 3 };

// Frame 0 of a strip (frame width srcW) drawn into dest by mode.
PELTA_API void DrawPictureByMode(cairo_t* cr, cairo_surface_t* picture, int srcW, int srcH, CRect dest, int mode,
                                 unsigned hAlign, unsigned vAlign, const int border[4]);

class PELTA_API MPicture : public MControlFont {
public:
    MPicture(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled);

    // Straight from the skin folder, owned, replacing the previous picture. 0 without a window or
    // when the file does not load (the control then shows no picture).
    int SetImage(const char16_t* file, int count) override;
    void SetShowMode(int mode, int border = 4);
    void SetShowModeMID(int left, int top, int right, int bottom);
    int GetShowMode() const { return mode_; }
    // Relative to the control; the picture is shown there instead of over the whole control.
    void SetCustomRect(CRect rect);
    bool HasPicture() const { return picture_ != nullptr; }

    void DrawControl(cairo_t* cr, CRect clip) override;

protected:
    // The picture into dest (cache coordinates).
    void DrawPicture(cairo_t* cr, CRect dest) const;
    CRect PictureRect(CRect frame) const;

    std::unique_ptr<Image> picture_;
    int pictureCount_ = 1;
    int mode_ = SHOW_NORMAL;
    int border_[4] = {4, 4, 4, 4};
    CRect custom_;
};

class PELTA_API CPhotoFrame : public MPicture {
public:
    CPhotoFrame(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled);

    int SetPhotoFrame(const char16_t* file, int count = 4);
    int GetState() const { return state_; }
    void SetControlEnabled(int enabled) override;
    long OnControlMouseMove(unsigned flags, CPoint pt) override;
    long OnControlLButtonDown(unsigned flags, CPoint pt) override;
    long OnControlLButtonUp(unsigned flags, CPoint pt) override;
    void DrawControl(cairo_t* cr, CRect clip) override;

private:
    void SetState(int state);

    std::unique_ptr<Image> frame_;
    int frameCount_ = 4;
    int state_ = 0;
};

class PELTA_API CSliderPicture : public MPicture {
public:
    CSliderPicture(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled);

    void SetRun(int run, SLIDER_MODE mode);
    int IsRun() const { return running_; }
    int GetProgress() const { return progress_; }
    void InitControl(PaintManager* manager) override;
    long OnControlTimer() override;
    void DrawControl(cairo_t* cr, CRect clip) override;

private:
    int running_ = 0;
    SLIDER_MODE slide_ = SLIDER_NONE;
    int progress_ = 100; // hundredths of the width or height in view
};

class PELTA_API CGifPicture : public MControlFont {
public:
    CGifPicture(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled);

    // Through the window's image cache; counts the GIF's frames.
    int SetImage(const char16_t* file, int count) override;
    int GetFrameCount() const { return frames_; }
    // Ignored unless there is more than one frame.
    void SetRunState(int run, int frame);
    void SetMouseMoveActive(bool on) { mouseActive_ = on; }
    void SelectActiveFrame(int frame);
    void ActiveNextFrame();
    int GetActiveFrame() const { return active_; }
    int IsAnimate() const { return running_; }

    void InitControl(PaintManager* manager) override;
    long OnControlTimer() override;
    long OnControlMouseMove(unsigned flags, CPoint pt) override;
    void DrawControl(cairo_t* cr, CRect clip) override;

private:
    int frames_ = 0;
    int active_ = 0;
    int running_ = 0;
    int ticks_ = 0;
    bool mouseActive_ = false;
    bool inside_ = false;
};

void RegisterPictureControls();

} // namespace Pelta
