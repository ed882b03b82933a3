// The light page's notices and the LightView side of the lighting model.
#include "app/ui/light_page.h"

#include "app/core/text_encoding.h"
#include "app/session/session.h"
#include "pelta/controls/check_button.h"
#include "pelta/controls/combo_box.h"
#include "pelta/controls/edit.h"
#include "pelta/controls/slider.h"
#include "pelta/core/dialog.h"
#include "pelta/core/messages.h"
#include "pelta/keyboard/circle_palette.h"
#include "pelta/keyboard/color_button.h"
#include "pelta/keyboard/dlist_box.h"
#include "pelta/keyboard/keyboard_ctrl.h"

#include <string>

namespace vantrel::ui {

using namespace light_ids;

namespace {

// Nine colours for the quick buttons, indexed by id - kQuickFirst in OnMessage, so the quick
// button ids may span at most nine values.
constexpr int kQuickColours[9] = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0xFFFFFF, 0x000000};
// The preview mode that ShowMode sets for any mode with the music or screen capability.
constexpr int kMusicPreviewMode = 104;

// Widens each character of std::to_string's output, which is only digits and a possible minus
// sign, so -5 becomes u"-5".
std::u16string Decimal(int value) {
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

// Takes one 8-bit channel: Channel(0x123456, 8) is 0x34, shift 0 gives 0x56 and shift 16 gives
// 0x12.
int Channel(int colour, int shift) {
    return (colour >> shift) & 0xFF;
}

} // namespace

// Builds the lighting model with this page as its view, and the music settings, both from the
// session's store, queue and state.
LightPage::LightPage(PageHost& host) : host_(host) {
    Session& s = host_.GetSession();
    lighting_ = std::make_unique<Lighting>(s.GetStore(), host_.Texts(), s.TaskQueue(), *this, s.Light());
    music_ = std::make_unique<MusicSettings>(s.GetStore(), host_.Texts(), s.Music(), s.Levels());
}

LightPage::~LightPage() {
    *alive_ = false;
    // Clears the session's live previews with two empty sets.
    host_.GetSession().SetLivePreviews({}, {});
}

Pelta::MControl* LightPage::Control(unsigned id) const {
    return host_.Window().GetControl(id);
}

// The keyboard control that both the layout and the light effects are drawn on; it is null when
// the control is not there, and every caller checks for that.
Pelta::KeyboardCtrl* LightPage::Preview() const {
    return Get<Pelta::KeyboardCtrl>(kPreview);
}

void LightPage::Show(unsigned id, bool shown) const {
    // A missing control is skipped, so pages can hide ids that the shown family lacks.
    if (auto* c = Get(id)) c->SetVisible(shown ? 1 : 0);
}

// Both ends are included: Show(a, a + 7, x) touches eight ids.
void LightPage::Show(unsigned first, unsigned last, bool shown) const {
    for (unsigned id = first; id <= last; ++id) Show(id, shown);
}

// Reads model_, so it gives the right family only after Reload has copied the session's model.
KeyboardFamily LightPage::Family() const {
    return FamilyForDeviceType(model_.deviceType);
}

// ---- the model and the keyboard of the description --------------------------------------------

void LightPage::ClearKeys() {
    // Called as the view's sink when the window reads a model's description; it empties the
    // preview before new keys come in.
    if (auto* p = Preview()) p->ClearItem();
}

// The rect is kept even without a preview; the preview is laid out again only once client_ has a
// width, that is after the page's first layout.
void LightPage::SetKeyboard(const Rect& rect, const std::u16string& image, int width, int height) {
    keyboardRect_ = rect;
    auto* p = Preview();
    if (!p) return;
    p->SetKeyboardImage(image);
    p->SetWidthAndHeight(width, height);
    if (client_.Width() > 0) Layout(client_);
}

// Turns the layout's Rect into a CRect and widens the key code for the control.
void LightPage::AddKey(const KeyLayoutItem& key) {
    if (auto* p = Preview())
        p->AddKeyItem(key.name, key.desc, static_cast<unsigned long>(key.code),
                      Pelta::CRect{key.rect.left, key.rect.top, key.rect.right, key.rect.bottom}, key.icon);
}

// A maximum of 0 or less leaves that slider's current maximum unchanged.
void LightPage::SetSliderMaxima(int brightnessMax, int speedMax) {
    if (brightnessMax > 0)
        if (auto* s = Get<Pelta::MSlider>(kBrightness)) s->SetMaxProgress(brightnessMax);
    if (speedMax > 0)
        if (auto* s = Get<Pelta::MSlider>(kSpeed)) s->SetMaxProgress(speedMax);
}

// The sliders get their maxima even when the model has no layout; the keys are always cleared, so
// a model without a layout leaves the preview empty.
void LightPage::ShowModel(const ModelSettings& model, const KeyLayout& layout) {
    SetSliderMaxima(model.brightnessMax, model.speedMax);
    ClearKeys();
    if (!layout.present) return;
    // The layout rect runs from its position to position plus size: xpos 10 and width 800 give
    // left 10 and right 810.
    SetKeyboard(Rect{layout.xpos, layout.ypos, layout.xpos + layout.width, layout.ypos + layout.height},
                u"keyboard/" + layout.image, layout.width, layout.height);
    for (const KeyLayoutItem& key : layout.keys) AddKey(key);
}

void LightPage::Reload(ReloadReason reason) {
    // A language change only redraws texts and the mode names; the model, profile and music rows
    // are left as they are.
    if (reason == ReloadReason::kLanguage) {
        ApplyTexts();
        lighting_->FillLightModeList(); // the mode names are texts too
        return;
    }
    // Macro changes do not touch this page.
    if (reason == ReloadReason::kMacros) return;
    Session& s = host_.GetSession();
    model_ = s.Info().Model();
    auto* preview = Preview();
    // The keys are redrawn only for a new device, a full reload, or when the preview is still
    // empty; a profile change keeps the drawn keys.
    if (reason == ReloadReason::kDevice || reason == ReloadReason::kAll || (preview && preview->GetKeyCount() == 0))
        ShowModel(model_, s.Info().Layout());
    SetSliderMaxima(model_.brightnessMax, model_.speedMax);
    // The effect geometry is rebuilt on every reload, so ripple centres and rendered frames follow
    // the current layout.
    geometry_ = EffectGeometry::FromLayout(s.Info().Layout());
    lighting_->SetModel(model_);
    const int profile = s.GetStore().GetActiveProfile();
    // loaded_ is read before it is set, so the first reload always takes the SetProfile path, even
    // for kProfile.
    const bool otherProfile = loaded_ && reason == ReloadReason::kProfile && profile != s.Light().profile;
    loaded_ = true;
    // The profile changed since the light state was last set: ProfileChanged also sends the new
    // profile's light to the keyboard.
    if (otherProfile) {
        lighting_->ProfileChanged(profile); // the keyboard gets the new profile's light too
    } else {
        // Otherwise the model only reads the profile, adds default light rows if some are missing,
        // and refills the mode list.
        lighting_->SetProfile(profile);
        lighting_->EnsureDefaultLightRows();
        lighting_->FillLightModeList();
    }
    // Another profile or a restore starts again from the first per-key slot: the combo box shows
    // the slot the model holds.
    loading_ = true;
    // loading_ makes OnMessage drop the notice this selection may raise, so it is not taken as a
    // user's choice of slot.
    if (auto* slot = Get<Pelta::MComboBox>(kSlot)) slot->SetCurSel(lighting_->Slot());
    loading_ = false;

    // The music row is loaded with analysis allowed only while the page is shown and the current
    // mode has the music capability.
    const MusicLayerRecord row = music_->Load(model_.rgbKeyboard, shown_ && (capabilities_ & kMusicMode));
    loading_ = true;
    if (auto* c = Get<Pelta::MComboBox>(kForeground)) c->SelectData(row.foremode);
    if (auto* c = Get<Pelta::MComboBox>(kBackgroundPattern)) c->SelectData(row.backmode);
    // The gain slider works in steps of five: fore_amplitude 50 shows as 10.
    if (auto* sl = Get<Pelta::MSlider>(kGain)) sl->SetProgress(row.fore_amplitude / 5);
    if (auto* sl = Get<Pelta::MSlider>(kBackLight)) sl->SetProgress(row.backb_right);
    loading_ = false;
    // Runs after loading_ is cleared, so the streaming state follows the values just loaded.
    UpdateStreaming();
}

void LightPage::OnClosing() {
    OnShown(false);
}

// ---- LightView -----------------------------------------------------------------------------

void LightPage::SetModeList(const std::vector<std::pair<std::u16string, int>>& items, int selected) {
    // The list's item data is the mode number; a selected value of 0 means no row is selected.
    auto* list = Get<Pelta::DListBox>(kModeList);
    if (!list) return;
    list->DeleteAllItems();
    for (const auto& [text, mode] : items) list->AddString(text, mode, 0);
    if (selected != 0) list->SetCurData(selected);
    else list->SetCurSel(-1);
    // Repaints the list once after all rows are added.
    list->UpdateControl(1, 0);
}

void LightPage::ShowMode(const LightRecord& r, unsigned caps, KeyboardFamily family) {
    // loading_ is held for the whole method, so every checkbox, slider and radio change below
    // raises no model call through OnMessage.
    loading_ = true;
    // Kept for OnMessage, which uses it to decide what a preview click or swatch click means.
    capabilities_ = caps;
    auto slider = [&](unsigned id, int value) {
        if (auto* s = Get<Pelta::MSlider>(id)) s->SetProgress(value);
    };
    // Bit 0x001 shows brightness, 0x002 speed, 0x004 left/right, 0x008 up/down, 0x040 and 0x080
    // the two preset rows, 0x800 the areas.
    Show(kBrightnessLabel, caps & 0x001);
    Show(kBrightness, caps & 0x001);
    // Without brightness the slider goes to 0 instead of keeping the previous mode's value.
    slider(kBrightness, caps & 0x001 ? r.brightness : 0);
    Show(kSpeedLabel, caps & 0x002);
    Show(kSpeed, caps & 0x002);
    if (caps & 0x002) {
        slider(kSpeed, r.speed);
        SetPreviewSpeed(r.speed);
    }
    // Left/right wins over up/down when a mode has both.
    const bool leftRight = caps & 0x004, upDown = !leftRight && (caps & 0x008);
    Show(kDirectionLabel, leftRight || upDown);
    Show(kLeft, leftRight);
    Show(kRight, leftRight);
    Show(kUp, upDown);
    Show(kDown, upDown);
    if (leftRight) {
        // Family B stores left as direction 1, the other families as 0: for family B, direction 0
        // checks kRight.
        const bool left = r.direction == (family == KeyboardFamily::kB ? 1 : 0);
        if (auto* b = Get<Pelta::CRadioButton>(left ? kLeft : kRight)) b->SetCheck(1);
    } else if (upDown) {
        // Direction 2 checks up; any other value checks down.
        if (auto* b = Get<Pelta::CRadioButton>(r.direction == 2 ? kUp : kDown)) b->SetCheck(1);
    }
    const bool freeColour = caps & (0x010 | kPerKeyColours);
    // The wheel area runs through the third channel edit box; free colour is shown for bit 0x010
    // or per-key modes.
    Show(kWheelArea, kRedEdit + 2, freeColour);
    Show(kQuickFirst, kQuickLast, freeColour);
    // A colourful row without per-key colours loads a fixed colour into the controls instead of
    // its stored colour value.
    if (freeColour) LoadColourControls(r.colorful == 1 && !(caps & kPerKeyColours) ? 0x0000FF : r.color_value);
    const bool swatch = caps & (0x020 | kPerKeyColours);
    Show(kSwatch, swatch);
    Show(kColourful, kColourfulText, caps & 0x020);
    Show(kScreenNote, (caps & kScreenMode) != 0);
    Show(kPreviewNote, !(caps & (kPerKeyColours | kMusicMode | kScreenMode)));
    // The swatch always takes the row's colour value, even while it is hidden.
    if (auto* s = Get<Pelta::CColorButton>(kSwatch)) s->SetColor(static_cast<Pelta::COLORREF>(r.color_value));
    if (caps & 0x020) {
        if (auto* c = Get<Pelta::CCheckButton>(kColourful)) c->SetCheck(r.colorful == 1 ? 1 : 0);
        SetPreviewColour(r.colorful == 1, r.color_value);
    }
    Show(kPreset1Label, kPreset1First + 7, caps & 0x040);
    // A colour index outside 0 to 7 checks no preset button.
    if ((caps & 0x040) && r.colorindex >= 0 && r.colorindex < 8)
        if (auto* b = Get<Pelta::CColorButton>(kPreset1First + static_cast<unsigned>(r.colorindex))) b->SetCheck(1);
    Show(kPreset2Label, kPreset2First + 7, caps & 0x080);
    if ((caps & 0x080) && r.colorindex >= 0 && r.colorindex < 8)
        if (auto* b = Get<Pelta::CColorButton>(kPreset2First + static_cast<unsigned>(r.colorindex))) b->SetCheck(1);

    const bool areas = caps & 0x800;
    Show(kAreaLabelFirst, kAreaLast, areas);
    if (areas) {
        // The six areas each take one nibble from speed, direction and colour index: speed 0x35
        // gives area 0 the value 5 and area 5 the value 3.
        const int nibbles[6] = {r.speed & 0x0F, r.direction & 0x0F, (r.direction >> 4) & 0x0F,
                                r.colorindex & 0x0F, (r.colorindex >> 4) & 0x0F, (r.speed >> 4) & 0x0F};
        // Each area has eight button ids: a value of 5 in area 5 checks kAreaFirst + 45; values of
        // 7 or more check nothing.
        for (unsigned area = 0; area < 6; ++area)
            if (nibbles[area] < 7)
                if (auto* b = Get<Pelta::CColorButton>(kAreaFirst + 8 * area + static_cast<unsigned>(nibbles[area])))
                    b->SetCheck(1);
    }
    ShowMusicControls(caps);
    // Music and screen modes switch the preview away from effect frames to the fixed live mode.
    if (caps & (kMusicMode | kScreenMode)) SetPreviewMode(kMusicPreviewMode);
    loading_ = false;
    // Runs after loading_ is cleared so the streaming state follows the new capabilities.
    UpdateStreaming();
}

void LightPage::ShowMusicControls(unsigned caps) {
    const bool music = caps & kMusicMode;
    const bool familyB = Family() == KeyboardFamily::kB;
    // Family B shows the range from kEffectLabel to the seventh level colour, the other families
    // the range from kForegroundLabel to kBackLight; without music neither range is shown.
    Show(kForegroundLabel, kBackLight, music && !familyB);
    Show(kEffectLabel, kLevelColourFirst + 6, music && familyB);
}

void LightPage::SetPreviewMode(int mode) {
    if (auto* p = Preview()) p->SetKeyboardCtrlMode(mode);
    // The host is told because Animating depends on the preview's mode.
    host_.AnimationChanged();
}

bool LightPage::Animating() const {
    // Only a built-in effect's frames play by the tick (a still one needs none); live modes
    // repaint as their frames come.
    const auto* p = Preview();
    // Needs the page shown, the light mode, and more than one frame.
    return shown_ && p && p->GetKeyboardCtrlMode() == Pelta::KB_MODE_LIGHT && p->GetFrameCount() > 1;
}

void LightPage::ShowEffect(const LightRecord& row, unsigned caps) {
    // Another mode's ripple started somewhere else.
    if (!effectRow_ || effectRow_->mode != row.mode) rippleOrigin_.reset();
    effectRow_ = row;
    effectCaps_ = caps;
    DrawEffect();
}

void LightPage::DrawEffect() {
    auto* p = Preview();
    if (!p || !effectRow_) return;
    EffectInput in;
    in.row = *effectRow_;
    in.caps = effectCaps_;
    in.limits = {Family(), model_.brightnessMax, model_.speedMax};
    in.geometry = &geometry_;
    in.origin = rippleOrigin_;
    // The loop is rendered at the preview's frame time; the frames carry the speed, and the view
    // plays them at a fixed rate.
    const std::vector<uint32_t> frames = RenderLoop(in, kPreviewFrameMs);
    p->SetLightModeColours(frames.data(), static_cast<int>(frames.size()));
    p->SetLightSpeed(kPreviewViewSpeed);
    // The frame count just changed, and Animating decides whether the host's tick runs.
    host_.AnimationChanged();
}

void LightPage::SetPreviewColour(bool colourful, int colour) {
    if (auto* p = Preview()) p->SetLightModeColor(colourful ? 1 : 0, static_cast<unsigned long>(colour));
}

void LightPage::SetPreviewSpeed(int) {
    // The effect's tempo is drawn into its frames; the view plays every effect at one frame rate.
    if (auto* p = Preview()) p->SetLightSpeed(kPreviewViewSpeed);
}

void LightPage::SetPaintColour(int colour) {
    if (auto* s = Get<Pelta::CColorButton>(kSwatch)) s->SetColor(static_cast<Pelta::COLORREF>(colour));
    if (auto* p = Preview()) {
        p->SetCustomColor(static_cast<unsigned long>(colour));
        // SetKeyColour does not repaint; this repaint shows the key colours set so far together.
        p->UpdateControl(1, 0); // the key colours set before this one are shown together
    }
}

void LightPage::SetKeyColour(int keyCode, int colour) {
    // No repaint here; SetPaintColour or a slot choice repaints.
    if (auto* p = Preview()) p->SetKeyColor(static_cast<unsigned long>(keyCode), static_cast<unsigned long>(colour));
}

void LightPage::SetPerKeyControls(bool shown) {
    Show(kSlot, shown);
    Show(kSlotButton, shown);
    // Frame select lets the user drag a rectangle of keys on the preview.
    if (auto* p = Preview()) p->EnableFrameSelect(shown ? 1 : 0);
    // Showing the per-key controls enables brightness; hiding them leaves its state unchanged.
    if (shown)
        if (auto* b = Get(kBrightness)) b->SetEnabled(1);
}

void LightPage::ShowWaitDialog() {
    // Reached only when the model queued by itself; the window's QueueAndWait shows the dialog.
}

// The host shows the wait dialog and returns when it closes, so this always reports true.
bool LightPage::QueueAndWait(int task) {
    host_.QueueAndWait(task);
    return true;
}

// ---- notices -------------------------------------------------------------------------------

bool LightPage::OnMessage(unsigned id, unsigned code, unsigned wParam, long lParam, long* result) {
    // Ids outside the page's range belong to other pages; false lets the window pass them on.
    // Every id inside the range is claimed, even when ignored.
    if (id < kBackground || id > kAreaLast) return false;
    *result = 0;
    // Notices raised while the page sets its own controls are taken but do nothing.
    if (loading_) return true;
    constexpr unsigned kClick = Pelta::NOTIFY_CLICK;
    if (id == kModeList) {
        if (code == kClick) OnModeChosen(static_cast<int>(wParam));
        return true;
    }
    if (id == kPreview) {
        // In per-key modes a click or a dragged rectangle paints keys; in other modes a click
        // picks the ripple's start key, with wParam as the key index.
        if (capabilities_ & kPerKeyColours) {
            if (code == kClick || code == Pelta::NOTIFY_FRAMESELECT) OnPreviewClick();
        } else if (code == kClick) {
            OnRippleClick(wParam);
        }
        return true;
    }
    if (id == kWheel) {
        // The wheel sends its colour in the low 24 bits of lParam.
        if (code == Pelta::NOTIFY_COLOR) OnPickedColour(static_cast<int>(lParam & 0xFFFFFF), true);
        return true;
    }
    if (id >= kRedEdit && id <= kRedEdit + 2) {
        if (code == Pelta::NOTIFY_TEXTCHANGE) OnColourEdit(id);
        return true;
    }
    if (id >= kRed && id <= kRed + 2) {
        // The edit box follows the thumb while it is dragged; the colour is applied on release.
        if (code == Pelta::NOTIFY_POSITION)
            if (auto* e = Get<Pelta::MEdit>(id - kRed + kRedEdit)) e->SetEditText(Decimal(static_cast<int>(wParam)));
        if (code == kClick) OnColourSlider(id);
        return true;
    }
    // Music notices go to their own handler before the click filter, which filters them itself.
    if (id >= kForegroundLabel && id < kAreaLabelFirst) return OnMusicMessage(id, code);
    if (code != kClick) return true;

    auto sliderPosition = [&](unsigned sliderId) {
        auto* s = Get<Pelta::MSlider>(sliderId);
        return s ? s->GetProgress() : 0;
    };
    if (id == kBrightness) lighting_->SetBrightness(sliderPosition(kBrightness));
    else if (id == kSpeed) lighting_->SetSpeed(sliderPosition(kSpeed));
    else if (id == kLeft || id == kRight) {
        auto* left = Get<Pelta::CRadioButton>(kLeft);
        // The model gets true when left is checked; a missing button counts as right.
        lighting_->SetDirection(left && left->GetCheck());
    } else if (id == kUp || id == kDown) {
        auto* up = Get<Pelta::CRadioButton>(kUp);
        lighting_->SetVerticalDirection(up && up->GetCheck());
    } else if (id == kSwatch && (capabilities_ & 0x020)) {
        // The swatch is the single colour: choosing it ends the colourful effect.
        if (auto* check = Get<Pelta::CCheckButton>(kColourful)) {
            loading_ = true;
            check->SetCheck(0);
            loading_ = false;
        }
        // The second argument differs from the colourful checkbox's call; AfterColourChange makes
        // the same call with true.
        lighting_->SetColourful(false, true);
    } else if (id == kSlotButton) {
        // Applies the chosen per-key slot through the session's link.
        lighting_->ApplySlot(host_.GetSession().Link());
    } else if (id >= kPreset1First && id < kPreset1First + 8) lighting_->SetPresetColour(static_cast<int>(id - kPreset1First));
    else if (id >= kPreset2First && id < kPreset2First + 8) lighting_->SetPresetColour(static_cast<int>(id - kPreset2First));
    else if (id == kSlot) OnSlotChosen();
    else if (id == kColourful) {
        auto* check = Get<Pelta::CCheckButton>(kColourful);
        const bool checked = check && check->GetCheck();
        // The controls get the default colour first; LoadColourControls holds loading_, so loading
        // them starts no model call.
        if (!checked) LoadColourControls(kDefaultFreeColour); // unchecking by hand goes back to red
        lighting_->SetColourful(checked);
        if (!checked)
            if (auto* s = Get<Pelta::CColorButton>(kSwatch)) s->SetColor(kDefaultFreeColour);
    } else if (id >= kQuickFirst && id <= kQuickLast) OnPickedColour(kQuickColours[id - kQuickFirst], false);
    else if (id >= kAreaFirst && id <= kAreaLast) {
        // Every area has eight ids; the eighth of each group does nothing. kAreaFirst + 10 sets
        // area 2 to colour 2.
        const unsigned index = (id - kAreaFirst) % 8;
        if (index < 7) lighting_->SetAreaColour(static_cast<int>((id - kAreaFirst) / 8 + 1), static_cast<int>(index));
    }
    return true;
}

void LightPage::OnModeChosen(int row) {
    auto* list = Get<Pelta::DListBox>(kModeList);
    // Row bounds come from the list, so a stale row number from the notice is dropped.
    if (!list || row < 0 || row >= list->GetItemCount()) return;
    lighting_->SelectMode(static_cast<int>(list->GetItemData(row)));
    if (capabilities_ & kMusicMode) {
        // Family B reads its level settings from the controls when its music mode is chosen.
        if (auto* c = Get<Pelta::MComboBox>(kEffect)) music_->SetEffect(static_cast<int>(c->GetCurData()));
        if (auto* s = Get<Pelta::MSlider>(kLevelGain)) music_->SetLevelGainSlider(s->GetProgress());
        if (auto* c = Get<Pelta::MComboBox>(kPeriod)) music_->SetCapturePeriod(static_cast<int>(c->GetCurData()));
    }
}

void LightPage::OnPreviewClick() {
    if (!(capabilities_ & kPerKeyColours)) return;
    auto* preview = Preview();
    if (!preview) return;
    // A dragged rectangle has painted its keys already; its marks are not part of the picture.
    preview->ResetAllItemCheck();
    std::vector<std::pair<int, int>> keys;
    // Each key's code and colour go to the model in one list, not only the keys that changed.
    for (const Pelta::KEY_INFO* k : preview->GetKeyItems())
        keys.emplace_back(static_cast<int>(k->keyValue), static_cast<int>(k->colour));
    lighting_->PaintKeys(keys);
}

void LightPage::OnSlotChosen() {
    auto* slot = Get<Pelta::MComboBox>(kSlot);
    // No selection (-1) leaves the slot as it is.
    if (!slot || slot->GetCurSel() < 0) return;
    lighting_->SelectSlot(slot->GetCurSel());
    // Repaints the keys the new slot coloured.
    if (auto* p = Preview()) p->UpdateControl(1, 0);
}

void LightPage::OnRippleClick(unsigned keyIndex) {
    // Only a ripple effect takes a start key; other effects ignore preview clicks.
    if (!effectRow_ || EffectForMode(Family(), effectRow_->mode) != Effect::kRipple) return;
    if (keyIndex >= geometry_.keys.size()) return;
    const Rect& r = geometry_.keys[keyIndex].rect;
    // The origin is the key's centre: a key from 100 to 140 across gives x 120.
    rippleOrigin_ = std::pair{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    DrawEffect(); // from its first frame: the ring starts at the key
}

// ---- the free colour -----------------------------------------------------------------------

void LightPage::LoadColourControls(int colour, bool moveWheel) {
    // moveWheel is false when the wheel picked the colour, so it is not set back onto itself.
    if (moveWheel)
        if (auto* wheel = Get<Pelta::CirclePalette>(kWheel)) wheel->SetSelectColor(static_cast<Pelta::COLORREF>(colour));
    // The previous loading_ is restored rather than cleared, so a call from inside ShowMode does
    // not end its guard early.
    const bool wasLoading = loading_;
    loading_ = true;
    for (unsigned c = 0; c < 3; ++c) {
        // The first control gets the low byte, kRed + 1 the middle byte and kRed + 2 the high
        // byte.
        const int value = Channel(colour, 8 * static_cast<int>(c));
        if (auto* s = Get<Pelta::MSlider>(kRed + c)) s->SetProgress(value);
        if (auto* e = Get<Pelta::MEdit>(kRedEdit + c)) e->SetEditText(Decimal(value));
    }
    loading_ = wasLoading;
}

int LightPage::ComposeFromEdits() const {
    // A missing edit box counts as 0; the three values are put together by the lighting model.
    int channels[3] = {0, 0, 0};
    for (unsigned c = 0; c < 3; ++c)
        if (auto* e = Get<Pelta::MEdit>(kRedEdit + c)) channels[c] = DecimalToInt(e->GetEditText());
    return Lighting::ComposeColour(channels[0], channels[1], channels[2]);
}

void LightPage::OnColourSlider(unsigned id) {
    auto* s = Get<Pelta::MSlider>(id);
    if (!s) return;
    loading_ = true;
    // The edit box is set under loading_ so its text-change notice does not reach OnColourEdit and
    // set the colour twice.
    if (auto* e = Get<Pelta::MEdit>(id - kRed + kRedEdit)) e->SetEditText(Decimal(s->GetProgress()));
    loading_ = false;
    const int colour = ComposeFromEdits();
    if (auto* wheel = Get<Pelta::CirclePalette>(kWheel)) wheel->SetSelectColor(static_cast<Pelta::COLORREF>(colour));
    lighting_->SetFreeColour(colour);
    AfterColourChange();
}

void LightPage::OnColourEdit(unsigned id) {
    auto* e = Get<Pelta::MEdit>(id);
    if (!e) return;
    const std::u16string text = e->GetEditText();
    bool changed = false;
    // ClampChannel reports whether the text had to change to become a valid channel.
    const int value = Lighting::ClampChannel(text, &changed);
    loading_ = true;
    // An emptied box is being typed into; it reads as 0 but keeps its empty text.
    if (changed && !text.empty()) e->SetEditText(Decimal(value));
    // The slider follows the clamped value under loading_, so no slider notice comes back.
    if (auto* s = Get<Pelta::MSlider>(id - kRedEdit + kRed)) s->SetProgress(value);
    loading_ = false;
    // Read back from the boxes, which now hold the clamped value, and the other two channels as
    // they are shown.
    const int colour = ComposeFromEdits();
    if (auto* wheel = Get<Pelta::CirclePalette>(kWheel)) wheel->SetSelectColor(static_cast<Pelta::COLORREF>(colour));
    lighting_->SetFreeColour(colour);
    AfterColourChange();
}

void LightPage::OnPickedColour(int colour, bool fromWheel) {
    // The model gets the colour after the controls, so the swatch and checkbox work in
    // AfterColourChange sees both up to date.
    LoadColourControls(colour, !fromWheel);
    lighting_->SetFreeColour(colour);
    AfterColourChange();
}

void LightPage::AfterColourChange() {
    // The swatch shows what the model's selected row holds after the change, not the colour that
    // was asked for.
    auto r = lighting_->Selected();
    if (r)
        if (auto* s = Get<Pelta::CColorButton>(kSwatch)) s->SetColor(static_cast<Pelta::COLORREF>(r->color_value));
    auto* check = Get<Pelta::CCheckButton>(kColourful);
    if (check && check->GetCheck()) {
        // Choosing a colour ends the colourful effect but keeps the colour.
        loading_ = true;
        check->SetCheck(0);
        loading_ = false;
        lighting_->SetColourful(false, true);
    }
}

// ---- music settings ------------------------------------------------------------------------

bool LightPage::OnMusicMessage(unsigned id, unsigned code) {
    // Only clicks change music settings; other notices of these controls are taken and dropped.
    if (code != Pelta::NOTIFY_CLICK) return true;
    auto comboData = [&](unsigned comboId) {
        auto* c = Get<Pelta::MComboBox>(comboId);
        // -1 means no entry is selected; each case below skips or clamps it.
        return c && c->GetCurSel() >= 0 ? static_cast<int>(c->GetCurData()) : -1;
    };
    auto sliderPosition = [&](unsigned sliderId) {
        auto* s = Get<Pelta::MSlider>(sliderId);
        return s ? s->GetProgress() : 0;
    };
    switch (id) {
    case kForeground:
        if (comboData(kForeground) >= 0) music_->SetForeground(comboData(kForeground));
        break;
    case kGain: music_->SetGainSlider(sliderPosition(kGain)); break;
    case kBackgroundPattern:
        if (comboData(kBackgroundPattern) >= 0) music_->SetBackground(comboData(kBackgroundPattern));
        break;
    case kBackLight: music_->SetBackgroundBrightness(sliderPosition(kBackLight)); break;
    case kEffect:
        // An effect of 0 is skipped as well as -1.
        if (comboData(kEffect) > 0) music_->SetEffect(comboData(kEffect));
        break;
    case kLevelGain: music_->SetLevelGainSlider(sliderPosition(kLevelGain)); break;
    // No period selected sends 0.
    case kPeriod: music_->SetCapturePeriod(std::max(0, comboData(kPeriod))); break;
    default:
        // Seven level colour buttons give indexes 0 to 6.
        if (id >= kLevelColourFirst && id < kLevelColourFirst + 7)
            music_->SetLevelColour(static_cast<int>(id - kLevelColourFirst));
        break;
    }
    UpdateStreaming(); // the handlers leave the analysis running; hidden, it rests again
    return true;
}

} // namespace vantrel::ui
