// Exporting profiles and macros: the time should grow in step with the document's size.
#include "app/keys/key_function.h"
#include "app/macros/macro_exchange.h"
#include "app/store/profile_exchange.h"
#include "tests/support/key_bench.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vantrel;
using namespace vantrel::testing;

// A profile whose first N keys each run their own 20-event macro.
void BM_ExportProfile(benchmark::State& state) {
    KeyRig rig(KeyboardFamily::kA);
    const int macros = static_cast<int>(state.range(0));
    for (int i = 0; i < macros; ++i) rig.Key(4 + i, kMacro, rig.Macro(20));
    const auto file = rig.dir_ / "profile.xml";
    for (auto _ : state) {
        if (!ExportProfile(rig.store_, rig.profile_, u"Bench", file)) state.SkipWithError("export failed");
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
}
BENCHMARK(BM_ExportProfile)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_ExportMacro(benchmark::State& state) {
    KeyRig rig(KeyboardFamily::kA);
    const int macro = rig.Macro(static_cast<int>(state.range(0)));
    const auto file = rig.dir_ / "macro.xml";
    for (auto _ : state) {
        if (!ExportMacro(rig.store_, macro, file)) state.SkipWithError("export failed");
    }
}
BENCHMARK(BM_ExportMacro)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
