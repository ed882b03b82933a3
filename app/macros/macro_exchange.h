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

// Adds the file's macro with its events as one transaction, named after the file up to its first
// "." (made unique; "Macro N" when that is empty); the new macro_id, or 0 when the file cannot be
// read, is not a macro file, holds events no keyboard takes, or the store refused it. `error`
// then names the file and the cause, where one is known.
int ImportMacro(Store& store, const std::filesystem::path& file, std::string* error = nullptr);

} // namespace vantrel
