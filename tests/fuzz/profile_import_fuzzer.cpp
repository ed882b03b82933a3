// Imports arbitrary bytes as a profile exchange file; whatever was imported must come back the
// same when exported and imported again.
#include "app/store/profile_exchange.h"
#include "app/store/sqlite_db.h"
#include "tests/fuzz/fuzz_folder.h"

#include <cstdlib>
#include <tuple>

namespace {

using namespace vantrel;

auto Fields(const KeyFunctionRecord& k) {
    return std::tie(k.fn_layer, k.key_code, k.layout_value, k.layout_desc, k.macro_type, k.macro_value,
                    k.macro_value2, k.macro_value3, k.macro_desc);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SQLiteDB db;
    static Store store = [] {
        if (!db.OpenForModel(fuzzing::Folder(), u"Fuzz")) std::abort(); // a store that never opens tests nothing
        return Store(db);
    }();
    const auto file = fuzzing::WriteInput(fuzzing::Folder() / "in" / "p.xml", data, size);
    const ProfileImport first = ImportProfile(store, file);
    if (first.profile != 0) {
        const auto again = fuzzing::Folder() / "out" / "p.xml";
        std::filesystem::create_directories(again.parent_path());
        if (!ExportProfile(store, first.profile, u"p", again)) std::abort();
        const ProfileImport second = ImportProfile(store, again);
        if (second.profile == 0 || !second.importedMacros.empty()) std::abort(); // its macros are all known
        std::vector<KeyFunctionRecord> before, after;
        store.ListKeyFunctions(first.profile, 0, &before);
        store.ListKeyFunctions(second.profile, 0, &after);
        if (before.size() != after.size()) std::abort();
        for (size_t i = 0; i < before.size(); ++i)
            if (Fields(before[i]) != Fields(after[i])) std::abort();
        store.DeleteProfile(second.profile);
        store.DeleteProfileKeyFunctions(second.profile);
    }
    // Keep the database small: what this input added goes again.
    if (first.profile != 0) {
        store.DeleteProfileKeyFunctions(first.profile);
        store.DeleteProfile(first.profile);
    }
    for (int id : first.importedMacros) {
        store.DeleteMacroEvents(id);
        store.DeleteMacro(id);
    }
    return 0;
}
