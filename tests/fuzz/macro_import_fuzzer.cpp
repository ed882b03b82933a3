// Imports arbitrary bytes as a macro exchange file; the macro must come back the same when
// exported and imported again.
#include "app/macros/macro_exchange.h"
#include "app/store/sqlite_db.h"
#include "tests/fuzz/fuzz_folder.h"

#include <cstdlib>
#include <tuple>

namespace {

using namespace vantrel;

auto Fields(const MacroEventRecord& e) { return std::tie(e.type, e.record_index, e.value, e.delay_time, e.desc); }
// The name is not compared whole: an import takes its name from the file and makes it unique, so
// the second import of the same macro is "m 2".
auto Fields(const MacroRecord& m) { return std::tie(m.play_times, m.delay_type, m.delay_time); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SQLiteDB db;
    static Store store = [] {
        if (!db.OpenForModel(fuzzing::Folder(), u"Fuzz")) std::abort(); // a store that never opens tests nothing
        return Store(db);
    }();
    const int first = ImportMacro(store, fuzzing::WriteInput(fuzzing::Folder() / "in" / "m.xml", data, size));
    if (first == 0) return 0;
    const auto again = fuzzing::Folder() / "out" / "m.xml";
    std::filesystem::create_directories(again.parent_path());
    if (!ExportMacro(store, first, again)) std::abort();
    const int second = ImportMacro(store, again);
    MacroRecord a, b;
    std::vector<MacroEventRecord> before, after;
    if (second == 0 || !store.GetMacro(first, &a) || !store.GetMacro(second, &b)) std::abort();
    store.ListMacroEvents(first, &before);
    store.ListMacroEvents(second, &after);
    if (Fields(a) != Fields(b) || b.name.rfind(a.name, 0) != 0 || before.size() != after.size()) std::abort();
    for (size_t i = 0; i < before.size(); ++i)
        if (Fields(before[i]) != Fields(after[i])) std::abort();
    for (int id : {first, second}) {
        store.DeleteMacroEvents(id);
        store.DeleteMacro(id);
    }
    return 0;
}
