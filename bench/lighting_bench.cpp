// The music and screen modes' costs: one analysis frame, the slowest pattern, one screen pass,
// and the process's CPU use while the worker streams music mode at full rate.
#include "app/core/device_worker.h"
#include "app/lighting/colour_patterns.h"
#include "app/lighting/light_payloads.h"
#include "app/lighting/live_colours.h"
#include "app/lighting/screen_light.h"
#include "app/lighting/visualizer.h"
#include "bench/live_stream_rig.h"
#include "tests/support/link_rig.h"
#include "tests/support/worker_doubles.h"

#include "app/lighting/pulse_capture.h"

#include <benchmark/benchmark.h>
#include <pulse/simple.h>

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

using namespace vantrel;
using namespace vantrel::testing;
using namespace vantrel::bench;

class FullHdScreen : public ScreenSource {
public:
    bool Capture(int* width, int* height, std::vector<uint32_t>* pixels) override {
        *width = 1920;
        *height = 1080;
        pixels->resize(1920 * 1080);
        for (size_t i = 0; i < pixels->size(); ++i) (*pixels)[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
        return true;
    }
};

void BM_Frame(benchmark::State& state) {
    ToneSource tone;
    Visualizer v(&tone);
    for (auto _ : state) v.Frame();
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);

void BM_PaintPatternHueWheel(benchmark::State& state) {
    ColourImage image;
    double hue = 0;
    for (auto _ : state) {
        PaintPattern(17, 100, hue, image);
        hue += 5;
        benchmark::DoNotOptimize(image[10][10]);
    }
}
BENCHMARK(BM_PaintPatternHueWheel)->Unit(benchmark::kMicrosecond);

// The music image's part of a stream frame: one analysis step and the colours of a 6 x 21 key grid.
void BM_MusicStepAndSample(benchmark::State& state) {
    ToneSource tone;
    Visualizer v(&tone);
    v.SetForeground(17);
    v.SetBackground(1, 20);
    const GridSampling sampling = ComputeGridSampling(6, 21);
    std::vector<std::pair<int, int>> cells;
    for (int row : sampling.rows)
        for (int column : sampling.columns) cells.emplace_back(row, column);
    for (auto _ : state) {
        v.Step();
        benchmark::DoNotOptimize(v.SampleFront(cells));
    }
}
BENCHMARK(BM_MusicStepAndSample)->Unit(benchmark::kMicrosecond);

// A window double that counts the worker's looks at it: one or two per pass.
struct CountingWindow : WorkerWindow {
    void EnableWindow(bool) override {}
    bool IsWindowVisible() const override {
        ++looks;
        return true;
    }
    void EndWaitDialog() override {}
    mutable std::atomic<long> looks{0};
};

// The worker with a keyboard but nothing queued and no live mode in view, for three seconds.
void BM_IdleWorkerCpu(benchmark::State& state) {
    for (auto _ : state) {
        WorkerState ws;
        ShowLiveMode(ws, kMusicMode);
        ws.currentPage = 0; // another page: nothing to stream
        CountingWindow window;
        FunctionActions actions;
        DeviceTaskQueue queue;
        DeviceWorker worker(queue, ws, window, actions);
        timespec cpu0, cpu1;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
        const auto wall0 = std::chrono::steady_clock::now();
        worker.Start();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        worker.Stop();
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        const double cpu = (cpu1.tv_sec - cpu0.tv_sec) + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e9;
        state.counters["cpu_pct_of_core"] = 100.0 * cpu / wall;
        state.counters["looks_per_s"] = static_cast<double>(window.looks) / wall;
    }
}
BENCHMARK(BM_IdleWorkerCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SampleScreen(benchmark::State& state) {
    FullHdScreen screen;
    ScreenLight light(&screen);
    light.Start(21, 6);
    light.SetActive(false);
    for (auto _ : state) benchmark::DoNotOptimize(light.SampleScreen());
}
BENCHMARK(BM_SampleScreen)->Unit(benchmark::kMillisecond);

// Analysis thread, worker and simulated keyboard together for three seconds.
void BM_MusicStreamingCpu(benchmark::State& state) {
    for (auto _ : state) {
        ToneSource tone;
        LiveStreamRig stream(&tone);

        timespec cpu0, cpu1;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
        const auto wall0 = std::chrono::steady_clock::now();
        stream.Start();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        stream.Stop();
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        const double cpu = (cpu1.tv_sec - cpu0.tv_sec) + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e9;
        const int frames = stream.LiveFrames();
        state.counters["cpu_pct_of_core"] = 100.0 * cpu / wall;
        state.counters["frames_per_s"] = frames / wall;
    }
}
BENCHMARK(BM_MusicStreamingCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 440 Hz tone played into the default sink (a null sink in the test rig) on a thread of its
// own, whose CPU time is kept apart from the program's.
class TonePlayer {
public:
    TonePlayer() {
        thread_ = std::thread([this] {
            pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 48000, 2};
            pa_simple* s = pa_simple_new(nullptr, "vantrel-bench", PA_STREAM_PLAYBACK, nullptr, "tone", &spec, nullptr,
                                         nullptr, nullptr);
            if (s) {
                playing_ = true;
                std::vector<float> block(2 * 480);
                size_t t = 0;
                while (!stop_) {
                    for (size_t i = 0; i < 480; ++i, ++t)
                        block[2 * i] = block[2 * i + 1] = 0.01f * static_cast<float>(std::sin(2 * M_PI * 440 * t / 48000));
                    pa_simple_write(s, block.data(), block.size() * sizeof(float), nullptr);
                }
                pa_simple_free(s);
            }
        });
    }
    ~TonePlayer() {
        stop_ = true;
        thread_.join();
    }
    bool Playing() const { return playing_; }
    // The player thread's CPU seconds so far.
    double CpuSeconds() {
        clockid_t clock;
        timespec cpu{};
        if (pthread_getcpuclockid(thread_.native_handle(), &clock) == 0) clock_gettime(clock, &cpu);
        return cpu.tv_sec + cpu.tv_nsec / 1e9;
    }

private:
    std::atomic<bool> stop_{false}, playing_{false};
    std::thread thread_;
};

// Music mode as the program runs it: the capture of a real PulseAudio server's monitor (a tone
// playing), the analysis thread, the worker and the simulated keyboard, for three seconds. The
// tone player's CPU is not counted.
void BM_MusicStreamingPulseCpu(benchmark::State& state) {
    PulseCapture capture(PulseCapture::Format::kFloat32Stereo);
    for (int i = 0; i < 100 && capture.Sink().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (capture.Sink().empty()) {
        state.SkipWithError("no PulseAudio server");
        return;
    }
    for (auto _ : state) {
        LiveStreamRig stream(&capture);
        TonePlayer tone;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (!tone.Playing()) {
            state.SkipWithError("the tone does not play");
            return;
        }

        timespec cpu0, cpu1;
        const double tone0 = tone.CpuSeconds();
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
        const auto wall0 = std::chrono::steady_clock::now();
        stream.Start();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        stream.Stop();
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
        const double toneCpu = tone.CpuSeconds() - tone0;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        const double cpu = (cpu1.tv_sec - cpu0.tv_sec) + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e9 - toneCpu;
        const int frames = stream.LiveFrames();
        state.counters["cpu_pct_of_core"] = 100.0 * cpu / wall;
        state.counters["tone_player_pct_of_core"] = 100.0 * toneCpu / wall;
        state.counters["frames_per_s"] = frames / wall;
    }
}
BENCHMARK(BM_MusicStreamingPulseCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// CPU ticks (user + system) of another process, for the X server's share; -1 when unknown.
long ProcessTicks(const char* pid) {
    if (!pid) return -1;
    std::FILE* f = std::fopen((std::string("/proc/") + pid + "/stat").c_str(), "r");
    if (!f) return -1;
    char line[1024];
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!read) return -1;
    const char* after = std::strrchr(line, ')');
    long utime = 0, stime = 0;
    if (!after || std::sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime, &stime) != 2)
        return -1;
    return utime + stime;
}

// Screen mode for three seconds: the sampler on the X server's screen (DISPLAY, best at
// 1920 x 1080) and the worker streaming its grid. VANTREL_X_PID names the X server to count its
// CPU as well.
void BM_ScreenModeCpu(benchmark::State& state) {
    std::unique_ptr<ScreenSource> x11 = MakeX11ScreenSource();
    int width = 0, height = 0;
    std::vector<uint32_t> probe;
    if (!x11->Capture(&width, &height, &probe)) {
        state.SkipWithError("no X display");
        return;
    }
    for (auto _ : state) {
        ScreenLight screen(x11.get());
        LiveStreamRig stream(&screen);

        const char* xPid = std::getenv("VANTREL_X_PID");
        const long x0 = ProcessTicks(xPid);
        timespec cpu0, cpu1;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
        const auto wall0 = std::chrono::steady_clock::now();
        screen.SetActive(true);
        screen.Start(21, 6);
        stream.Start();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        stream.Stop();
        screen.SetActive(false);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
        const long x1 = ProcessTicks(xPid);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        const double cpu = (cpu1.tv_sec - cpu0.tv_sec) + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e9;
        const int frames = stream.LiveFrames();
        state.counters["cpu_pct_of_core"] = 100.0 * cpu / wall;
        if (x0 >= 0 && x1 >= 0)
            state.counters["x_server_pct_of_core"] = 100.0 * static_cast<double>(x1 - x0) / sysconf(_SC_CLK_TCK) / wall;
        state.counters["frames_per_s"] = frames / wall;
        state.counters["screen_width"] = width;
    }
}
BENCHMARK(BM_ScreenModeCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
