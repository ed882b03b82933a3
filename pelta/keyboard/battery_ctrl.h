// BatteryCtrl: a battery gauge. The outline picture, the left part of the fill picture in proportion
// to the level (a clip, not a stretch), and either the level as "N%" or, while charging, the charge
// icon beside the outline. It takes no input.
//
//   operation                  | effect
//   SetImage(outline, count)   | outline loaded from the skin folder (the count is ignored); 0 when it fails
//   SetBatteryIcon(fill, icon) | fill and charge pictures loaded (each replaced); returns 1
//   SetBatteryInfo(level, chg) | level kept within 0..100; repaint (content) when either changed
// The pictures are the control's own, not shared through the window's image cache.
#pragma once

#include <memory>

#include "pelta/core/control_font.h"
#include "pelta/core/image.h"

namespace Pelta {

class PELTA_API BatteryCtrl : public MControlFont {
public:
    BatteryCtrl(MObject* parent, unsigned id, CRect rect, const std::u16string& title, int visible, int enabled);

    int SetImage(const char16_t* file, int count) override;
    int SetBatteryIcon(const char16_t* fill, const char16_t* charge);
    void SetBatteryInfo(int level, int charging);
    int GetLevel() const { return level_; }
    int GetCharging() const { return charging_; }
    // The fill width for a level: level x fill width / 100.
    int FillWidth() const;

    void DrawControl(cairo_t* cr, CRect clip) override;

private:
    std::unique_ptr<Image> outline_;
    std::unique_ptr<Image> fill_;
    std::unique_ptr<Image> charge_;
    int level_ = 100;
    int charging_ = 0;
};

void RegisterBatteryCtrl();

} // namespace Pelta
