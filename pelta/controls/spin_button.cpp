/*
 * Implements a numeric spinner panel with two image-button children for the up and down arrows,
 * stacked at the right edge by PlaceButtons whenever the rect changes. Every user-driven change
 * (arrow clicks routed through OnMessage, arrow keys, typed digits, the wheel) ends in CalcValue,
 * which clamps to [min_, max_], repaints and sends NOTIFY_SPIN only when the value actually moves;
 * SetCurValue clamps and repaints the same way without notifying. typed_ collects digits between
 * steps and is cleared by any step or by losing the focus. Rendering copies the pixels underneath
 * into the memory surface, then draws the body, fallback arrows and the value text over them.
 */
#include "pelta/controls/spin_button.h"

#include <algorithm>

#include "pelta/controls/image_button.h"
#include "pelta/core/factory.h"
#include "pelta/core/paint_manager.h"
#include "pelta/core/text.h"

namespace Pelta {

namespace {
constexpr int kInset = 4;       // arrows stand this far in from the right edge
constexpr int kArrowWidth = 14; // without arrow pictures
// Built-in look for a skin without spinner pictures.
constexpr ARGB kBody = 0xFFE6E6E6, kArrow = 0xFF505050;
} // namespace

MSpinButton::MSpinButton(MObject* parent, unsigned id, CRect rect, int visible, int enabled)
    : MPanel(parent, id, rect, u"", visible, enabled) {
    textColour_ = 0xFE050505;
    SetEnableScroll(0);
}

void MSpinButton::InitControl(PaintManager* manager) {
    // The GetControl check means repeated InitControl calls create the arrows only once; without a
    // manager none are created, and PlaceButtons does nothing until they exist.
    if (manager && !GetControl(kUpId)) {
        auto up = std::make_unique<CImageButton>(this, kUpId, CRect{}, u"", 1, enabled_);
        auto down = std::make_unique<CImageButton>(this, kDownId, CRect{}, u"", 1, enabled_);
        up->SetManager(manager);
        down->SetManager(manager);
        // The && short-circuits, so the down picture is not tried when the up one fails;
        // arrowsLoaded_ is true only when both load, and otherwise Render draws its own triangles.
        arrowsLoaded_ = up->SetImage(u"img_spin_up.png", 4) && down->SetImage(u"img_spin_down.png", 4);
        AddControl(std::move(up));
        AddControl(std::move(down));
        PlaceButtons();
    }
    // The base initialisation runs on every call, whether or not the arrows were just created.
    MPanel::InitControl(manager);
}

void MSpinButton::SetControlRect(CRect rect) {
    MPanel::SetControlRect(rect);
    // The base call comes first so that PlaceButtons reads the new rect_.
    PlaceButtons();
}

void MSpinButton::PlaceButtons() {
    auto* up = dynamic_cast<MControlFont*>(GetControl(kUpId));
    auto* down = dynamic_cast<MControlFont*>(GetControl(kDownId));
    if (!up || !down) return;
    const CSize frame = up->GetImageSize();
    // Both arrows take their size from the up button's image, with kArrowWidth when it has none
    // and a height capped at half the spinner; for a 60x30 rect at (0,0) with no pictures: half
    // 15, w 14, right 56, up {42,0,56,15}, down {42,15,56,30}.
    const int w = frame.cx > 0 ? frame.cx : kArrowWidth;
    const int half = rect_.Height() / 2;
    const int h = frame.cy > 0 ? std::min(frame.cy, half) : half;
    const int middle = rect_.top + half, right = rect_.right - kInset;
    up->SetRect(CRect{right - w, middle - h, right, middle});
    down->SetRect(CRect{right - w, middle, right, middle + h});
}

void MSpinButton::SetRange(int min, int max) {
    // Reversed arguments are swapped, so SetRange(20, 1) gives the range 1..20.
    if (min > max) std::swap(min, max);
    min_ = min;
    max_ = max;
    // Only a value outside the new range is pulled in, through SetCurValue, so it repaints without
    // a NOTIFY_SPIN; a value of 50 under SetRange(1, 20) becomes 20.
    if (value_ < min_ || value_ > max_) SetCurValue(value_);
}

// Nine digits at most: a typed number always fits an int.
void MSpinButton::SetLimitLength(int digits) { limit_ = std::clamp(digits, 1, 9); }

void MSpinButton::SetCurValue(int value) {
    value = std::clamp(value, min_, max_);
    // A value that clamps to the current one causes no repaint: at max, SetCurValue(max + 5) does
    // nothing.
    if (value == value_) return;
    value_ = value;
    UpdateControl(1, 0);
}

bool MSpinButton::CalcValue(int value) {
    value = std::clamp(value, min_, max_);
    if (value == value_) return false;
    value_ = value;
    UpdateControl(1, 0);
    // wParam carries the value converted to unsigned, so a negative value arrives as its modular
    // bit pattern.
    SendMessageW(NOTIFY_SPIN, static_cast<unsigned>(value_), 0);
    return true;
}

long MSpinButton::OnMessage(unsigned id, unsigned code, unsigned wParam, long lParam) {
    if (id == kUpId || id == kDownId) {
        // The arrows are the spinner's own parts: their clicks become steps, nothing else goes up.
        if (code == NOTIFY_CLICK) {
            // Any step clears the typed digits, so the next digit starts a new number instead of
            // extending the old one.
            typed_.clear();
            CalcValue(value_ + (id == kUpId ? 1 : -1));
        }
        // Every arrow message returns 0 here, so none of them reaches the panel's base handling.
        return 0;
    }
    return MPanel::OnMessage(id, code, wParam, lParam);
}

bool MSpinButton::HasFocus() const {
    // Keys still act while one of the arrow buttons holds the manager's focus, not only while the
    // spinner itself does.
    if (focused_) return true;
    const MControl* focus = manager_ ? manager_->GetFocusControl() : nullptr;
    return focus && (focus == GetControl(kUpId) || focus == GetControl(kDownId));
}

int MSpinButton::SetControlFocus(int focus) {
    MPanel::SetControlFocus(focus);
    focused_ = focus;
    // Losing the focus drops a half-typed number; the call returns 1 either way.
    if (!focus) typed_.clear();
    return 1;
}

long MSpinButton::OnControlKeyDown(unsigned vk, unsigned, unsigned modifier) {
    // Only no modifier or Shift are accepted; other combinations, a disabled spinner or no focus
    // return 0 and leave the key to others.
    if (!enabled_ || !HasFocus() || (modifier != MOD_NONE && modifier != MOD_SHIFT)) return 0;
    if (vk == VK_UP || vk == VK_DOWN) {
        typed_.clear();
        CalcValue(value_ + (vk == VK_UP ? 1 : -1));
        return 1;
    }
    int digit = -1;
    if (vk >= '0' && vk <= '9') digit = static_cast<int>(vk - '0');
    if (vk >= 0x60 && vk <= 0x69) digit = static_cast<int>(vk - 0x60); // numeric keypad
    if (digit >= 0) {
        // A buffer already at limit_ digits restarts on the next digit: with limit 3 and "123"
        // typed, pressing 4 leaves "4" and the value 4 (clamped).
        if (static_cast<int>(typed_.size()) >= limit_) typed_.clear();
        typed_.push_back(static_cast<char16_t>(u'0' + digit));
    } else if (vk == VK_BACK && !typed_.empty()) {
        typed_.pop_back();
        // Backspace that empties the buffer leaves the value as it is; Backspace on an empty
        // buffer falls to the final branch and returns 0.
        if (typed_.empty()) return 1;
    } else {
        return 0;
    }
    // typed_ holds only digits, at most nine of them, so stoi parses it; leading zeros are
    // harmless ("007" is 7), and CalcValue then clamps, so "250" in the range 1..100 gives 100.
    CalcValue(std::stoi(ToUtf8(typed_)));
    return 1;
}

long MSpinButton::OnControlScroll(int, unsigned down, CPoint) {
    if (!enabled_) return 0;
    typed_.clear();
    // Unlike the keys, the wheel needs no focus, and it returns 1 even when the step is clamped
    // away.
    CalcValue(value_ + (down ? -1 : 1));
    return 1;
}

void MSpinButton::Render(cairo_t* screen) {
    const int w = rect_.Width(), h = rect_.Height();
    ContextPtr cr(cairo_create(GetMemSurface()));
    cairo_surface_t* below = cairo_get_target(screen);
    // Flushing the screen's target first makes pending drawing visible to the copy below.
    cairo_surface_flush(below);
    // SOURCE replaces the cache with the pixels under the control; OVER is restored for everything
    // drawn on top.
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr.get(), below, -rect_.left, -rect_.top);
    cairo_paint(cr.get());
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
    if (image_)
        DrawFrameGrid(cr.get(), enabled_ ? 0 : 3, {0, 0, w, h}, 4);
    else
        MRender::DrawColor(cr.get(), {0, 0, w, h}, kBody);
    MControl* up = GetControl(kUpId);
    // arrowsLeft is the arrows' x inside the control, or the full width when there are no buttons,
    // so the text may use the whole width.
    const int arrowsLeft = up ? up->GetRect().left - rect_.left : w;
    if (!arrowsLoaded_ && up) {
        // Arrows of our own where the skin has none (the buttons are transparent then).
        const double cx = arrowsLeft + (w - kInset - arrowsLeft) / 2.0, mid = h / 2.0;
        MRender::SetSource(cr.get(), kArrow);
        cairo_move_to(cr.get(), cx - 4, mid - 3);
        cairo_line_to(cr.get(), cx + 4, mid - 3);
        cairo_line_to(cr.get(), cx, mid - 8);
        cairo_close_path(cr.get());
        cairo_move_to(cr.get(), cx - 4, mid + 3);
        cairo_line_to(cr.get(), cx + 4, mid + 3);
        cairo_line_to(cr.get(), cx, mid + 8);
        cairo_close_path(cr.get());
        cairo_fill(cr.get());
    }
    // The number is drawn from x 6 up to 2 px left of the arrows, greyed while disabled.
    MRender::DrawText(cr.get(), CRect{6, 0, arrowsLeft - 2, h}, FromUtf8(std::to_string(value_)),
                      enabled_ ? textColour_ : 0xFE808080, GetFontSpec(), {0, 4});
    cairo_surface_flush(GetMemSurface());
}

void MSpinButton::DrawControl(cairo_t* cr, CRect) {
    const int w = rect_.Width(), h = rect_.Height();
    if (w <= 0 || h <= 0) return;
    // Render runs only when UpdateMemDC returns true; otherwise the cached pixels are shown as
    // they are.
    if (UpdateMemDC(w, h)) Render(cr);
    if (GetMemSurface()) MRender::DrawImage(cr, GetMemSurface(), rect_, 0, 0, w, h);
}

void RegisterSpinButtonControls() {
    // The factory's title argument is ignored; a spinner always starts with an empty title.
    ControlFactory::Register(u"MSpinButton", [](MObject* parent, unsigned id, CRect rect, const std::u16string&,
                                                int visible, int enabled) -> std::unique_ptr<MControl> {
        return std::make_unique<MSpinButton>(parent, id, rect, visible, enabled);
    });
}

} // namespace Pelta
