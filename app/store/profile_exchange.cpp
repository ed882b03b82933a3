/*
 * Exports a profile's key functions and the macros they bind as an XML file, and imports such a
 * file as a new profile. ReadProfileFile parses and checks the whole file without touching the
 * store; StoreProfileFile then writes it in one batch, mapping the file's macro ids to stored
 * ones. After a failed store call, the reason is taken from Store::LastError.
 */
#include "app/store/profile_exchange.h"

#include "app/core/text_encoding.h"
#include "app/device/xml_document.h"
#include "app/store/exchange_items.h"
#include "app/store/imported_values.h"
#include "app/store/name_rules.h"

#include <map>
#include <string>

namespace vantrel {
namespace {

// Key items whose function kind lies outside 0 to 12 refuse the file.
constexpr int kLastFunctionKind = 12;

int IntAttribute(const XmlDocument& doc, std::u16string_view name) {
    return DecimalToInt(doc.GetAttribute(name));
}

} // namespace

// Only the display name goes into profileinfo; an import does not read it back and names the
// profile after the file instead.
Status ExportProfile(Store& store, int profile, std::u16string_view displayName, const std::filesystem::path& file) {
    std::vector<KeyFunctionRecord> keys;
    // A refused read must not be written as a profile without keys.
    if (!Store::Listed(store.ListKeyFunctions(profile, 0, &keys))) return Store::LastError();

    XmlDocument doc;
    doc.SetText(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    doc.AddElement(u"profile");
    doc.EnterElement();
    doc.AddElement(u"profileinfo");
    doc.SetAttribute(u"name", displayName);
    doc.AddElement(u"keyitems");
    doc.EnterElement();
    std::vector<int> macroIds;
    for (const KeyFunctionRecord& k : keys) {
        doc.AddElement(u"item");
        doc.SetAttribute(u"fn_layer", DecimalText(k.fn_layer));
        doc.SetAttribute(u"key_code", DecimalText(k.key_code));
        doc.SetAttribute(u"layout_value", DecimalText(k.layout_value));
        doc.SetAttribute(u"layout_desc", k.layout_desc);
        doc.SetAttribute(u"macro_type", DecimalText(k.macro_type));
        doc.SetAttribute(u"macro_value", DecimalText(k.macro_value));
        doc.SetAttribute(u"macro_value2", DecimalText(k.macro_value2));
        doc.SetAttribute(u"macro_value3", DecimalText(k.macro_value3));
        doc.SetAttribute(u"macro_desc", k.macro_desc);
        if (k.macro_type == kMacroFunctionKind) macroIds.push_back(k.macro_value);
    }
    doc.LeaveElement();
    for (int id : macroIds) { // a macro used by two keys is written twice
        MacroRecord macro;
        // A false GetMacro with no store error means the macro is gone; any other failure stops
        // the export before the file is written.
        if (!store.GetMacro(id, &macro)) {
            if (!Store::LastError().ok()) return Store::LastError();
            continue; // deleted meanwhile: its keys went with it
        }
        std::vector<MacroEventRecord> events;
        if (!Store::Listed(store.ListMacroEvents(id, &events))) return Store::LastError();
        doc.AddElement(u"macroinfo");
        doc.SetAttribute(u"name", macro.name);
        doc.SetAttribute(u"macro_id", DecimalText(macro.macro_id));
        WriteMacroInfo(doc, macro);
        // Enters macroinfo, then macroitems, and leaves both, so the next macroinfo lands beside
        // this one at the profile level.
        doc.EnterElement();
        doc.AddElement(u"macroitems");
        doc.EnterElement();
        WriteMacroItems(doc, events);
        doc.LeaveElement();
        doc.LeaveElement();
    }
    doc.LeaveElement();
    return doc.SaveFile(file);
}

// Reads the whole file into a ProfileFile without touching the store; any problem becomes
// read.error, with a damaged status naming the file.
ProfileFile ReadProfileFile(const std::filesystem::path& file) {
    ProfileFile read;
    read.file = file;
    XmlDocument doc;
    if (Status loaded = doc.LoadFile(file); !loaded) {
        read.error = std::move(loaded);
        return read;
    }
    auto refuse = [&](const std::string& why) {
        read.macros.clear();
        read.keys.clear();
        read.error = Status(StatusCode::kDamaged, file.string() + ": " + why);
        return std::move(read);
    };
    if (!doc.FindElement(u"profile")) return refuse("this is not a profile file (its first element is not \"profile\")");

    doc.EnterElement();
    while (doc.FindElement(u"macroinfo")) {
        ProfileFile::Macro m;
        m.macro.name = doc.GetAttribute(u"name");
        m.fileId = IntAttribute(doc, u"macro_id");
        ReadMacroInfo(doc, &m.macro);
        m.macro.link_count = 0;
        doc.EnterElement();
        if (doc.FindElement(u"macroitems") && doc.EnterElement()) {
            // Events get macro id 0 here; StoreProfileFile sets the stored id once the macro is
            // inserted.
            m.events = ReadMacroItems(doc, 0);
            doc.LeaveElement();
        }
        doc.LeaveElement();
        std::string why;
        // Out-of-range counts and delays are clamped; a bad event kind or key code refuses the
        // whole file, naming the macro.
        if (!CheckImportedMacro(&m.macro, &m.events, &why))
            return refuse("macro '" + WideToUtf8(m.macro.name) + "', " + why);
        read.macros.push_back(std::move(m));
    }
    // Key items come from a second load, so finding keyitems does not depend on where the macro
    // pass left the first cursor.
    XmlDocument again;
    if (!again.LoadFile(file) || !again.FindElement(u"profile")) return refuse("the file changed while it was read");
    again.EnterElement();
    if (again.FindElement(u"keyitems") && again.EnterElement()) {
        while (again.FindElement(u"item")) {
            KeyFunctionRecord k;
            k.fn_layer = IntAttribute(again, u"fn_layer");
            k.key_code = IntAttribute(again, u"key_code");
            k.layout_value = IntAttribute(again, u"layout_value");
            k.layout_desc = again.GetAttribute(u"layout_desc");
            k.macro_type = IntAttribute(again, u"macro_type");
            k.macro_value = IntAttribute(again, u"macro_value");
            k.macro_value2 = IntAttribute(again, u"macro_value2");
            k.macro_value3 = IntAttribute(again, u"macro_value3");
            k.macro_desc = again.GetAttribute(u"macro_desc");
            // Only the function kind is checked here; a key's macro binding is checked against the
            // store when it is stored.
            if (k.macro_type < 0 || k.macro_type > kLastFunctionKind)
                return refuse("key item " + std::to_string(read.keys.size() + 1) + ": function kind " +
                              std::to_string(k.macro_type) + " is not 0 to " + std::to_string(kLastFunctionKind));
            read.keys.push_back(std::move(k));
        }
    }
    return read;
}

ProfileImport StoreProfileFile(Store& store, ProfileFile read) {
    ProfileImport result;
    const std::filesystem::path& file = read.file;
    // refuse blames the file with a damaged status, while failed blames the store; both drop any
    // partial result, and returning before Commit leaves the batch uncommitted.
    auto refuse = [&](const std::string& why) {
        result = ProfileImport();
        result.error = Status(StatusCode::kDamaged, file.string() + ": " + why);
        return result;
    };
    if (!read.error.ok()) {
        result.error = read.error;
        return result;
    }

    // All of it lands, or none: a killed or failed import leaves no empty macro or profile.
    Store::Batch batch(store);
    // The store's refusal as it is (full, read-only, damaged database), never as the file's fault.
    auto failed = [&] {
        result = ProfileImport();
        result.error = Store::LastError().ok() ? Status(StatusCode::kIo, "the profile store refused the import")
                                               : Store::LastError();
        return result;
    };
    std::map<int, int> newIds; // file macro_id -> stored macro_id
    std::vector<MacroRecord> stored;
    if (!Store::Listed(store.ListMacros(&stored))) return failed();
    std::vector<std::u16string> macroNames;
    for (const MacroRecord& s : stored) macroNames.push_back(s.name);
    for (ProfileFile::Macro& m : read.macros) {
        // Each file id is made once: a macro written twice for two keys maps to the same stored
        // macro.
        if (newIds.count(m.fileId)) continue; // written once per key that uses it: made once
        bool present = false;
        for (const MacroRecord& s : stored)
            if (s.name == m.macro.name && s.macro_id == m.fileId) present = true;
        // A stored macro with the same name and id is reused: file id 7 "Jump" maps to 7 when the
        // store holds 7 "Jump". It is neither inserted nor listed in importedMacros.
        if (present) {
            newIds[m.fileId] = m.fileId;
            continue;
        }
        // Macros are found by name: a copy never takes a name another macro carries.
        m.macro.name = UniqueImportName(m.macro.name, u"Macro", macroNames);
        // Each new name is added, so if "Jump" exists, two copies become "Jump 1" and "Jump 2".
        macroNames.push_back(m.macro.name);
        const int id = store.InsertMacroRecord(m.macro);
        if (id == 0) return failed();
        newIds[m.fileId] = id;
        for (MacroEventRecord& e : m.events) e.macro_id = id;
        if (!store.InsertMacroEvents(m.events)) return failed();
        result.importedMacros.push_back(id);
    }
    std::vector<ProfileRecord> profiles;
    if (!Store::Listed(store.ListProfiles(&profiles))) return failed();
    std::vector<std::u16string> names;
    for (const ProfileRecord& p : profiles) names.push_back(p.name);
    // "Gaming.xml" gives "Gaming", or "Gaming 1" when that is taken; an empty file name gives
    // "Profile 1" or the next free number.
    const int profile = store.InsertProfile(UniqueImportName(ImportedName(file), u"Profile", names), u"");
    if (profile == 0) return failed();
    result.profile = profile;
    for (size_t i = 0; i < read.keys.size(); ++i) {
        KeyFunctionRecord& k = read.keys[i];
        k.profile = profile;
        // A macro key with both values 0 binds nothing and is not checked. Otherwise, a file id is
        // rewritten to its stored id, and an id the file lacks must already exist in the store.
        if (k.macro_type == kMacroFunctionKind && (k.macro_value != 0 || k.macro_value2 != 0)) {
            auto renamed = newIds.find(k.macro_value);
            if (renamed == newIds.end()) {
                MacroRecord existing;
                if (!store.GetMacro(k.macro_value, &existing))
                    return refuse("key item " + std::to_string(i + 1) + " is bound to macro " +
                                  std::to_string(k.macro_value) + ", which neither the file nor the store holds");
            } else {
                k.macro_value = renamed->second;
            }
        }
        // The macro check above runs first, so a keyless item bound to an unknown macro still
        // refuses the file.
        if (k.key_code == 0) continue; // an item without a key stores nothing
        if (store.SaveKeyFunction(k) == kKeyFunctionFailed) return failed();
    }
    if (!batch.Commit()) return failed();
    return result;
}

ProfileImport ImportProfile(Store& store, const std::filesystem::path& file) {
    return StoreProfileFile(store, ReadProfileFile(file));
}

} // namespace vantrel
