// A demo left streaming: music mode on a simulated keyboard for ten minutes (VANTREL_SOAK_SECONDS
// to change it), the analysis thread, the worker and the keyboard together, as the program runs
// them. The resident memory is sampled every five seconds; its slope after the first minute (when
// every cache and history has had time to fill) is the figure: it should be zero.
#include "bench/live_stream_rig.h"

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
using namespace vantrel::bench;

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
        ToneSource tone;
        LiveStreamRig stream(&tone);

        const double startMb = ResidentMb();
        const auto start = std::chrono::steady_clock::now();
        stream.Start();
        std::vector<std::pair<double, double>> settled;
        double minutes = 0;
        while (minutes * 60 < seconds) {
            std::this_thread::sleep_for(std::chrono::seconds(5));
            minutes = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 60;
            if (minutes >= 1) settled.emplace_back(minutes, ResidentMb());
        }
        stream.Stop();
        state.counters["rss_start_mb"] = startMb;
        state.counters["rss_end_mb"] = settled.empty() ? ResidentMb() : settled.back().second;
        state.counters["rss_slope_mb_per_min"] = SlopePerMinute(settled);
        state.counters["frames_per_s"] = stream.LiveFrames() / (minutes * 60);
        state.counters["reports"] = static_cast<double>(stream.Reports());
    }
}
BENCHMARK(BM_MusicSoakRss)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
