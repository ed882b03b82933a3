// The whole skin, drawn the way the build draws it: every picture at 1x and 2x, the animations,
// the keyboard pictures and the application icon. The build step is meant to stay under 5 s.
#include <benchmark/benchmark.h>

#include "skin/generate.h"
#include "tests/support/temp_dir.h"

namespace {

void BM_GenerateSkin(benchmark::State& state) {
    vantrel::testing::TempDir out;
    const std::filesystem::path source = VANTREL_SOURCE_DIR;
    vantrel::skin::GenerateRequest request{source / "skin/pictures.txt", source / "skin/icons", source / "data",
                                           out.path() / "skins/theme1", out.path() / "icons/hicolor"};
    for (auto _ : state) {
        vantrel::skin::GenerateReport report;
        std::string error;
        if (!vantrel::skin::GenerateSkin(request, &report, &error)) state.SkipWithError(error.c_str());
        state.counters["files"] = report.pictures;
        state.counters["KB"] = report.bytes / 1024.0;
    }
}
BENCHMARK(BM_GenerateSkin)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
