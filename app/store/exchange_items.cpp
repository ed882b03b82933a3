/*
 * Turns macro settings and events into XML attributes and back, with every number as decimal text,
 * and derives an imported entry's name from its file name. The write and read functions work at
 * the XmlDocument cursor, so callers enter the right element first.
 */
#include "app/store/exchange_items.h"

#include "app/core/text_encoding.h"
#include "app/device/xml_document.h"

namespace vantrel {

// Digits and the minus sign are ASCII, so widening each byte gives the same UTF-16 text: -12
// becomes u"-12".
std::u16string DecimalText(int n) {
    std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

// "Gaming.v2.xml" gives "Gaming"; ".xml" gives an empty name, which UniqueImportName replaces by
// its fallback.
std::u16string ImportedName(const std::filesystem::path& file) {
    std::u16string name = Utf8ToWide(file.filename().string());
    return name.substr(0, name.find(u'.'));
}

void WriteMacroInfo(XmlDocument& doc, const MacroRecord& macro) {
    doc.SetAttribute(u"times", DecimalText(macro.play_times));
    doc.SetAttribute(u"type", DecimalText(macro.delay_type));
    doc.SetAttribute(u"delaytime", DecimalText(macro.delay_time));
}

void ReadMacroInfo(const XmlDocument& doc, MacroRecord* macro) {
    macro->play_times = DecimalToInt(doc.GetAttribute(u"times"));
    macro->delay_type = DecimalToInt(doc.GetAttribute(u"type"));
    macro->delay_time = DecimalToInt(doc.GetAttribute(u"delaytime"));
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

// Events are numbered from 0 in the order found; callers pass macroId 0 when the stored id is not
// yet known.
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

} // namespace vantrel
