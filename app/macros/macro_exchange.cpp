#include "app/macros/macro_exchange.h"

#include "app/device/xml_document.h"

namespace vantrel {

bool ExportMacro(Store& store, int macroId, const std::filesystem::path& file) {
    MacroRecord macro;
    if (!store.GetMacro(macroId, &macro)) return false;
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

int ImportMacro(Store& store, const std::filesystem::path& file) {
    XmlDocument doc;
    if (!doc.LoadFile(file) || !doc.FindElement(u"macro")) return 0;
    doc.EnterElement();
    MacroRecord macro;
    macro.name = ImportedName(file);
    macro.link_count = 0;
    if (doc.FindElement(u"macroinfo")) {
        ReadMacroInfo(doc, &macro);
    } else {
        macro.play_times = macro.delay_type = macro.delay_time = 0;
    }
    const int id = store.InsertMacroRecord(macro);
    if (id == 0) return 0;
    std::vector<MacroEventRecord> events;
    if (doc.FindElement(u"macroitems") && doc.EnterElement()) events = ReadMacroItems(doc, id);
    store.InsertMacroEvents(events);
    return id;
}

} // namespace vantrel
