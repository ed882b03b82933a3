#include "app/lighting/lighting.h"

#include "app/core/text_encoding.h"
#include "app/device/protocol.h"
#include "app/lighting/effect_renderer.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace vantrel {

Lighting::Lighting(Store& store, const LanguageTexts& texts, DeviceTaskQueue& queue, LightView& view, LightState& state)
    : store_(store), texts_(texts), queue_(queue), view_(view), state_(state) {}

void Lighting::SetModel(const ModelSettings& model) {
    model_ = model;
}

void Lighting::EnsureDefaultLightRows() {
    const int profile = state_.profile;
    if (store_.CountLights(profile) > 0) return;
    // All the rows or none: a refusal part way (named by the window) leaves no half set behind.
    Store::Batch batch(store_);
    for (const LightModeEntry& entry : model_.lightModes) {
        LightRecord r;
        r.profile = profile;
        r.name = entry.name;
        r.mode = entry.mode;
        r.config_func = static_cast<int>(entry.attribute);
        r.brightness = model_.defaultBrightness;
        r.speed = model_.defaultSpeed;
        r.direction = Family() == KeyboardFamily::kB ? 2 : 0;
        r.colorful = 1;
        r.color_value = kDefaultFreeColour;
        if (entry.mode == kAreaColourMode) r.speed = r.direction = r.colorindex = 0;
        if (store_.InsertLight(r) == 0) return;
    }
    if (!store_.ActivateLight(profile, model_.defaultMode)) return;
    if (!batch.Commit()) return;
}

void Lighting::FillLightModeList() {
    std::vector<LightRecord> rows;
    (void)store_.ListLights(state_.profile, &rows); // refused: no modes listed; the window names why
    std::vector<std::pair<std::u16string, int>> items;
    int active = 0;
    bool hasDefault = false;
    for (const LightRecord& r : rows) {
        items.emplace_back(texts_.GetLanguageText(DecimalToInt(r.name)), r.mode);
        if (r.status == 1) active = r.mode;
        hasDefault = hasDefault || r.mode == model_.defaultMode;
    }
    // Making another profile's mode active cleared this one's: it gets its default mode back
    // rather than showing none while the keyboard keeps the other profile's light.
    if (active == 0 && !rows.empty()) {
        active = hasDefault ? model_.defaultMode : rows.front().mode;
        // Refused: the window names it after the handler and shows the stored state again.
        (void)store_.ActivateLight(state_.profile, active);
    }
    state_.selectedMode = active;
    view_.SetModeList(items, active);
    RefreshLightPage();
}

std::optional<LightRecord> Lighting::Selected() const {
    LightRecord r;
    if (!store_.GetLight(state_.profile, state_.selectedMode, &r)) return std::nullopt;
    return r;
}

void Lighting::RefreshLightPage() {
    auto r = Selected();
    if (!r) return;
    const unsigned previous = state_.capabilities;
    state_.capabilities = OfferedControls(static_cast<unsigned>(r->config_func), Family(), r->mode);
    // Refused: the window names it after the handler and shows the stored state again.
    (void)store_.ActivateLight(state_.profile, r->mode);
    view_.SetPreviewMode(kPreviewLightMode);
    view_.ShowMode(*r, state_.capabilities, Family());
    if (state_.capabilities & kPerKeyColours) {
        view_.SetPreviewMode(kPreviewPerKeyMode);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        view_.SetPreviewColour(false, 0);
        view_.SetPerKeyControls(true);
        ShowSlotColours(state_.perKeySlot);
        view_.SetPaintColour(r->color_value);
        return;
    }
    if (previous & kPerKeyColours) view_.SetPerKeyControls(false);
    ShowEffectOf(*r);
}

void Lighting::ShowEffectOf(const LightRecord& r) {
    if (!(state_.capabilities & (kPerKeyColours | kMusicMode | kScreenMode))) view_.ShowEffect(r, state_.capabilities);
}

void Lighting::ShowSlotColours(int slot) {
    // Keys the slot has no colour for are dark on the keyboard: so they are on the picture.
    view_.SetPreviewColour(false, 0);
    std::vector<KeyLightRecord> rows;
    // Refused: no colours shown; the window names why.
    (void)store_.ListKeyLights(kKeyColourLightId + slot, &rows);
    for (const KeyLightRecord& k : rows) view_.SetKeyColour(k.key_code, k.key_rgb);
}

void Lighting::QueueApplyLight(bool onlyWhenIdle, bool showWait) {
    // A job still waiting reads the row when it runs, so it sends the newest value too; one that
    // already runs may have read it before this change, so another one is queued.
    if (held_ > 0) {
        heldApply_ = true;
        return;
    }
    if (onlyWhenIdle && queue_.HasWaitingTask()) return;
    if (showWait) {
        QueueWithWait(kApplyLight);
        return;
    }
    queue_.Queue(kApplyLight);
}

void Lighting::QueueWithWait(int task) {
    if (view_.QueueAndWait(task)) return;
    queue_.Queue(task);
    view_.ShowWaitDialog();
}

template <typename F>
bool Lighting::Change(F&& change) {
    auto r = Selected();
    if (!r) return false;
    change(*r);
    if (!store_.UpdateLight(state_.profile, r->mode, *r)) return false;
    ShowEffectOf(*r);
    return true;
}

void Lighting::Hold() {
    ++held_;
}

