// Reads arbitrary bytes as a simulated keyboard's state file (its key and per-key colour tables,
// macro streams and slots): what loads, saves and loads again to the same state.
#include "app/device/sim_keyboard.h"
#include "app/core/files.h"
#include "tests/fuzz/fuzz_folder.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantrel;
    const auto file = fuzzing::WriteInput(fuzzing::Folder() / "state" / "in.state", data, size);
    SimKeyboard first(KeyboardFamily::kA);
    if (!first.Load(file)) return 0;
    const auto saved = fuzzing::Folder() / "state" / "out.state";
    if (!first.Save(saved)) std::abort();
    SimKeyboard second(KeyboardFamily::kA);
    if (!second.Load(saved)) std::abort();
    const auto again = fuzzing::Folder() / "state" / "again.state";
    if (!second.Save(again)) std::abort();
    std::string a, b;
    if (!ReadFileBytes(saved, &a) || !ReadFileBytes(again, &b) || a != b) std::abort();
    return 0;
}
