// Macro exchange files: one macro with its settings and events, as XML.
#pragma once

#include "app/core/status.h"
#include "app/store/exchange_items.h"
#include "app/store/store.h"

#include <filesystem>

namespace vantrel {

// Writes the macro to the file; fails, naming the file and the cause, when the macro does not
// exist or the file cannot be written.
Status ExportMacro(Store& store, int macroId, const std::filesystem::path& file);

// A macro file read and checked, not yet stored.
struct MacroFile {
    std::filesystem::path file;
    MacroRecord macro;
    std::vector<MacroEventRecord> events;
    Status error; // why the file cannot be imported, naming it; ok when it can
};

// Reads and checks the file without touching the store: the long part of a large import, which
// therefore keeps nobody else from the store meanwhile.
[[nodiscard]] MacroFile ReadMacroFile(const std::filesystem::path& file);

// Stores a read file's macro as ImportMacro does; the new macro_id, or 0 (with `error`).
[[nodiscard]] int StoreMacroFile(Store& store, MacroFile read, Status* error = nullptr);

// Adds the file's macro with its events as one transaction, named after the file up to its first
// "." (made unique; "Macro N" when that is empty); the new macro_id, or 0 when the file cannot be
// read, is not a macro file, holds events no keyboard takes, or the store refused it. `error`
// then names the file and the cause, where one is known.
[[nodiscard]] int ImportMacro(Store& store, const std::filesystem::path& file, Status* error = nullptr);

} // namespace vantrel