void Lighting::Release() {
    if (held_ > 0 && --held_ == 0 && std::exchange(heldApply_, false)) QueueApplyLight(false, false);
}

void Lighting::ProfileChanged(int profile) {
    state_.profile = profile;
    state_.perKeySlot = 0; // another profile starts from the first per-key slot
    EnsureDefaultLightRows();
    FillLightModeList();
    state_.modeSent = false;
    QueueApplyLight(false, false);
}

void Lighting::SelectMode(int mode) {
    state_.selectedMode = mode;
    RefreshLightPage();
    // Every mode is sent, the live ones too: the keyboard leaves the previous mode, and the
    // streams of the music and screen modes then take over.
    state_.modeSent = false;
    QueueApplyLight(false, true);
}

void Lighting::SetBrightness(int value) {
    if (Change([&](LightRecord& r) { r.brightness = value; })) QueueApplyLight(true, true);
}

void Lighting::SetSpeed(int value) {
    if (!Change([&](LightRecord& r) { r.speed = value; })) return;
    view_.SetPreviewSpeed(value);
    QueueApplyLight(true, true);
}

void Lighting::SetDirection(bool left) {
    const bool familyB = Family() == KeyboardFamily::kB;
    if (Change([&](LightRecord& r) { r.direction = familyB ? (left ? 1 : 2) : (left ? 0 : 1); }))
        QueueApplyLight(true, true);
}

void Lighting::SetVerticalDirection(bool up) {
    if (!(state_.capabilities & 0x008)) return;
    if (Change([&](LightRecord& r) { r.direction = up ? kDirectionUp : kDirectionDown; })) QueueApplyLight(true, true);
}

void Lighting::SetPresetColour(int index) {
    if (Change([&](LightRecord& r) { r.colorindex = index; })) QueueApplyLight(true, true);
}

bool Lighting::SetAreaColour(int area, int index) {
    if (!(state_.capabilities & kAreaColours) || area < 1 || area > 6) return false; // also: family A has no area field
    const int nibble = index & 0x0F;
    const bool changed = Change([&](LightRecord& r) {
        auto low = [&](int& field) { field = (field & ~0x0F) | nibble; };
        auto high = [&](int& field) { field = (field & ~0xF0) | nibble << 4; };
        switch (area) {
        case 1: low(r.speed); break;
        case 2: low(r.direction); break;
        case 3: high(r.direction); break;
        case 4: low(r.colorindex); break;
        case 5: high(r.colorindex); break;
        case 6: high(r.speed); break;
        default: break;
        }
    });
    if (changed) QueueApplyLight(false, false);
    return true;
}

int Lighting::AreaColour(const LightRecord& r, int area) {
    switch (area) {
    case 1: return r.speed & 0x0F;
    case 2: return r.direction & 0x0F;
    case 3: return r.direction >> 4 & 0x0F;
    case 4: return r.colorindex & 0x0F;
    case 5: return r.colorindex >> 4 & 0x0F;
    case 6: return r.speed >> 4 & 0x0F;
    default: return 0;
    }
}

void Lighting::SetFreeColour(int colour) {
    if (!Change([&](LightRecord& r) { r.color_value = colour; })) return;
    if (state_.capabilities & kPerKeyColours) {
        view_.SetPaintColour(colour); // the painting colour; nothing is sent
        return;
    }
    QueueApplyLight(false, false);
}

void Lighting::SetColourful(bool checked, bool keepColour) {
    if (!checked && !keepColour) SetFreeColour(kDefaultFreeColour);
    if (Change([&](LightRecord& r) { r.colorful = checked ? 1 : 0; })) QueueApplyLight(false, false);
}

bool Lighting::PaintKeys(const std::vector<std::pair<int, int>>& keyColours) {
    if (!(state_.capabilities & kPerKeyColours)) return false;
    const int lightId = kKeyColourLightId + state_.perKeySlot;
    std::vector<KeyLightRecord> rows;
    for (const auto& [code, colour] : keyColours) rows.push_back({0, state_.profile, lightId, code, colour});
    if (!store_.ReplaceKeyLights(lightId, rows)) {
        ShowSlotColours(state_.perKeySlot); // the picture goes back to what is stored
        return false;
    }
    QueueWithWait(kWriteKeyColours); // every paint sends its own frame
    return true;
}

void Lighting::SelectSlot(int slot) {
    if (slot < 0 || slot > 2) return;
    state_.perKeySlot = slot;
    if (state_.capabilities & kPerKeyColours) ShowSlotColours(slot);
}

void Lighting::ApplySlot(HidDeviceList& link) {
    auto r = Selected();
    if (!r || !(state_.capabilities & kPerKeyColours)) return;
    if (Family() == KeyboardFamily::kB) {
        // Family B takes the slot inside the light report.
        queue_.Queue(kApplyLight);
    } else {
        const FeatureReport report = SlotSelectReport(*r, state_.perKeySlot);
        link.Pause(std::chrono::milliseconds(16));
        link.SendFeature8(report.data());
    }
    QueueWithWait(kWriteKeyColours);
}

int Lighting::ClampChannel(std::u16string_view text, bool* changed) {
    const int value = DecimalToInt(text);
    const int clamped = std::clamp(value, 0, 255);
    std::string digits = std::to_string(clamped);
    *changed = std::u16string(digits.begin(), digits.end()) != text;
    return clamped;
}

} // namespace vantrel
