/*
 * Draws a battery gauge from three skin pictures and a level, and registers it with the control
 * factory under the name "BatteryCtrl". The setters load the pictures or store the level and
 * charge flag, then ask for a content repaint. DrawControl rebuilds an off-screen cache from those
 * fields only when UpdateMemDC returns true, and otherwise blits the previous cache onto the
 * window.
 */
#include "pelta/keyboard/battery_ctrl.h"

#include <algorithm>
#include <string>

#include "pelta/core/factory.h"
#include "pelta/keyboard/draw_support.h"

namespace Pelta {

namespace {
// Widening each char to char16_t is enough because std::to_string output and "%" are ASCII only.
std::u16string Percent(int value) {
    const std::string text = std::to_string(value) + "%";
    return std::u16string(text.begin(), text.end());
}
} // namespace

BatteryCtrl::BatteryCtrl(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible,
                         int enabled)
    : MControlFont(parent, id, rect, title, visible, enabled, 1) {
    size_ = 14;
}

int BatteryCtrl::SetImage(const char16_t* file, int) {
    // A null name becomes an empty one, and the count argument is ignored.
    std::unique_ptr<Image> image = KeyboardDraw::LoadSkinImage(file ? file : u"");
    // On a failed load the previous outline stays in place and is drawn as before.
    if (!image) return 0;
    outline_ = std::move(image);
    UpdateControl(1, 0);
    return 1;
}

int BatteryCtrl::SetBatteryIcon(const char16_t* fill, const char16_t* charge) {
    // Each picture is replaced even when its load yields nothing, so a name that fails to load
    // removes that picture from drawing.
    fill_ = KeyboardDraw::LoadSkinImage(fill ? fill : u"");
    charge_ = KeyboardDraw::LoadSkinImage(charge ? charge : u"");
    UpdateControl(1, 0);
    return 1;
}

void BatteryCtrl::SetBatteryInfo(int level, int charging) {
    // A level outside 0..100 would clip the fill picture outside its own bounds.
    level = std::clamp(level, 0, 100);
    // The compare comes after the clamp, so moving from 100 to 150 counts as no change and causes
    // no repaint.
    if (level == level_ && charging == charging_) return;
    level_ = level;
    charging_ = charging;
    // A level of 0 leaves the title as it was.
    title_ = level_ != 0 ? Percent(level_) : title_;
    UpdateControl(1, 0);
}

// Integer division truncates: level 37 with a fill 40 px wide gives 1480 / 100 = 14 px.
int BatteryCtrl::FillWidth() const { return fill_ ? level_ * fill_->Width() / 100 : 0; }

void BatteryCtrl::DrawControl(cairo_t* cr, CRect) {
    const int w = rect_.Width(), h = rect_.Height();
    if (w <= 0 || h <= 0) return;
    if (UpdateMemDC(w, h)) {
        ContextPtr cache(cairo_create(GetMemSurface()));
        cairo_t* c = cache.get();
        KeyboardDraw::CopyBackground(c, cr, rect_, 0);
        KeyboardDraw::DrawImageAt(c, outline_.get(), 0, 0);
        const int outlineW = outline_ ? outline_->Width() : 0;
        // The fill is clipped, not scaled: a FillWidth-wide strip is copied from the fill's left
        // edge.
        if (charging_ == 0 && fill_ && FillWidth() > 0)
            MRender::DrawImage(c, fill_->Frame(0), CRect::FromSize(0, 0, FillWidth(), fill_->Height()), 0, 0,
                               FillWidth(), fill_->Height());
        if (charging_ == 1) {
            // The icon sits 5 px right of the outline and is centred vertically: h 20 and icon
            // height 12 give y 4.
            if (charge_) KeyboardDraw::DrawImageAt(c, charge_.get(), outlineW + 5, (h - charge_->Height()) / 2);
        } else if (level_ != 0) {
            // The percentage is drawn inside the outline's width, over the gauge itself.
            MRender::DrawText(c, CRect(0, 0, outlineW, h), Percent(level_), textColour_, GetFontSpec(), {1, 4});
        }
        cairo_surface_flush(GetMemSurface());
    }
    if (GetMemSurface()) MRender::DrawImage(cr, GetMemSurface(), rect_, 0, 0, w, h);
}

void RegisterBatteryCtrl() {
    ControlFactory::Register(u"BatteryCtrl", [](MObject* parent, unsigned id, CRect rect, const std::u16string& title,
                                                int visible, int enabled) -> std::unique_ptr<MControl> {
        // The factory creates one control per call and hands ownership to the caller through the
        // unique_ptr.
        return std::make_unique<BatteryCtrl>(parent, id, rect, title, visible, enabled);
    });
}

} // namespace Pelta
