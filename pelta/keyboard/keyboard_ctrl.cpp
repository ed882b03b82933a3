/*
 * Drives an on-screen keyboard drawn over a skin picture. The program adds keys with AddKeyItem
 * and sets the picture, mode and colours; the control paints the keys according to the mode and
 * tracks pointer gestures. All key and gesture state is guarded by keysLock_. Each mouse handler
 * runs one state-machine step (LeftDown, LeftUp, RightDown, RightUp, DragMove or Hover) under the
 * lock; the step returns an Effect, and Apply sends its notification and repaints after the lock
 * is released. In the light mode a timer steps through frames of per-key intensities or colours,
 * each frame holding one value per key in index order.
 */
#include "pelta/keyboard/keyboard_ctrl.h"

#include <algorithm>
#include <cmath>

#include "pelta/core/manager.h"
#include "pelta/core/paint_manager.h"
#include "pelta/core/text.h"
#include "pelta/core/window.h"
#include "pelta/keyboard/keyboard_tips.h"

namespace Pelta {

// Pointer gestures (left or right button; "inside" is inside the control):
//
//   state    event                                   next     effect
//   Idle     move, no button                         Idle     hover the first key under the point; tip
//   any      left down inside                        Pressed  band cancelled; start = point; selected = key under it
//   any      right down inside                       Pressed  start = point
//   any      left/right down outside                 Idle     band cleared
//   Pressed  move inside, button held, > 20 px,      Band     current = point; keys touching the band checked,
//            frame select on                                  all others unchecked
//   Band     the same                                Band     the same
//   Pressed  left up inside                          Idle     mode 103 toggles the selected key's colour; NOTIFY_CLICK
//   Band     left up inside                          Idle     mode 103 paints the checked keys; NOTIFY_CLICK
//   Pressed  left up outside / Band left up outside  Idle     nothing sent
//   Pressed  right up inside                         Idle     selected = hovered key; NOTIFY_RCLICK
//   Band     right up (anywhere)                     Idle     NOTIFY_FRAMESELECT
//
// A drag is not a click: after a band the pressed key is not toggled, the band's keys are painted.

namespace {

// The name is converted to UTF-8 and its backslashes are turned into forward slashes before being
// joined to the skin folder.
std::filesystem::path SkinFile(const std::u16string& file) {
    std::string name = ToUtf8(file);
    std::replace(name.begin(), name.end(), '\\', '/'); // the program's layout names use either separator
    return Manager::GetSkinFolder() / name;
}

// The result does not depend on which corner is which. For example, (10, 5) and (4, 9) give left
// 4, top 5, right 11, bottom 10.
CRect Normalised(CPoint a, CPoint b) {
    // Both corner pixels belong to the band, so a band touching a key's first column reaches it.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1};
}

} // namespace

KeyboardCtrl::KeyboardCtrl(MObject* parent, unsigned id, CRect rect, int visible)
    : MPanel(parent, id, rect, u"", visible, 1, 1) {}

KeyboardCtrl::~KeyboardCtrl() = default;

void KeyboardCtrl::InitControl(PaintManager* manager) {
    MPanel::InitControl(manager); // the scroll bars
    if (!manager) return;
    SetRunTimer(1);
    manager->DeleteFSTimer(this); // initialised again: still one tick per period
    AddMTimer();
    // Setting the rect again centres the picture horizontally for the current rect and requests a
    // repaint.
    SetControlRect(rect_);
}

// --- keys ---------------------------------------------------------------------------------------

int KeyboardCtrl::AddKeyItem(const std::u16string& label, const std::u16string& name, unsigned long keyValue,
                             CRect rect, const std::u16string& iconFile) {
    // The icon is loaded before the lock is taken. A key's index is its position in keys_, and
    // stays so because keys are only appended or all cleared together.
    auto key = std::make_unique<KEY_INFO>();
    key->keyValue = static_cast<uint32_t>(keyValue);
    key->label = label;
    key->name = name;
    key->rect = rect;
    if (!iconFile.empty()) {
        key->icon = Image::LoadFromFile(SkinFile(iconFile));
        // The icon's size is cached here, so drawing does not query the image for it.
        if (key->icon) key->iconWidth = key->icon->Width(), key->iconHeight = key->icon->Height();
    }
    std::lock_guard lock(keysLock_);
    key->index = static_cast<int>(keys_.size());
    keys_.push_back(std::move(key));
    return keys_.back()->index;
}

void KeyboardCtrl::ClearItem() {
    std::lock_guard lock(keysLock_);
    keys_.clear();
}

// The pointers are owned by keys_. ClearItem destroys the keys they point to.
std::vector<KEY_INFO*> KeyboardCtrl::GetKeyItems() const {
    std::lock_guard lock(keysLock_);
    std::vector<KEY_INFO*> out;
    out.reserve(keys_.size());
    for (const auto& k : keys_) out.push_back(k.get());
    return out;
}

int KeyboardCtrl::GetKeyCount() const {
    std::lock_guard lock(keysLock_);
    return static_cast<int>(keys_.size());
}

// The caller holds keysLock_. The value is compared in 32 bits, and the first key in index order
// with it is returned.
KEY_INFO* KeyboardCtrl::FindKey(unsigned long keyValue) const {
    for (const auto& k : keys_)
        if (k->keyValue == static_cast<uint32_t>(keyValue)) return k.get();
    return nullptr;
}

// --- picture and geometry -------------------------------------------------------------------------

bool KeyboardCtrl::SetKeyboardImage(const std::u16string& file) {
    {
        std::lock_guard lock(keysLock_);
        // An empty name clears the picture. Every mode except KB_MODE_NONE then draws nothing,
        // since each returns early without image_.
        image_ = file.empty() ? nullptr : Image::LoadFromFile(SkinFile(file));
    }
    Repaint();
    return image_ != nullptr;
}

// The picture is centred horizontally at scale 1. For example, a 1000-wide control and a 900-wide
// picture give offsetX_ = 50. Nothing changes while the control's rect is still empty, and no
// repaint is requested.
void KeyboardCtrl::SetWidthAndHeight(int w, int h) {
    std::lock_guard lock(keysLock_);
    imageWidth_ = w;
    imageHeight_ = h;
    if (!rect_.IsRectEmpty()) {
        scale_ = 1.0;
        offsetY_ = 0;
        offsetX_ = (rect_.Width() - w) / 2;
    }
}

// This repeats SetWidthAndHeight's centring for the new width, but leaves scale_ alone. It does so
// only once a picture size is known.
void KeyboardCtrl::SetControlRect(CRect rect) {
    MPanel::SetControlRect(rect);
    {
        std::lock_guard lock(keysLock_);
        if (!rect.IsRectEmpty() && imageWidth_ > 0 && imageHeight_ > 0) {
            offsetY_ = 0;
            offsetX_ = (rect.Width() - imageWidth_) / 2;
        }
    }
    Repaint();
}

void KeyboardCtrl::SetScale(double scale) {
    // Zero, negatives, NaN (which fails scale > 0) and infinities are ignored, and the old scale
    // stays.
    if (!(scale > 0) || !std::isfinite(scale)) return;
    {
        std::lock_guard lock(keysLock_);
        scale_ = scale;
    }
    Repaint();
}

// --- modes and state -------------------------------------------------------------------------------

void KeyboardCtrl::SetKeyboardCtrlMode(int mode) {
    {
        std::lock_guard lock(keysLock_);
        mode_ = mode;
    }
    Repaint();
}

int KeyboardCtrl::GetKeyboardCtrlMode() const {
    std::lock_guard lock(keysLock_);
    return mode_;
}

void KeyboardCtrl::EnableFrameSelect(int enable) {
    std::lock_guard lock(keysLock_);
    frameSelect_ = enable;
}

void KeyboardCtrl::SetCustomColor(unsigned long colour) {
    std::lock_guard lock(keysLock_);
    // Only the low 24 bits are kept, so any top byte the caller passes is dropped. The same
    // masking is used by every colour setter below.
    customColour_ = static_cast<COLORREF>(colour & 0xFFFFFF);
}

COLORREF KeyboardCtrl::GetCustomColor() const {
    std::lock_guard lock(keysLock_);
    return customColour_;
}

int KeyboardCtrl::GetMusicBrightness() const {
    std::lock_guard lock(keysLock_);
    return musicBrightness_;
}

void KeyboardCtrl::SetSelectItem(int index) {
    std::lock_guard lock(keysLock_);
    // An index outside the key list deselects. No repaint is requested.
    selected_ = index >= 0 && index < static_cast<int>(keys_.size()) ? index : -1;
}

void KeyboardCtrl::SetKeyCheck(unsigned long keyValue, int checked) {
    std::lock_guard lock(keysLock_);
    if (KEY_INFO* k = FindKey(keyValue)) k->checked = checked;
}

void KeyboardCtrl::ResetAllItemCheck() { ResetAllItemCheck(0); }

void KeyboardCtrl::ResetAllItemCheck(int checked) {
    {
        std::lock_guard lock(keysLock_);
        for (auto& k : keys_) k->checked = checked;
        // Clearing the checks also drops the single selection, because SetAllSelectColor and
        // DrawCustomMode treat the selected key like a checked one.
        selected_ = -1;
    }
    Repaint();
}

int KeyboardCtrl::GetCheckItemCount() const {
    std::lock_guard lock(keysLock_);
    return static_cast<int>(std::count_if(keys_.begin(), keys_.end(), [](const auto& k) { return k->checked != 0; }));
}

CRect KeyboardCtrl::GetBandRect() const {
    std::lock_guard lock(keysLock_);
    // The rect is empty unless a band drag is in progress, even while a press is held.
    return gesture_ == Gesture::Band ? Normalised(bandStart_, bandCurrent_) : CRect{};
}

// --- colours ------------------------------------------------------------------------------------

void KeyboardCtrl::SetKeyColor(unsigned long keyValue, unsigned long colour) {
    std::lock_guard lock(keysLock_);
    if (KEY_INFO* k = FindKey(keyValue)) k->colour = static_cast<COLORREF>(colour & 0xFFFFFF);
}

unsigned long KeyboardCtrl::GetKeyColor(unsigned long keyValue) const {
    std::lock_guard lock(keysLock_);
    const KEY_INFO* k = FindKey(keyValue);
    // An unknown key value also reads as 0, the same as a black key.
    return k ? k->colour : 0;
}

void KeyboardCtrl::ResetAllItemsColor(unsigned long colour) {
    {
        std::lock_guard lock(keysLock_);
        for (auto& k : keys_) k->colour = static_cast<COLORREF>(colour & 0xFFFFFF);
    }
    Repaint();
}

void KeyboardCtrl::SetAllSelectColor(unsigned long colour) {
    {
        std::lock_guard lock(keysLock_);
        for (auto& k : keys_)
            if (k->checked || k->index == selected_) k->colour = static_cast<COLORREF>(colour & 0xFFFFFF);
    }
    Repaint();
}

void KeyboardCtrl::SetLightModeColor(int white, unsigned long colour) {
    // A non-zero white paints every key 0xFFFFFF and ignores colour.
    ResetAllItemsColor(white ? 0xFFFFFFu : colour);
}

void KeyboardCtrl::SetMusicBrightness(int brightness) {
    {
        std::lock_guard lock(keysLock_);
        // An unchanged brightness returns early, leaving the key colours and picture as they are.
        // A change resets every key to the same fixed colour.
        if (brightness == musicBrightness_) return;
        for (auto& k : keys_) k->colour = 0xFFFF00;
        musicBrightness_ = brightness;
    }
    Repaint();
}

// --- light preview ------------------------------------------------------------------------------

void KeyboardCtrl::SetLightModeData(const unsigned char* data, int length) {
    {
        std::lock_guard lock(keysLock_);
        // The frame and tick counters restart, so the preview begins at frame 0 with the new data.
        frameIndex_ = 0;
        tickCount_ = 0;
        const int keys = static_cast<int>(keys_.size());
        if (!data || length <= 0 || keys == 0) {
            // Without keys there is no frame size: the data would be unusable.
            light_.clear();
            frameCount_ = 0;
        } else {
            light_.assign(data, data + length);
            // Each frame is one byte per key. Leftover bytes are ignored: with 104 keys, 520 bytes
            // and 530 bytes both give 5 frames.
            frameCount_ = length / keys;
        }
        // The colour frames are dropped so that DrawLightMode, which prefers colours, uses these
        // intensities.
        lightColours_.clear();
    }
    Repaint();
}

void KeyboardCtrl::SetLightModeColours(const uint32_t* colours, int count) {
    {
        std::lock_guard lock(keysLock_);
        frameIndex_ = 0;
        tickCount_ = 0;
        // This is the reverse of SetLightModeData: intensity frames are dropped so these colours
        // take effect.
        light_.clear();
        const int keys = static_cast<int>(keys_.size());
        if (!colours || count <= 0 || keys == 0) {
            lightColours_.clear();
            frameCount_ = 0;
        } else {
            lightColours_.assign(colours, colours + count);
            frameCount_ = count / keys;
        }
    }
    Repaint();
}

uint32_t KeyboardCtrl::GetLightColour(int index) const {
    std::lock_guard lock(keysLock_);
    // The offset of this key in the current frame is computed as keys x frameIndex_ + index. A
    // missing frame or a slot past the data reads as 0.
    const size_t at = keys_.size() * static_cast<size_t>(frameIndex_) + static_cast<size_t>(index);
    return index >= 0 && frameCount_ > 0 && at < lightColours_.size() ? lightColours_[at] : 0;
}

void KeyboardCtrl::SetLightSpeed(int speed) {
    static constexpr int kTicks[] = {5, 4, 3, 2};
    std::lock_guard lock(keysLock_);
    // Speeds 0..3 advance a frame every 5, 4, 3 or 2 ticks. Any other value advances a frame on
    // every tick.
    ticksPerFrame_ = speed >= 0 && speed <= 3 ? kTicks[speed] : 1;
}

int KeyboardCtrl::GetTicksPerFrame() const {
    std::lock_guard lock(keysLock_);
    return ticksPerFrame_;
}

int KeyboardCtrl::GetFrameIndex() const {
    std::lock_guard lock(keysLock_);
    return frameIndex_;
}

int KeyboardCtrl::GetFrameCount() const {
    std::lock_guard lock(keysLock_);
    return frameCount_;
}

// The caller holds keysLock_. Without intensity frames every key shows at full intensity.
uint8_t KeyboardCtrl::LightAlpha(int key) const {
    if (frameCount_ <= 0) return 255;
    // Keys added after the data was set would read past a frame; such keys show full intensity.
    const size_t at = keys_.size() * static_cast<size_t>(frameIndex_) + static_cast<size_t>(key);
    return at < light_.size() ? light_[at] : 255;
}

// Ticks are counted only while visible, in the light mode and with at least two frames. With
// ticksPerFrame_ 3 the frame advances on every third tick. With 5 frames it wraps from 4 back to
// 0. The repaint is requested after the lock is released.
long KeyboardCtrl::OnControlTimer() {
    if (!visible_) return 0;
    {
        std::lock_guard lock(keysLock_);
        if (mode_ != KB_MODE_LIGHT) return 1;
        if (frameCount_ <= 1) return 0; // a still picture needs no ticks
        if (++tickCount_ < ticksPerFrame_) return 1;
        tickCount_ = 0;
        frameIndex_ = (frameIndex_ + 1) % frameCount_;
    }
    Repaint();
    return 1;
}

// --- texts ---------------------------------------------------------------------------------------

void KeyboardCtrl::SetKeyDesc(unsigned long keyValue, const std::u16string& text) {
    std::lock_guard lock(keysLock_);
    // The text replaces both the drawn label and the name used by the tooltip. No repaint is
    // requested.
    if (KEY_INFO* k = FindKey(keyValue)) k->label = k->name = text;
}

void KeyboardCtrl::SetTipKey(unsigned long keyValue, const std::u16string& title, const std::u16string& text) {
    std::lock_guard lock(keysLock_);
    // A key with its own title or text shows these in its tip instead of the control's title and
    // its name.
    if (KEY_INFO* k = FindKey(keyValue)) k->tipTitle = title, k->tipText = text;
}

void KeyboardCtrl::ResetTipKey() {
    std::lock_guard lock(keysLock_);
    for (auto& k : keys_) k->tipTitle.clear(), k->tipText.clear();
}

// --- state machine ---------------------------------------------------------------------------------

CRect KeyboardCtrl::KeyScreenRect(const KEY_INFO& key) const {
    return key.rect.Offset(offsetX_ + rect_.left, offsetY_ + rect_.top);
}

// The caller holds keysLock_. The first key in index order containing the point wins, and a point
// outside the control finds none.
int KeyboardCtrl::KeyAt(CPoint pt) const {
    if (!rect_.PtInRect(pt)) return -1;
    for (const auto& k : keys_)
        if (KeyScreenRect(*k).PtInRect(pt)) return k->index;
    return -1;
}

void KeyboardCtrl::CalFrameSelect() {
    // Normalised adds one to each size, so Width() - 1 is the drag distance. A band from x 10 to x
    // 30 is 21 wide but spans 20.
    CRect band = Normalised(bandStart_, bandCurrent_);
    // A band below the minimum in either direction checks nothing.
    if (band.Width() - 1 < kBandMinimum || band.Height() - 1 < kBandMinimum) band = {};
    // Every key is reassigned, so keys the band has left become unchecked again.
    for (auto& k : keys_) k->checked = !band.IsRectEmpty() && KeyScreenRect(*k).Intersects(band) ? 1 : 0;
}

KeyboardCtrl::Effect KeyboardCtrl::Hover(CPoint pt) {
    Effect e;
    // The pointer is still inside the hovered key, so the scan and the repaint are skipped.
    if (hovered_ >= 0 && hovered_ < static_cast<int>(keys_.size()) && rect_.PtInRect(pt) &&
        KeyScreenRect(*keys_[hovered_]).PtInRect(pt))
        return e;
    const int was = hovered_;
    hovered_ = KeyAt(pt);
    e.repaint = hovered_ != was;
    return e;
}

KeyboardCtrl::Effect KeyboardCtrl::LeftDown(CPoint pt) {
    Effect e;
    // A press outside ends any gesture and clears the band corners without changing the selection.
    if (!rect_.PtInRect(pt)) {
        gesture_ = Gesture::Idle;
        bandStart_ = bandCurrent_ = {};
        return e;
    }
    // A band left on screen must be erased, so the repaint is requested.
    e.repaint = gesture_ == Gesture::Band;
    gesture_ = Gesture::Pressed;
    rightGesture_ = false;
    bandStart_ = bandCurrent_ = pt;
    hovered_ = KeyAt(pt); // a press without a move before it still finds its key
    if (selected_ != hovered_) e.repaint = true;
    selected_ = hovered_;
    return e;
}

KeyboardCtrl::Effect KeyboardCtrl::LeftUp(CPoint pt) {
    Effect e;
    // Right-button gestures are excluded here, so a left release never completes them.
    const bool wasBand = gesture_ == Gesture::Band && !rightGesture_;
    const bool wasPress = gesture_ != Gesture::Idle && !rightGesture_;
    if (gesture_ == Gesture::Band) e.repaint = true;
    // The gesture ends on any release, including one that sends nothing.
    gesture_ = Gesture::Idle;
    // The return happens after the gesture ends, so a release while disabled or outside still ends
    // it but sends nothing.
    if (!wasPress || !enabled_ || !rect_.PtInRect(pt)) return e;
    // selected_ is -1 when the press found no key. The click is still sent, without a key.
    const bool hasKey = selected_ >= 0 && selected_ < static_cast<int>(keys_.size());
    if (mode_ == KB_MODE_USERLIGHT) {
        if (wasBand) {
            for (auto& k : keys_)
                if (k->checked) k->colour = customColour_;
            e.repaint = true;
        } else if (hasKey) {
            KEY_INFO& k = *keys_[selected_];
            // A key in another colour is repainted; only a second click in the same colour erases.
            k.colour = k.colour == customColour_ ? 0 : customColour_;
            e.repaint = true;
        }
    }
    if (hasKey) currentKeyValue_ = keys_[selected_]->keyValue;
    e.notify = true;
    e.code = NOTIFY_CLICK;
    // With no key, wParam is 0xFFFFFFFF, lParam is 0, and currentKeyValue_ keeps its previous
    // value.
    e.wParam = hasKey ? static_cast<unsigned>(selected_) : 0xFFFFFFFFu;
    e.lParam = hasKey ? static_cast<long>(keys_[selected_]->keyValue) : 0;
    return e;
}

KeyboardCtrl::Effect KeyboardCtrl::RightDown(CPoint pt) {
    Effect e;
    if (!rect_.PtInRect(pt)) {
        gesture_ = Gesture::Idle;
        bandStart_ = bandCurrent_ = {};
        return e;
    }
    // A right press leaves the selection and the checks as they are. It only starts a gesture that
    // a drag may turn into a band.
    e.repaint = gesture_ == Gesture::Band;
    gesture_ = Gesture::Pressed;
    rightGesture_ = true;
    bandStart_ = bandCurrent_ = pt;
    return e;
}

KeyboardCtrl::Effect KeyboardCtrl::RightUp(CPoint pt) {
    Effect e;
    // Any band ends here, whichever button started it, and wherever the release is.
    // NOTIFY_FRAMESELECT carries zero for both parameters.
    if (gesture_ == Gesture::Band) {
        gesture_ = Gesture::Idle;
        e.repaint = true;
        e.notify = true;
        e.code = NOTIFY_FRAMESELECT;
        return e;
    }
    const bool wasPress = gesture_ == Gesture::Pressed && rightGesture_;
    gesture_ = Gesture::Idle;
    if (!wasPress || !enabled_ || !rect_.PtInRect(pt)) return e;
    // The selection follows the key under the release point, not the press point.
    hovered_ = KeyAt(pt);
    e.repaint = selected_ != hovered_;
    selected_ = hovered_;
    const bool hasKey = selected_ >= 0;
    if (hasKey) currentKeyValue_ = keys_[selected_]->keyValue;
    e.notify = true;
    e.code = NOTIFY_RCLICK;
    // Over no key, selected_ is -1 and goes out as 0xFFFFFFFF.
    e.wParam = static_cast<unsigned>(selected_);
    e.lParam = hasKey ? static_cast<long>(keys_[selected_]->keyValue) : 0;
    return e;
}

KeyboardCtrl::Effect KeyboardCtrl::DragMove(CPoint pt) {
    Effect e;
    if (!frameSelect_ || gesture_ == Gesture::Idle || !rect_.PtInRect(pt)) return e;
    // The step is measured from the last band point, which is the press point on the first move.
    // Small moves on both axes do not start or grow a band.
    if (std::abs(pt.x - bandCurrent_.x) <= kBandStep && std::abs(pt.y - bandCurrent_.y) <= kBandStep) return e;
    bandCurrent_ = pt;
    gesture_ = Gesture::Band;
    CalFrameSelect();
    e.repaint = true;
    return e;
}

void KeyboardCtrl::Apply(const Effect& effect) {
    // The notification is sent before the repaint, outside the lock, so a handler can call back
    // into the control.
    if (effect.notify) SendMessageW(effect.code, effect.wParam, effect.lParam);
    if (effect.repaint) Repaint();
}

long KeyboardCtrl::OnControlMouseMove(unsigned flags, CPoint pt) {
    if (!enabled_) return 0;
    Effect e;
    {
        std::lock_guard lock(keysLock_);
        // Any held button means a drag. Otherwise the move is a hover.
        e = flags & (MK_LBUTTON | MK_RBUTTON) ? DragMove(pt) : Hover(pt);
    }
    // Tips are updated only for hover moves, and outside the lock, because UpdateTips takes it
    // itself.
    if (!(flags & (MK_LBUTTON | MK_RBUTTON))) UpdateTips();
    Apply(e);
    return rect_.PtInRect(pt) ? 1 : 0;
}

long KeyboardCtrl::OnControlLButtonDown(unsigned, CPoint pt) {
    Effect e;
    {
        std::lock_guard lock(keysLock_);
        e = LeftDown(pt);
    }
    Apply(e);
    return 1;
}

long KeyboardCtrl::OnControlLButtonUp(unsigned, CPoint pt) {
    Effect e;
    {
        std::lock_guard lock(keysLock_);
        e = LeftUp(pt);
    }
    Apply(e);
    return 1;
}

long KeyboardCtrl::OnControlRButtonDown(unsigned, CPoint pt) {
    Effect e;
    {
        std::lock_guard lock(keysLock_);
        e = RightDown(pt);
    }
    Apply(e);
    return 1;
}

long KeyboardCtrl::OnControlRButtonUp(unsigned, CPoint pt) {
    Effect e;
    {
        std::lock_guard lock(keysLock_);
        e = RightUp(pt);
    }
    Apply(e);
    return 1;
}

// --- tips ------------------------------------------------------------------------------------------

void KeyboardCtrl::UpdateTips() {
    // With tips turned off, a tip window already created is hidden.
    if (!tips_) {
        if (tipWnd_) SetTips(nullptr, {}, false);
        return;
    }
    // The texts are copied under the lock, so SetTips can create and move the window without
    // holding it.
    KEY_INFO copy;
    CRect screen;
    bool show = false;
    {
        std::lock_guard lock(keysLock_);
        if (hovered_ >= 0 && hovered_ < static_cast<int>(keys_.size())) {
            const KEY_INFO& k = *keys_[hovered_];
            copy.name = k.name;
            copy.tipTitle = k.tipTitle;
            copy.tipText = k.tipText;
            screen = KeyScreenRect(k);
            show = true;
        }
    }
    SetTips(show ? &copy : nullptr, screen, show);
}

void KeyboardCtrl::SetTips(const KEY_INFO* key, CRect screenRect, bool show) {
    if (!show || !key) {
        if (tipWnd_) tipWnd_->ShowWindow(SW_HIDE);
        return;
    }
    MWindow* window = manager_ ? manager_->GetWindow() : nullptr;
    if (!window) return;
    // The tip window is created on the first tip shown. If creation fails, tipWnd_ stays empty and
    // creation is tried again on the next move.
    if (!tipWnd_) {
        auto tips = std::make_unique<CKeyboardTips>();
        if (!tips->CreateFor(*window)) return;
        tipWnd_ = std::move(tips);
    }
    // The anchor is the key's top centre, converted from the window's client coordinates to screen
    // coordinates.
    const CPoint anchor = window->ClientToScreen(CPoint{(screenRect.left + screenRect.right) / 2, screenRect.top});
    // Without its own texts a key shows the control's title_ as the title and its name as the
    // text.
    const bool own = !key->tipTitle.empty() || !key->tipText.empty();
    tipWnd_->SetAirBladderMsg(key->name, own ? key->tipTitle : title_, own ? key->tipText : key->name, anchor.x,
                              anchor.y);
    if (!tipWnd_->IsWindowVisible()) tipWnd_->ShowWindow(SW_SHOWNOACTIVATE);
}

// --- painting ------------------------------------------------------------------------------------

void KeyboardCtrl::DrawControl(cairo_t* cr, CRect) {
    const int w = rect_.Width(), h = rect_.Height();
    if (w <= 0 || h <= 0) return;
    // The lock is held for the whole paint, because the drawing helpers read the keys, mode_,
    // gesture_ and the band corners without taking it.
    std::lock_guard lock(keysLock_);
    if (UpdateMemDC(w, h)) {
        ContextPtr c(cairo_create(GetMemSurface()));
        cairo_set_operator(c.get(), CAIRO_OPERATOR_CLEAR);
        cairo_paint(c.get());
        cairo_set_operator(c.get(), CAIRO_OPERATOR_OVER);
        PaintKeys(c.get());
        cairo_surface_flush(GetMemSurface());
    }
    MRender::DrawImage(cr, GetMemSurface(), rect_, 0, 0, w, h);
    // The band is drawn straight onto cr after the memory copy, and only in the two modes that
    // colour or outline keys by selection.
    if ((mode_ == KB_MODE_CUSTOM || mode_ == KB_MODE_USERLIGHT) && gesture_ == Gesture::Band) DrawBand(cr);
}

void KeyboardCtrl::PaintKeys(cairo_t* cr) const {
    switch (mode_) {
    case KB_MODE_NONE: DrawNoneMode(cr); break;
    case KB_MODE_CUSTOM: DrawCustomMode(cr); break;
    case KB_MODE_LIGHT: DrawLightMode(cr); break;
    case KB_MODE_USERLIGHT:
    // The music mode draws like the user-light mode, from each key's stored colour.
    case KB_MODE_MUSIC: DrawUserLightMode(cr); break;
    default: break; // an unknown mode shows only what lies beneath
    }
}

namespace {
// The outline's pen is 2 px wide on the key's edge: it reaches this far outside the key.
constexpr int kOutlineReach = 2;
} // namespace

// One mask is cached per key size and reused for every key of that size; this is called under the
// lock while painting. The mask is kOutlineReach larger on each side, so a 36 x 28 key gets a 40 x
// 32 mask.
cairo_surface_t* KeyboardCtrl::OutlineMask(int w, int h) const {
    SurfacePtr& mask = outlineMasks_[{w, h}];
    if (!mask) {
        mask.reset(cairo_image_surface_create(CAIRO_FORMAT_A8, w + 2 * kOutlineReach, h + 2 * kOutlineReach));
        ContextPtr c(cairo_create(mask.get()));
        // Whole-pixel offsets rasterise alike, so the mask covers what stroking in place covers.
        MRender::DrawRoundRectange(c.get(), static_cast<float>(kOutlineReach), static_cast<float>(kOutlineReach),
                                   static_cast<float>(w), static_cast<float>(h), 12.f, 0xFF000000u, 2.f, false, 0);
        cairo_surface_flush(mask.get());
    }
    return mask.get();
}

void KeyboardCtrl::Outline(cairo_t* cr, CRect r, ARGB colour) const {
    // Empty rects and fully transparent colours draw nothing, and they never create a mask.
    if (r.IsRectEmpty() || (colour >> 24) == 0) return;
    // A live mode outlines every key every frame: masking is far cheaper than stroking each path.
    MRender::SetSource(cr, colour);
    // The mask is shifted back by kOutlineReach, so its inner rectangle lands on the key.
    cairo_mask_surface(cr, OutlineMask(r.Width(), r.Height()), r.left - kOutlineReach, r.top - kOutlineReach);
}

void KeyboardCtrl::DrawNoneMode(cairo_t* cr) const {
    // The legend size is 10 scaled and rounded, at least 1. For example, scale 1.5 gives 15.
    const FontSpec font{GetFontFamily(face_).value_or(""), std::max(1, static_cast<int>(std::lround(10 * scale_))),
                        style_};
    for (const auto& k : keys_) {
        const CRect r = GetRealRect(k->rect);
        if (r.IsRectEmpty()) continue;
        MRender::DrawColor(cr, r.Inflate(-1), 0xFF007ACC);
        DrawTextAndIcon(cr, *k, r, font);
    }
}

// There are three layouts: a label alone is centred; an icon alone is centred; both put the label
// in the box minus its bottom 20 pixels and the icon's top 20 pixels above the bottom. The label
// is drawn twice, a grey copy offset by one pixel under the white one.
void KeyboardCtrl::DrawTextAndIcon(cairo_t* cr, const KEY_INFO& key, CRect box, const FontSpec& font) const {
    const TextFormat centred{1, 4, false};
    auto label = [&](CRect at) {
        MRender::DrawText(cr, at.Offset(1, 1), key.label, 0xFF505050, font, centred);
        MRender::DrawText(cr, at, key.label, 0xFFFFFFFF, font, centred);
    };
    if (!key.icon) {
        if (!key.label.empty()) label(box);
        return;
    }
    const int iw = key.iconWidth, ih = key.iconHeight;
    if (key.label.empty()) {
        const int x = box.left + (box.Width() - iw) / 2, y = box.top + (box.Height() - ih) / 2;
        MRender::DrawImage(cr, key.icon->Frame(0), CRect::FromSize(x, y, iw, ih), 0, 0, iw, ih);
        return;
    }
    label(CRect{box.left, box.top, box.right, box.bottom - 20});
    const int x = box.left + (box.Width() - iw) / 2;
    MRender::DrawImage(cr, key.icon->Frame(0), CRect::FromSize(x, box.bottom - 20, iw, ih), 0, 0, iw, ih);
}

// The caller must have checked image_. The drawn part is the picture's top-left, limited to the
// stored size. For example, a stored 900 x 300 with a 1000 x 320 picture draws 900 x 300 at the
// offset.
void KeyboardCtrl::DrawPicture(cairo_t* cr) const {
    // Without a stored size the whole picture shows.
    const int w = imageWidth_ > 0 ? std::min(imageWidth_, image_->Width()) : image_->Width();
    const int h = imageHeight_ > 0 ? std::min(imageHeight_, image_->Height()) : image_->Height();
    MRender::DrawImage(cr, image_->Frame(0), CRect::FromSize(offsetX_, offsetY_, w, h), 0, 0, w, h);
}

void KeyboardCtrl::DrawCustomMode(cairo_t* cr) const {
    if (!image_) return;
    DrawPicture(cr);
    for (const auto& k : keys_)
        if (k->checked || k->index == hovered_ || k->index == selected_) Outline(cr, GetRealRect(k->rect), 0xFFFF7D00);
}

void KeyboardCtrl::DrawLightMode(cairo_t* cr) const {
    if (!image_) return;
    DrawPicture(cr);
    // Colour frames take precedence over intensity frames. Each setter clears the other list, so
    // at most one is filled.
    if (!lightColours_.empty() && frameCount_ > 0) {
        DrawLightColours(cr);
        return;
    }
    for (const auto& k : keys_)
        Outline(cr, GetRealRect(k->rect), (ARGB(LightAlpha(k->index)) << 24) | 0x0000FFFFu);
}

void KeyboardCtrl::DrawLightColours(cairo_t* cr) const {
    // A lit key glows in its colour under a full-colour rim; an unlit one is a dark key, so a
    // black frame reads as "off" rather than as the picture's own key caps.
    const size_t base = keys_.size() * static_cast<size_t>(frameIndex_);
    for (const auto& k : keys_) {
        const size_t at = base + static_cast<size_t>(k->index);
        // A key past the frame's data reads as 0 and is drawn as unlit. Only the low 24 bits of a
        // stored colour count.
        const COLORREF c = at < lightColours_.size() ? static_cast<COLORREF>(lightColours_[at] & 0xFFFFFF) : 0;
        const CRect r = GetRealRect(k->rect);
        if (r.IsRectEmpty()) continue;
        if (c == 0) {
            MRender::DrawColor(cr, r.Inflate(-2), 0xC0000000u);
            continue;
        }
        const ARGB opaque = ArgbFromColorref(c);
        // The lit key is filled with its colour at reduced alpha, so the picture shows through,
        // then outlined at full alpha.
        MRender::DrawColor(cr, r.Inflate(-2), (opaque & 0x00FFFFFFu) | 0x70000000u);
        Outline(cr, r, opaque);
    }
}

void KeyboardCtrl::DrawUserLightMode(cairo_t* cr) const {
    if (!image_) return;
    DrawPicture(cr);
    for (const auto& k : keys_) Outline(cr, GetRealRect(k->rect), ArgbFromColorref(k->colour));
}

void KeyboardCtrl::DrawBand(cairo_t* cr) const {
    const CRect band = Normalised(bandStart_, bandCurrent_);
    cairo_save(cr);
    MRender::SetSource(cr, 0xFF4CFF29);
    cairo_set_line_width(cr, 2);
    const double dash[] = {2.0, 2.0};
    cairo_set_dash(cr, dash, 2, 0);
    // Normalised added one to each size. Stroking Width() - 1 by Height() - 1 from the corner puts
    // the edges on both corner pixels.
    cairo_rectangle(cr, band.left, band.top, band.Width() - 1, band.Height() - 1);
    cairo_stroke(cr);
    cairo_restore(cr);
}

} // namespace Pelta
