// Reads arbitrary bytes as the settings file, then writes a value into it: the value reads back,
// and every other setting reads as it did before the write.
#include "app/core/settings.h"
#include "tests/fuzz/fuzz_folder.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantrel;
    const auto file = fuzzing::WriteInput(fuzzing::Folder() / "config" / "settings.ini", data, size);
    SettingsStore store(file);
    const int exitMode = store.ReadSetting(u"exit_mode");
    const int autoStart = store.ReadSetting(u"auto_start");
    store.ReadLanguageId();
    store.WriteLanguageId(1036);
    if (store.ReadLanguageId() != 1036) std::abort();
    if (store.ReadSetting(u"exit_mode") != exitMode || store.ReadSetting(u"auto_start") != autoStart) std::abort();
    return 0;
}
