// A demo left streaming: music mode on a simulated keyboard for ten minutes (VANTREL_SOAK_SECONDS
// to change it), the analysis thread, the worker and the keyboard together, as the program runs
// them. The resident memory is sampled every five seconds; its slope after the first minute (when
// every cache and history has had time to fill) is the figure: it should be zero.
#include "app/core/device_worker.h"
#include "app/lighting/light_payloads.h"
#include "app/lighting/live_colours.h"
#include "app/lighting/visualizer.h"
#include "tests/support/link_rig.h"
#include "tests/support/worker_doubles.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace vantrel;
using namespace vantrel::testing;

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

double ResidentMb() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Least-squares slope of (minutes, MB) samples.
double SlopePerMinute(const std::vector<std::pair<double, double>>& samples) {
    if (samples.size() < 2) return 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto& [x, y] : samples) {
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double n = static_cast<double>(samples.size());
    const double d = n * sxx - sx * sx;
    return d == 0 ? 0 : (n * sxy - sx * sy) / d;
}

void BM_MusicSoakRss(benchmark::State& state) {
    const char* given = std::getenv("VANTREL_SOAK_SECONDS");
    const int seconds = given ? std::max(70, std::atoi(given)) : 600;
    for (auto _ : state) {
        LinkRig rig(KeyboardFamily::kA, 0, &SteadyClock());
        KeyLayout layout;
        layout.rowCount = 6;
        layout.colCount = 21;
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 21; ++j) {
                const int code = 4 + (i * 21 + j) % 100;
                layout.grid[static_cast<size_t>(i)][static_cast<size_t>(j)] = static_cast<uint8_t>(code);
                layout.lightPosition[code] = code - 4;
            }
        const GridSampling sampling = ComputeGridSampling(6, 21);
        ToneSource tone;
        Visualizer visualizer(&tone);
        visualizer.SetForeground(17);
        visualizer.SetBackground(1, 20);
        visualizer.SetActive(true);
        LiveColours live(rig.link_);
        VisibleWindow window;
        FunctionActions actions;
        actions.stream = [&] { live.Stream(layout, sampling, false, &visualizer, nullptr, 0); };
        WorkerState ws;
        ShowLiveMode(ws, kMusicMode);
        DeviceTaskQueue queue;
        DeviceWorker worker(queue, ws, window, actions);

        const double startMb = ResidentMb();
        const auto start = std::chrono::steady_clock::now();
        visualizer.Start();
        worker.Start();
        std::vector<std::pair<double, double>> settled;
        double minutes = 0;
        while (minutes * 60 < seconds) {
            std::this_thread::sleep_for(std::chrono::seconds(5));
            minutes = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 60;
            if (minutes >= 1) settled.emplace_back(minutes, ResidentMb());
        }
        worker.Stop();
        visualizer.Stop();
        const auto counts = rig.Keyboard([](SimKeyboard& k) { return std::make_pair(k.A().liveFrames, k.ReportCount()); });
        state.counters["rss_start_mb"] = startMb;
        state.counters["rss_end_mb"] = settled.empty() ? ResidentMb() : settled.back().second;
        state.counters["rss_slope_mb_per_min"] = SlopePerMinute(settled);
        state.counters["frames_per_s"] = counts.first / (minutes * 60);
        state.counters["reports"] = static_cast<double>(counts.second);
    }
}
BENCHMARK(BM_MusicSoakRss)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
