// CKeyboardTips: the small tip window the keyboard view shows above a hovered key: the key's name,
// then a title and a text. 190 x 100 pixels, centred above its anchor point, drawn on the skin's
// "img_tip_bk.png" as a nine-grid.
#pragma once

#include <memory>
#include <string>

#include "pelta/core/render.h"
#include "pelta/core/window.h"

namespace Pelta {

class Image;

class PELTA_API CKeyboardTips : public MWindow {
public:
    static constexpr int kWidth = 190;
    static constexpr int kHeight = 100;
    static constexpr unsigned kHideTimer = 10;

    CKeyboardTips();
    ~CKeyboardTips() override;

    // A popup tool window owned by owner; false when the window cannot be made.
    bool CreateFor(MWindow& owner);
    // Nothing when all five equal the current ones; otherwise stores them and, with a name, moves
    // the window centred above (x, y) (screen) and repaints. True when something changed.
    bool SetAirBladderMsg(const std::u16string& name, const std::u16string& title, const std::u16string& text, int x,
                          int y);
    const std::u16string& GetName() const { return name_; }
    const std::u16string& GetTipTitle() const { return title_; }
    const std::u16string& GetTipText() const { return text_; }
    // The picture last presented (client-sized), for tests.
    cairo_surface_t* GetPicture() const { return picture_.get(); }

    long OnWindowMessage(unsigned msg, unsigned wParam, long lParam) override;
    WindowKind GetWindowKind() const override { return WindowKind::Tooltip; }

private:
    void Draw();

    std::u16string name_, title_, text_;
    CPoint anchor_{-1, -1};
    std::unique_ptr<Image> background_;
    SurfacePtr picture_;
};

} // namespace Pelta
