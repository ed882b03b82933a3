// The recorder's capture path: what the program adds between a key event arriving from the grab
// and the recorded event being stored, aimed at well under a millisecond per event.
#include "app/macros/macro_recorder.h"
#include "app/macros/x11_key_grab.h"
#include "app/ui/ui_thread.h"

#include <benchmark/benchmark.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

using namespace vantrel;
using Clock = std::chrono::steady_clock;

// The recorder alone: naming, repeat filter, delays, limit.
void BM_RecorderFeed(benchmark::State& state) {
    UsKeyboardLayout layout;
    MacroRecorder recorder(layout);
    int64_t t = 0;
    int n = 0;
    for (auto _ : state) {
        if (!recorder.Recording()) recorder.Start(0, 1, 10);
        const int vk = 'A' + (n / 2) % 26;
        benchmark::DoNotOptimize(recorder.Feed({n % 2 == 0, vk, 0x1E, false, t += 7}));
        ++n;
    }
}
BENCHMARK(BM_RecorderFeed);

// Key code to key event on the X server's keymap, as the grab's reading thread does it.
void BM_X11Translate(benchmark::State& state) {
    const char* name = std::getenv("DISPLAY");
    Display* d = nullptr;
    // A busy server may turn a connection away for a moment.
    for (int i = 0; i < 50 && !d && name && *name; ++i)
        if (!(d = XOpenDisplay(nullptr))) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!d) {
        state.SkipWithError("no X display");
        return;
    }
    unsigned keycode = 38;
    for (auto _ : state) {
        benchmark::DoNotOptimize(X11KeyGrab::Translate(d, keycode, true, 0));
        keycode = keycode == 60 ? 38 : keycode + 1;
    }
    XCloseDisplay(d);
}
BENCHMARK(BM_X11Translate);

// Event in on the grab's thread → handed to the window's thread → recorded and stored there.
// The counter is the mean time from the event's arrival to its being stored.
void BM_CaptureToStored(benchmark::State& state) {
    std::mutex m;
    std::condition_variable woken;
    bool wake = false;
    ui::UiThread ui([&] {
        std::lock_guard<std::mutex> hold(m);
        wake = true;
        woken.notify_one();
    });
    UsKeyboardLayout layout;
    MacroRecorder recorder(layout);
    std::vector<MacroEventRecord> stored;
    double totalUs = 0;
    int64_t events = 0;
    int n = 0;
    for (auto _ : state) {
        if (!recorder.Recording()) {
            recorder.Start(0, 1, 10);
            stored.clear();
        }
        const int vk = 'A' + (n / 2) % 26;
        const KeyEvent e{n % 2 == 0, vk, 0x1E, false, n * 5};
        ++n;
        std::thread grab([&] {
            const Clock::time_point in = Clock::now(); // the event arrives on the grab's thread
            ui.Post([&, e, in] {
                if (recorder.Feed(e) != MacroRecorder::Outcome::kIgnored) stored.push_back(recorder.Added().back());
                totalUs += std::chrono::duration<double, std::micro>(Clock::now() - in).count();
                ++events;
            });
        });
        {
            std::unique_lock<std::mutex> hold(m);
            woken.wait(hold, [&] { return wake; });
            wake = false;
        }
        ui.RunPending();
        grab.join();
    }
    state.counters["event_to_stored_us"] = events ? totalUs / static_cast<double>(events) : 0;
    ui.Shutdown();
}
BENCHMARK(BM_CaptureToStored);

} // namespace

BENCHMARK_MAIN();
