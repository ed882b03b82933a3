/*
 * Reads config.xml into the model list and the mode list, registers each mode's ids with the
 * device list and shows each model on the home page, then loads one model's description into fresh
 * settings and a key layout and shows them in the window. LoadConfiguration must run first:
 * LoadModel finds the model by device type in the list it fills, and reports the configuration's
 * own problem when that list is empty. The loaded model and the per-mode presence flags sit under
 * one lock because the worker and the UI thread share them; the lists, problems and layout are not
 * locked.
 */
#include "app/device/device_info.h"

#include "app/core/text_encoding.h"
#include "app/device/hid_device_list.h"
#include "app/device/xml_document.h"

namespace vantrel {
namespace {

// The keyboard views of the enabled pages, in the order they are updated.
constexpr int kViews[] = {kPageKeys, kPageLighting, kPageTab7};

} // namespace

DeviceInfo::DeviceInfo(std::filesystem::path resources, DeviceInfoView& view, HidDeviceList* link,
                       ModelLoaded onModelLoaded)
    : resources_(std::move(resources)), view_(view), link_(link), onModelLoaded_(std::move(onModelLoaded)) {}

// Every list is cleared first, so calling this again replaces the models, modes and problems
// rather than adding to them.
Status DeviceInfo::LoadConfiguration() {
    models_.clear();
    modes_.clear();
    problems_.clear();
    XmlDocument doc;
    const std::filesystem::path file = resources_ / "config.xml";
    Status status = doc.LoadFile(file);
    // A file that parses but has no config root counts as damaged, so the steps below treat both
    // cases alike.
    if (status && !doc.FindElement(u"config")) status = Status(StatusCode::kDamaged, file.string() + ": no configuration in it");
    // Kept even on success, where it is empty, so ReadModel can tell a missing model from an
    // unreadable configuration.
    configProblem_ = status.message();
    if (status) {
        doc.EnterElement();
        if (doc.FindElement(u"device.info")) {
            doc.EnterElement();
            while (doc.FindElement(u"keyboard")) {
                ModelRecord record;
                record.name = doc.GetAttribute(u"name");
                record.deviceType = DecimalToInt(doc.GetAttribute(u"device_type"));
                record.deviceInfo = doc.GetAttribute(u"device_info");
                // The model entry is copied here, before the mode loop reuses `record`, so the
                // product names written below never reach the model list.
                models_.push_back(record);
                // The home page lists a damaged model with the reason rather than hiding it.
                if (Status described = CheckDescription(DescriptionFile(record)); !described) {
                    problems_.emplace(record.deviceType, described.message());
                    view_.AddUnusableDevice(record.name, record.deviceType, described.message());
                } else {
                    view_.AddDevice(record.name, record.deviceType);
                }
                // Each mode copies the whole record, so it keeps the enclosing keyboard's device
                // type and description name next to its own mode value, ids and product name.
                doc.EnterElement();
                while (doc.FindElement(u"mode")) {
                    record.modeValue = DecimalToInt(doc.GetAttribute(u"value"));
                    record.desc = doc.GetAttribute(u"desc");
                    record.vendorId = HexToInt(doc.GetAttribute(u"vid"));
                    record.productId = HexToInt(doc.GetAttribute(u"pid"));
                    record.name = doc.GetAttribute(u"product_name");
                    record.interfacePattern = doc.GetAttribute(u"hid_interface");
                    modes_.push_back(record);
                    if (link_)
                        link_->AddSupportedInterface({record.vendorId, record.productId, record.name, record.deviceType,
                                                      record.modeValue, record.interfacePattern});
                }
                doc.LeaveElement();
            }
            doc.LeaveElement();
        }
        if (doc.FindElement(u"software")) {
            software_.version = doc.GetAttribute(u"version");
            view_.SetVersionLabel(u"Ver: " + software_.version);
            doc.EnterElement();
            if (doc.FindElement(u"website")) software_.website = doc.GetAttribute(u"url");
            if (doc.FindElement(u"store")) software_.store = doc.GetAttribute(u"url");
            if (doc.FindElement(u"upgrade")) software_.upgradeServer = doc.GetAttribute(u"url");
            if (doc.FindElement(u"copyright")) {
                software_.copyright = doc.GetAttribute(u"info");
                view_.SetCopyrightLabel(software_.copyright);
            }
        }
    }
    {
        MutexLock lock(mutex_);
        // One flag per mode, all false, sized after the mode list is final so indices into Modes()
        // stay valid; the lock is needed because scans and device notices reach these flags from
        // other threads.
        modePresent_.assign(modes_.size(), false);
    }
    // Runs even when the configuration failed: ReadModel then finds no model and returns the
    // configuration's problem, so an unusable model is published and the callback gets an empty
    // name.
    Status model = LoadModel(kFirstModelType);
    // The configuration's failure is reported in preference to the model's.
    return status ? model : status;
}

// Empty both for a usable model and for a device type that is not configured at all.
std::string DeviceInfo::ModelProblem(int deviceType) const {
    auto it = problems_.find(deviceType);
    return it == problems_.end() ? std::string() : it->second;
}

// For example a deviceInfo of k1 gives resources/layouts/k1.xml.
std::filesystem::path DeviceInfo::DescriptionFile(const ModelRecord& model) const {
    return resources_ / "layouts" / (WideToUtf8(model.deviceInfo) + ".xml");
}

// Only checks that the file loads and has a device.info element; its contents are read only when
// the model is loaded.
Status DeviceInfo::CheckDescription(const std::filesystem::path& file) {
    XmlDocument doc;
    if (Status loaded = doc.LoadFile(file); !loaded) return loaded;
    if (!doc.FindElement(u"device.info")) return {StatusCode::kDamaged, file.string() + ": no keyboard description in it"};
    return {};
}

Status DeviceInfo::LoadModel(int deviceType) {
    // Read into fresh settings and published whole: a description that does not load leaves a
    // model that cannot be used and has no keys, never the previous model's pages and key
    // positions under this model's name.
    ModelSettings model;
    KeyLayout layout;
    Status status = ReadModel(deviceType, model, layout);
    if (!status) {
        model.unusable = status.message();
        layout = KeyLayout();
    }
    // Told before the window is updated, with an empty name on failure so no model's store is
    // opened for a model that cannot be used.
    if (onModelLoaded_) onModelLoaded_(status ? model.name : std::u16string(), deviceType);

    if (status) {
        // Tabs change only on success; on failure they keep what the previous model showed.
        view_.SetTabItemVisible(1, model.pageFlags & kPageKeys);
        view_.SetTabItemVisible(2, model.pageFlags & kPageMacros);
        view_.SetTabItemVisible(3, model.pageFlags & kPageLighting);
        view_.SetTabItemVisible(7, model.pageFlags & kPageTab7);
    }
    // On failure the fresh settings never got firmware fields, since every error return in
    // ReadModel comes before they are read, so the button is hidden.
    view_.SetFirmwareButtonVisible(!model.firmwareVersion.empty() && !model.firmwareFile.empty());
    if (status) view_.SetSliderMaxima(model.brightnessMax, model.speedMax);
    // The layout is rebuilt from scratch; the views of disabled pages keep what they had.
    for (int v : kViews)
        if (!status || (model.pageFlags & v)) view_.ClearKeys(v);
    if (layout.present)
        for (int v : kViews) {
            if (!(model.pageFlags & v)) continue;
            // The rectangle runs from the layout's origin to origin plus size: xpos 10 and width
            // 300 give a right edge of 310.
            view_.SetKeyboard(v, Rect{layout.xpos, layout.ypos, layout.xpos + layout.width, layout.ypos + layout.height},
                              u"keyboard/" + layout.image, layout.width, layout.height);
            for (const KeyLayoutItem& key : layout.keys) view_.AddKey(v, key);
        }
    // The layout is not locked, while the settings are published under the lock because front ends
    // copy them out at any time.
    layout_ = std::move(layout);
    MutexLock lock(mutex_);
    model_ = std::move(model);
    return status;
}

Status DeviceInfo::ReadModel(int deviceType, ModelSettings& model, KeyLayout& layout) {
    model.deviceType = deviceType;
    const ModelRecord* record = nullptr;
    // The first model with this device type wins.
    for (const ModelRecord& m : models_)
        if (m.deviceType == deviceType) {
            record = &m;
            break;
        }
    if (!record) {
        // With no model list because config.xml failed, that failure is the more useful reason.
        if (!configProblem_.empty()) return {StatusCode::kDamaged, configProblem_};
        return {StatusCode::kNotFound, (resources_ / "config.xml").string() + ": no keyboard model " +
                                           std::to_string(deviceType) + " in it"};
    }
    model.name = record->name;

    XmlDocument doc;
    const std::filesystem::path file = DescriptionFile(*record);
    if (record->deviceInfo.empty())
        return {StatusCode::kDamaged, (resources_ / "config.xml").string() + ": the model " + WideToUtf8(record->name) +
                                          " names no description file"};
    if (Status loaded = doc.LoadFile(file); !loaded) return loaded;
    if (!doc.FindElement(u"device.info")) return {StatusCode::kDamaged, file.string() + ": no keyboard description in it"};
    doc.EnterElement();

    // With no menu element the flags stay at kAllPages; with one they start from a fixed base and
    // gain macros and lighting only for attributes equal to 1.
    if (doc.FindElement(u"menu")) {
        model.pageFlags = 0x41;
        if (doc.GetAttribute(u"macro") == u"1") model.pageFlags |= kPageMacros;
        if (doc.GetAttribute(u"light_mode") == u"1") model.pageFlags |= kPageLighting;
    }
    if (doc.FindElement(u"firmware")) {
        model.firmwareVersion = doc.GetAttribute(u"version");
        model.firmwareFile = doc.GetAttribute(u"file");
        model.firmwareServer = doc.GetAttribute(u"url");
    }
    if (doc.FindElement(u"light")) {
        model.rgbKeyboard = doc.GetAttribute(u"rgb_keyboard") == u"1";
        model.defaultMode = DecimalToInt(doc.GetAttribute(u"default_mode"));
        model.defaultBrightness = DecimalToInt(doc.GetAttribute(u"default_brightness"));
        model.defaultSpeed = DecimalToInt(doc.GetAttribute(u"default_speed"));
        model.brightnessMax = DecimalToInt(doc.GetAttribute(u"brightness_max"));
        model.speedMax = DecimalToInt(doc.GetAttribute(u"speed_max"));
        doc.EnterElement();
        while (doc.FindElement(u"info")) {
            model.lightModes.push_back({doc.GetAttribute(u"name"), DecimalToInt(doc.GetAttribute(u"mode")),
                                         static_cast<unsigned>(DecimalToInt(doc.GetAttribute(u"attribute")))});
        }
        doc.LeaveElement();
    }
    layout = ReadLayout(doc);
    return {};
}

ModelSettings DeviceInfo::Model() const {
    MutexLock lock(mutex_);
    return model_;
}

void DeviceInfo::SetPageFlags(int pageFlags) {
    MutexLock lock(mutex_);
    model_.pageFlags = pageFlags;
}

// An index past the mode list reads as not present.
bool DeviceInfo::IsModePresent(size_t mode) const {
    MutexLock lock(mutex_);
    return mode < modePresent_.size() && modePresent_[mode];
}

// An index past the mode list is ignored.
void DeviceInfo::SetModePresent(size_t mode, bool present) {
    MutexLock lock(mutex_);
    if (mode < modePresent_.size()) modePresent_[mode] = present;
}

} // namespace vantrel
