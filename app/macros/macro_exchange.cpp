#include "app/macros/macro_exchange.h"

#include "app/core/text_encoding.h"
#include "app/device/xml_document.h"
#include "app/macros/imported_values.h"
#include "app/store/name_rules.h"

#include <string>

namespace vantrel {
std::u16string DecimalText(int n) {
    std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

void WriteMacroItems(XmlDocument& doc, const std::vector<MacroEventRecord>& events) {
    for (const MacroEventRecord& e : events) {
        doc.AddElement(u"item");
        doc.SetAttribute(u"desc", e.desc);
        doc.SetAttribute(u"type", DecimalText(e.type));
        doc.SetAttribute(u"value", DecimalText(e.value));
        doc.SetAttribute(u"delay_time", DecimalText(e.delay_time));
    }
}

std::vector<MacroEventRecord> ReadMacroItems(XmlDocument& doc, int macroId) {
    std::vector<MacroEventRecord> events;
    while (doc.FindElement(u"item")) {
        MacroEventRecord e;
        e.macro_id = macroId;
        e.record_index = static_cast<int>(events.size());
        e.desc = doc.GetAttribute(u"desc");
        e.type = DecimalToInt(doc.GetAttribute(u"type"));
        e.value = DecimalToInt(doc.GetAttribute(u"value"));
        e.delay_time = DecimalToInt(doc.GetAttribute(u"delay_time"));
        events.push_back(std::move(e));
    }
    return events;
}

std::u16string ImportedName(const std::filesystem::path& file) {
    std::u16string name = Utf8ToWide(file.filename().string());
    return name.substr(0, name.find(u'.'));
}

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
    doc.SetAttribute(u"times", DecimalText(macro.play_times));
    doc.SetAttribute(u"type", DecimalText(macro.delay_type));
    doc.SetAttribute(u"delaytime", DecimalText(macro.delay_time));
    doc.AddElement(u"macroitems");
    doc.EnterElement();
    WriteMacroItems(doc, events);
    doc.LeaveElement();
    doc.LeaveElement();
    return doc.SaveFile(file);
}

int ImportMacro(Store& store, const std::filesystem::path& file, std::string* error) {
    XmlDocument doc;
    if (!doc.LoadFile(file) || !doc.FindElement(u"macro")) return 0;
    doc.EnterElement();
    MacroRecord macro;
    macro.link_count = 0;
    if (doc.FindElement(u"macroinfo")) {
        macro.play_times = DecimalToInt(doc.GetAttribute(u"times"));
        macro.delay_type = DecimalToInt(doc.GetAttribute(u"type"));
        macro.delay_time = DecimalToInt(doc.GetAttribute(u"delaytime"));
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
