// The light page: the built-in modes and their parameters, per-key painting, and the music and
// screen modes, whose live colours run only while the page is shown. The page shows; the
// lighting models (Lighting, MusicSettings) decide and store.
#pragma once

#include "app/device/device_info.h"
#include "app/lighting/effect_renderer.h"
#include "app/lighting/lighting.h"
#include "app/lighting/music_settings.h"
#include "app/ui/keyboard_view_sink.h"
#include "app/ui/page.h"
#include "app/ui/page_host.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace Pelta {
class KeyboardCtrl;
class MControl;
} // namespace Pelta

namespace vantrel::ui {

// Control ids of the light page.
namespace light_ids {
inline constexpr unsigned kBackground = 70, kModeList = 71, kPreview = 72, kPanel = 73;
inline constexpr unsigned kBrightnessLabel = 74, kBrightness = 75, kSpeedLabel = 76, kSpeed = 77;
inline constexpr unsigned kDirectionLabel = 78, kLeft = 79, kRight = 80, kUp = 81, kDown = 82;
inline constexpr unsigned kPreset1Label = 83, kPreset1First = 84, kPreset2Label = 92, kPreset2First = 93;
inline constexpr unsigned kSlot = 101, kSlotButton = 102, kSwatch = 103, kColourful = 104, kColourfulText = 105;
inline constexpr unsigned kWheelArea = 106, kWheel = 107, kCaptionR = 108, kRed = 111, kRedEdit = 114;
inline constexpr unsigned kQuickFirst = 117, kQuickLast = 125;
// Family A's music settings.
inline constexpr unsigned kForegroundLabel = 126, kForeground = 127, kGainLabel = 128, kGain = 129;
inline constexpr unsigned kBackgroundLabel = 130, kBackgroundPattern = 131, kBackLightLabel = 132, kBackLight = 133;
// Family B's music settings.
inline constexpr unsigned kEffectLabel = 134, kEffect = 135, kLevelGainLabel = 136, kLevelGain = 137;
inline constexpr unsigned kPeriodLabel = 138, kPeriod = 139, kLevelColourLabel = 140, kLevelColourFirst = 141;
inline constexpr unsigned kAreaLabelFirst = 148, kAreaFirst = 149, kAreaLast = 195;
// The screen mode has no settings: a line says what it does (an id outside the page's range).
inline constexpr unsigned kScreenNote = 1960;
// Under the preview: it shows the effect as drawn here, which the keyboard may draw differently.
inline constexpr unsigned kPreviewNote = 1961;
} // namespace light_ids

// The preview plays an effect's frames 40 ms apart: the view's speed 1 is four 10 ms ticks a
// frame, 25 repaints a second. The effect's own tempo is drawn into the frames.
inline constexpr int kPreviewFrameMs = 40;
inline constexpr int kPreviewViewSpeed = 1;

class LightPage final : public Page, public LightView, public KeyboardViewSink {
public:
    explicit LightPage(PageHost& host);
    ~LightPage() override;

    // Page
    void Build() override;
    void Layout(Pelta::CRect client) override;
    bool OnMessage(unsigned id, unsigned code, unsigned wParam, long lParam, long* result) override;
    void OnShown(bool shown) override;
    void Reload(ReloadReason reason) override;
    void OnClosing() override;

    // KeyboardViewSink: the device description's keyboard for view 72. The page owns the light
    // view (it places the keyboard on its own layout); the window hands it the layout's steps.
    void ClearKeys() override;
    void SetKeyboard(const Rect& rect, const std::u16string& image, int width, int height) override;
    void AddKey(const KeyLayoutItem& key) override;
    void SetSliderMaxima(int brightnessMax, int speedMax);
    // All of the above from a layout and a model at once (start-up, another model).
    void ShowModel(const ModelSettings& model, const KeyLayout& layout);

    // LightView
    void SetModeList(const std::vector<std::pair<std::u16string, int>>& items, int selected) override;
    void ShowMode(const LightRecord& record, unsigned capabilities, KeyboardFamily family) override;
    void SetPreviewMode(int mode) override;
    bool Animating() const override;
    void SetPreviewColour(bool colourful, int colour) override;
    void SetPreviewSpeed(int speed) override;
    void SetPaintColour(int colour) override;
    void SetKeyColour(int keyCode, int colour) override;
    void SetPerKeyControls(bool shown) override;
    void ShowEffect(const LightRecord& row, unsigned caps) override;
    void ShowWaitDialog() override;
    bool QueueAndWait(int task) override;

    Lighting& Model() { return *lighting_; }
    Pelta::KeyboardCtrl* Preview() const;

private:
    // Builder (light_page_build.cpp).
    void BuildModeControls();
    void BuildColourControls();
    void BuildMusicControls();
    void ApplyTexts();
    // Layout (light_page_layout.cpp).
    void PlaceKeyboard();

    // Handlers (light_page.cpp).
    void OnModeChosen(int row);
    void OnPreviewClick();
    void OnSlotChosen();
    void OnRippleClick(unsigned keyIndex);
    void DrawEffect();
    void OnColourSlider(unsigned id);
    void OnColourEdit(unsigned id);
    void OnPickedColour(int colour, bool fromWheel);
    void AfterColourChange();
    // Sliders and edit boxes show the colour; the wheel's marker moves to it unless told not to.
    void LoadColourControls(int colour, bool moveWheel = true);
    int ComposeFromEdits() const;
    void ShowMusicControls(unsigned capabilities);
    bool OnMusicMessage(unsigned id, unsigned code);

    // Streaming (light_page_live.cpp): the live colours and levels run while the page is shown.
    void UpdateStreaming();
    void ShowLiveKeys(std::vector<std::pair<int, uint32_t>> keys);
    void ShowLevel(int level);

    Pelta::MControl* Control(unsigned id) const;
    template <typename T = Pelta::MControl>
    T* Get(unsigned id) const {
        return dynamic_cast<T*>(Control(id));
    }
    void Show(unsigned id, bool shown) const;
    void Show(unsigned first, unsigned last, bool shown) const;
    KeyboardFamily Family() const;

    PageHost& host_;
    std::unique_ptr<Lighting> lighting_;
    std::unique_ptr<MusicSettings> music_;
    ModelSettings model_;
    bool built_ = false;
    bool shown_ = false;
    bool loaded_ = false; // the model and profile were read once
    bool loading_ = false; // controls are being loaded from a record: their notices are not the user's
    unsigned capabilities_ = 0;
    Rect keyboardRect_{};
    // The built-in effect on the preview: the keys' places, the row it shows, where a ripple starts.
    EffectGeometry geometry_;
    std::optional<LightRecord> effectRow_;
    unsigned effectCaps_ = 0;
    std::optional<std::pair<int, int>> rippleOrigin_;
    Pelta::CRect client_{};
    // A live pass waits for the window's thread; passes that come meanwhile replace it.
    std::mutex liveLock_;
    std::optional<std::vector<std::pair<int, uint32_t>>> pendingKeys_;
    std::atomic<int> pendingLevel_{-1};
    std::chrono::steady_clock::time_point previewShown_; // window thread: the preview's last live repaint
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

} // namespace vantrel::ui
