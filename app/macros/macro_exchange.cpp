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
    store.ListMacroEvents(macroId, &events);

    XmlDocument doc;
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
    doc.LeaveElement();
    return doc.SaveFile(file);
}

int ImportMacro(Store& store, const std::filesystem::path& file, std::string* error) {
    XmlDocument doc;
    if (Status loaded = doc.LoadFile(file); !loaded) {
        if (error) *error = loaded.message();
        return 0;
    }
    if (!doc.FindElement(u"macro")) {
        if (error) *error = file.string() + ": not a macro file";
        return 0;
    }
    doc.EnterElement();
    MacroRecord macro;
    macro.link_count = 0;
    if (doc.FindElement(u"macroinfo")) {
        ReadMacroInfo(doc, &macro);
    } else {
        macro.play_times = macro.delay_type = macro.delay_time = 0;
    }
    std::vector<MacroEventRecord> events;
    if (doc.FindElement(u"macroitems") && doc.EnterElement()) events = ReadMacroItems(doc, 0);
    std::string why;
    if (!CheckImportedMacro(&macro, &events, &why)) {
        if (error) *error = file.string() + ": " + why;
        return 0;
    }
    // The macro and its events land together: a killed or failed import leaves no empty macro.
    Store::Batch batch(store);
    std::vector<MacroRecord> stored;
    store.ListMacros(&stored);
    std::vector<std::u16string> names;
    for (const MacroRecord& m : stored) names.push_back(m.name);
    macro.name = UniqueImportName(ImportedName(file), u"Macro", names);
    const int id = store.InsertMacroRecord(macro);
    for (MacroEventRecord& e : events) e.macro_id = id;
    if (id == 0 || !store.InsertMacroEvents(events) || !batch.Commit()) {
        if (error) *error = Store::LastError().message();
        return 0;
    }
    return id;
}

} // namespace vantrel
