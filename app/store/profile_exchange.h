// Profile exchange files: one profile's key functions with the macros its keys use, as XML.
#pragma once

#include "app/core/status.h"
#include "app/store/store.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vantrel {

// Writes the profile; `displayName` is the name the profile list shows. A failure names the
// file and the cause.
Status ExportProfile(Store& store, int profile, std::u16string_view displayName, const std::filesystem::path& file);

struct ProfileImport {
    int profile = 0;                 // the new profile, 0 when none was made
    std::vector<int> importedMacros; // macros created for the file, in file order
    Status error; // why nothing was made: the file's fault (damaged) or the store's (full, read-only...)
};

// A profile file read and checked, not stored yet.
struct ProfileFile {
    struct Macro {
        int fileId = 0;
        MacroRecord macro;
        std::vector<MacroEventRecord> events;
    };
    std::filesystem::path file;
    std::vector<Macro> macros;
    std::vector<KeyFunctionRecord> keys;
    Status error; // why the file cannot be imported, naming it; ok when it can
};

// Reads and checks the file without touching the store: the long part of a large import, which
// therefore keeps nobody else from the store meanwhile.
[[nodiscard]] ProfileFile ReadProfileFile(const std::filesystem::path& file);

// Adds the read file's macros that the store lacks (by name and id), then a profile named after
// the file up to its first "." (made unique; "Profile N" when that is empty) with the file's key
// functions, all as one transaction. Nothing when the file was refused, a key is bound to a macro
// that neither the file nor the store holds, or the store refused any part.
[[nodiscard]] ProfileImport StoreProfileFile(Store& store, ProfileFile read);

// ReadProfileFile, then StoreProfileFile. Nothing when the file cannot be read, its root is not
// "profile", or it holds values no keyboard takes.
[[nodiscard]] ProfileImport ImportProfile(Store& store, const std::filesystem::path& file);

} // namespace vantrel
