// The live colour stream as the program runs it, for the benchmarks of the live modes: a simulated
// family-A keyboard with a full 6 x 21 grid, the worker streaming what the music analysis or the
// screen sampler gives, through the real link.
#pragma once

#include "app/core/device_worker.h"
#include "app/lighting/light_payloads.h"
#include "app/lighting/live_colours.h"
#include "app/lighting/screen_light.h"
#include "app/lighting/visualizer.h"
#include "tests/support/link_rig.h"
#include "tests/support/worker_doubles.h"

#include <cmath>
#include <memory>
#include <vector>

namespace vantrel::bench {

// Ten milliseconds of a 440 Hz stereo tone per read, as a capture delivers it.
class ToneSource : public AudioSource {
public:
    bool ReadFloat(std::vector<float>* stereo) override {
        for (int i = 0; i < 480; ++i, ++t_) {
            const float s = 0.01f * static_cast<float>(std::sin(2 * M_PI * 440 * t_ / 48000));
            stereo->push_back(s);
            stereo->push_back(s);
        }
        return true;
    }
    bool ReadS16(std::vector<int16_t>*) override { return false; }

private:
    size_t t_ = 0;
};

// Six rows of 21 keys, every cell a key with a light position of its own.
inline KeyLayout FullGridLayout() {
    KeyLayout layout;
    layout.rowCount = 6;
    layout.colCount = 21;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 21; ++j) {
            const int code = 4 + (i * 21 + j) % 100;
            layout.grid[static_cast<size_t>(i)][static_cast<size_t>(j)] = static_cast<uint8_t>(code);
            layout.lightPosition[code] = code - 4;
        }
    return layout;
}

class LiveStreamRig {
public:
    // Music mode: the analysis reads `audio` with the costliest pattern in use (the default of
    // RGB keyboards).
    explicit LiveStreamRig(AudioSource* audio) : visualizer_(std::make_unique<Visualizer>(audio)) {
        visualizer_->SetForeground(17);
        visualizer_->SetBackground(1, 20);
        visualizer_->SetActive(true);
        actions_.stream = [this] { live_.Stream(layout_, sampling_, false, visualizer_.get(), nullptr, 0); };
        testing::ShowLiveMode(state_, kMusicMode);
    }
    // Screen colours from `screen`.
    explicit LiveStreamRig(ScreenLight* screen) {
        actions_.stream = [this, screen] { live_.Stream(layout_, sampling_, true, nullptr, screen, 0); };
        testing::ShowLiveMode(state_, kScreenMode);
    }
    ~LiveStreamRig() { Stop(); }

    void Start() {
        if (visualizer_) visualizer_->Start();
        worker_.Start();
        running_ = true;
    }
    void Stop() {
        if (!running_) return;
        running_ = false;
        worker_.Stop();
        if (visualizer_) visualizer_->Stop();
    }
    // Colour frames the keyboard took so far, and every report it took.
    int LiveFrames() { return rig_.Keyboard([](SimKeyboard& k) { return k.A().liveFrames; }); }
    uint64_t Reports() { return rig_.Keyboard([](SimKeyboard& k) { return k.ReportCount(); }); }

private:
    testing::LinkRig rig_{KeyboardFamily::kA, 0, &SteadyClock()};
    const KeyLayout layout_ = FullGridLayout();
    const GridSampling sampling_ = ComputeGridSampling(6, 21);
    std::unique_ptr<Visualizer> visualizer_;
    LiveColours live_{rig_.link_};
    testing::VisibleWindow window_;
    testing::FunctionActions actions_;
    WorkerState state_;
    DeviceTaskQueue queue_;
    DeviceWorker worker_{queue_, state_, window_, actions_};
    bool running_ = false;
};

} // namespace vantrel::bench
