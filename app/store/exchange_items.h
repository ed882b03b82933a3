// What the profile and macro exchange files share: a macro's settings and its "item" events,
// the decimal text of every attribute, and the name an imported file gives.
#pragma once

#include "app/store/records.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vantrel {

class XmlDocument;

// Decimal text of a number, as every attribute of the exchange files is written.
std::u16string DecimalText(int number);

// The name an imported file gives: its file name up to the first ".".
std::u16string ImportedName(const std::filesystem::path& file);

// The "macroinfo" element's settings, at the cursor's element: "times", "type" and "delaytime".
void WriteMacroInfo(XmlDocument& doc, const MacroRecord& macro);
void ReadMacroInfo(const XmlDocument& doc, MacroRecord* macro);

// The "item" elements of a macro's events, written at and read from the cursor's level.
void WriteMacroItems(XmlDocument& doc, const std::vector<MacroEventRecord>& events);
std::vector<MacroEventRecord> ReadMacroItems(XmlDocument& doc, int macroId);

} // namespace vantrel
