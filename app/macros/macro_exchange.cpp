/*
 * Moves a single macro between the store and an XML file. ExportMacro reads the macro and its
 * events and writes a macro element holding macroinfo and macroitems. An import is split in two:
 * ReadMacroFile parses and checks the file without touching the store, and StoreMacroFile inserts
 * the result in one batch. ImportMacro simply chains the two.
 */
#include "app/macros/macro_exchange.h"

#include "app/device/xml_document.h"
#include "app/store/imported_values.h"
#include "app/store/name_rules.h"

namespace vantrel {

Status ExportMacro(Store& store, int macroId, const std::filesystem::path& file) {
    MacroRecord macro;
    if (!store.GetMacro(macroId, &macro))
        return {StatusCode::kNotFound, file.string() + ": no macro " + std::to_string(macroId) + " to write"};
    std::vector<MacroEventRecord> events;
    // A refused read must not be written as a macro without events.
    if (!Store::Listed(store.ListMacroEvents(macroId, &events))) return Store::LastError();

    XmlDocument doc;
    // Starts the document with the XML declaration, before any element is added.
    doc.SetText(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    doc.AddElement(u"macro");
    doc.EnterElement();
    doc.AddElement(u"macroinfo");
    doc.SetAttribute(u"name", macro.name);
    WriteMacroInfo(doc, macro);
    doc.AddElement(u"macroitems");
    doc.EnterElement();
    WriteMacroItems(doc, events);
    doc.LeaveElement();
    // The two LeaveElement calls match the two EnterElement calls, closing macroitems and then
    // macro before saving.
    doc.LeaveElement();
    return doc.SaveFile(file);
}

MacroFile ReadMacroFile(const std::filesystem::path& file) {
    MacroFile read;
    read.file = file;
    XmlDocument doc;
    if (Status loaded = doc.LoadFile(file); !loaded) {
        // A load failure is returned as the error, with macro and events left at their defaults.
        read.error = std::move(loaded);
        return read;
    }
    if (!doc.FindElement(u"macro")) {
        read.error = Status(StatusCode::kDamaged, file.string() + ": not a macro file");
        return read;
    }
    doc.EnterElement();
    // link_count starts at 0 before ReadMacroInfo fills the rest.
    read.macro.link_count = 0;
    if (doc.FindElement(u"macroinfo")) {
        ReadMacroInfo(doc, &read.macro);
    } else {
        // Without macroinfo, the play settings are zero and CheckImportedMacro judges them.
        read.macro.play_times = read.macro.delay_type = read.macro.delay_time = 0;
    }
    // Events are read only when macroitems exists and can be entered; otherwise the list stays
    // empty.
    if (doc.FindElement(u"macroitems") && doc.EnterElement()) read.events = ReadMacroItems(doc, 0);
    std::string why;
    // The check receives pointers, so it can change the macro and its events as well as reject
    // them.
    if (!CheckImportedMacro(&read.macro, &read.events, &why)) read.error = Status(StatusCode::kDamaged, file.string() + ": " + why);
    return read;
}

int StoreMacroFile(Store& store, MacroFile read, Status* error) {
    // A file that failed reading or checking is refused before the store is touched.
    if (!read.error.ok()) {
        if (error) *error = read.error;
        return 0;
    }
    // The macro and its events land together: a killed or failed import leaves no empty macro.
    Store::Batch batch(store);
    std::vector<MacroRecord> stored;
    if (!Store::Listed(store.ListMacros(&stored))) {
        if (error) *error = Store::LastError();
        return 0;
    }
    std::vector<std::u16string> names;
    for (const MacroRecord& m : stored) names.push_back(m.name);
    // The name comes from the file name and is made unique against every stored name, with "Macro"
    // as the fallback base.
    read.macro.name = UniqueImportName(ImportedName(read.file), u"Macro", names);
    const int id = store.InsertMacroRecord(read.macro);
    for (MacroEventRecord& e : read.events) e.macro_id = id;
    // The id test comes first, so no events are inserted when the macro row was refused.
    if (id == 0 || !store.InsertMacroEvents(read.events) || !batch.Commit()) {
        if (error) *error = Store::LastError();
        return 0;
    }
    return id;
}

int ImportMacro(Store& store, const std::filesystem::path& file, Status* error) {
    return StoreMacroFile(store, ReadMacroFile(file), error);
}

} // namespace vantrel
