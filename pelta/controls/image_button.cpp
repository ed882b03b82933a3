/*
 * CImageButton renders each of MButton's four push-state frames from the window picture, then the
 * skin strip at its natural frame size, then an optional icon. While hovered, it can show its
 * title in a balloon beside the button when the balloon mode is right or left.
 */
#include "pelta/controls/image_button.h"

#include "pelta/controls/frame_cache.h"
#include "pelta/core/air_bladder.h"
#include "pelta/core/factory.h"
#include "pelta/core/paint_manager.h"
#include "pelta/core/window.h"

namespace Pelta {

CImageButton::CImageButton(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible,
                           int enabled)
    : MButton(parent, id, rect, title, visible, enabled) {}

void CImageButton::OnHoverChange(bool inside) {
    // Balloons appear only in modes 1 and 2 and only when there is a title to show.
    if (!manager_ || (balloonMode_ != AIRBLADDER_AT_RIGHT && balloonMode_ != AIRBLADDER_AT_LEFT) || title_.empty())
        return;
    if (!inside) {
        manager_->ShowAirBladder(0, static_cast<int>(id_));
        return;
    }
    MWindow* window = manager_->GetWindow();
    if (!window) return;
    // The anchor is the right or left edge at the vertical centre, converted to screen
    // coordinates.
    const int x = balloonMode_ == AIRBLADDER_AT_RIGHT ? rect_.right : rect_.left;
    const CPoint anchor = window->ClientToScreen(CPoint{x, rect_.top + rect_.Height() / 2});
    manager_->SetAirBladderMsg(title_, anchor, AIRBLADDER_RIGHT_HIGH);
    manager_->ShowAirBladder(1, static_cast<int>(id_));
}

void CImageButton::RenderFrames(cairo_t* cache, cairo_t* screen) {
    // The icon image is split into iconCount_ equal frames and only the first is drawn; without an
    // icon the width is 0, so the icon branch is skipped.
    const int iconW = icon_ ? icon_->Width() / iconCount_ : 0;
    const int iconH = icon_ ? icon_->Height() : 0;
    for (int i = 0; i < 4; ++i) {
        CopyBackground(cache, screen, rect_, i);
        const CRect f = FrameRect(rect_, i);
        if (image_) DrawFrame(cache, i, CRect::FromSize(f.left, 0, frameWidth_, frameHeight_));
        if (icon_ && iconW > 0) {
            // The icon is centred, then moved 2 px right and 4 px up. For example, a 40x30 frame
            // with a 16x16 icon puts it at frame left + 14, y 3.
            const CRect dest = CRect::FromSize(f.left + (f.Width() - iconW) / 2 + 2, (f.Height() - iconH) / 2 - 4, iconW, iconH);
            MRender::DrawImage(cache, icon_->Frame(0), dest, 0, 0, iconW, iconH);
        }
    }
}

void RegisterImageButtonControls() {
    ControlFactory::Register(u"CImageButton",
                             [](MObject* p, unsigned id, CRect r, const std::u16string& t, int v, int e) {
                                 return std::make_unique<CImageButton>(p, id, r, t, v, e);
                             });
}

} // namespace Pelta
