// The live side of the light page: the music analysis, the screen sampler and family B's level
// reports run only while the page shows their mode, and what they send is shown on the preview.
#include "app/ui/light_page.h"

#include "app/lighting/level_capture.h"
#include "app/lighting/screen_light.h"
#include "app/lighting/visualizer.h"
#include "app/session/session.h"
#include "pelta/core/dialog.h"
#include "pelta/keyboard/keyboard_ctrl.h"

namespace vantrel::ui {

namespace {

constexpr int kLevelColours[7] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

constexpr std::chrono::milliseconds kLivePreviewPeriod{33};

int Scaled(int colour, int level) {
    int out = 0;
    for (int shift = 0; shift < 24; shift += 8) out |= (((colour >> shift) & 0xFF) * level / 255) << shift;
    return out;
}

} // namespace

void LightPage::OnShown(bool shown) {
    shown_ = shown;
    if (shown && !loaded_) Reload(ReloadReason::kAll);
    if (shown) {
        // The live modes repaint the preview every frame: the page's panels beneath it are drawn
        // once. (Set here: the window moves the page's controls into its container after Build.)
        if (auto* preview = Preview()) host_.Window().GetPaintManager().KeepBackdrop(preview);
        auto alive = alive_;
        host_.GetSession().SetLivePreviews(
            [this, alive](const std::vector<std::pair<int, uint32_t>>& keys) {
                if (*alive) ShowLiveKeys(keys);
            },
            [this, alive](int level) {
                if (*alive) ShowLevel(level);
            });
    }
    UpdateStreaming();
}

void LightPage::UpdateStreaming() {
    Session& s = host_.GetSession();
    const unsigned caps = shown_ ? capabilities_ : 0;
    // The worker streams while the window shows the light page and these bits name a live mode;
    // clearing them when the page goes stops the stream at the worker's next pass.
    s.State().lightCapabilities = caps;
    s.Music().SetActive((caps & kMusicMode) && Family() != KeyboardFamily::kB);
    s.Screen().SetActive((caps & kScreenMode) != 0);
}

void LightPage::ShowLiveKeys(std::vector<std::pair<int, uint32_t>> keys) {
    {
        std::lock_guard lock(liveLock_);
        const bool posted = pendingKeys_.has_value();
        pendingKeys_ = std::move(keys);
        if (posted) return; // the job already on its way shows the newest pass
    }
    auto alive = alive_;
    host_.Ui().Post([this, alive] {
        if (!*alive) return;
        std::optional<std::vector<std::pair<int, uint32_t>>> pass;
        {
            std::lock_guard lock(liveLock_);
            pass.swap(pendingKeys_);
        }
        auto* preview = Preview();
        if (!pass || !preview || !shown_ || !(capabilities_ & (kMusicMode | kScreenMode))) return;
        for (const auto& [code, colour] : *pass) preview->SetKeyColor(static_cast<unsigned long>(code), colour);
        // The keyboard takes every frame; its picture on the screen follows at up to 30 a
        // second, half the painting for a preview that looks the same. Passes come every frame
        // while a live mode streams, so colours not painted now are by the next repaint.
        const auto now = std::chrono::steady_clock::now();
        if (now - previewShown_ < kLivePreviewPeriod) return;
        previewShown_ = now;
        preview->UpdateControl(1, 0);
    });
}

void LightPage::ShowLevel(int level) {
    if (pendingLevel_.exchange(level) != -1) return;
    auto alive = alive_;
    host_.Ui().Post([this, alive] {
        if (!*alive) return;
        const int value = pendingLevel_.exchange(-1);
        auto* preview = Preview();
        if (value < 0 || !preview || !shown_ || !(capabilities_ & kMusicMode)) return;
        const int colour = host_.GetSession().Levels().colour;
        const int base = colour >= 0 && colour < 7 ? kLevelColours[colour] : kLevelColours[0];
        // The keyboard animates itself from the level; the preview glows with it.
        preview->ResetAllItemsColor(static_cast<unsigned long>(Scaled(base, value)));
    });
}

} // namespace vantrel::ui
