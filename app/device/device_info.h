// The keyboard models of the configuration file and the description of the loaded model.
#pragma once

#include "app/core/status.h"
#include "app/core/thread_annotations.h"
#include "app/device/key_layout.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vantrel {

class HidDeviceList;

// One keyboard model (model list) or one of its connection modes (mode list).
struct ModelRecord {
    std::u16string name;       // model name; the mode's product name in the mode list
    int deviceType = 0;
    std::u16string deviceInfo; // base name of the description file
    int modeValue = 0;         // 0 cable, 1 and 2 wireless
    int vendorId = 0;
    int productId = 0;
    std::u16string desc;
    std::u16string interfacePattern;
};

struct LightModeEntry {
    std::u16string name;
    int mode = 0;
    unsigned attribute = 0; // capability bits
};

inline constexpr int kPageKeys = 0x01;
inline constexpr int kPageMacros = 0x02;
inline constexpr int kPageLighting = 0x04;
inline constexpr int kPageTab7 = 0x40;
inline constexpr int kAllPages = 0x7F;

// The language text shown with a model that cannot be used.
inline constexpr int kTextModelUnusable = 820;

struct SoftwareSettings {
    std::u16string version, website, store, upgradeServer, copyright;
};

struct ModelSettings {
    int deviceType = 0;
    std::u16string name;
    int pageFlags = kAllPages;
    std::u16string firmwareServer, firmwareFile, firmwareVersion;
    bool rgbKeyboard = false;
    int defaultMode = 0, defaultBrightness = 0, defaultSpeed = 0;
    int brightnessMax = 0, speedMax = 0;
    std::vector<LightModeEntry> lightModes;
    // Why the model cannot be used (its file and line), empty when it can: a model whose
    // description did not load whole is never connected nor written from.
    std::string unusable;
};

// What loading shows in the main window: the device list, the tabs, the firmware button, the
// sliders and the keyboard views. Views are named by the page flag of their page (0x01, 0x04, 0x40).
class DeviceInfoView {
public:
    virtual ~DeviceInfoView() = default;
    virtual void AddDevice(const std::u16string& name, int deviceType) = 0;
    // A model listed although it cannot be used; `why` names the file and the line.
    virtual void AddUnusableDevice(const std::u16string& name, int deviceType, const std::string& /*why*/) {
        AddDevice(name, deviceType);
    }
    virtual void SetVersionLabel(const std::u16string& text) = 0;
    virtual void SetCopyrightLabel(const std::u16string& text) = 0;
    virtual void SetTabItemVisible(int item, bool visible) = 0;
    virtual void SetFirmwareButtonVisible(bool visible) = 0;
    virtual void SetSliderMaxima(int brightnessMax, int speedMax) = 0;
    virtual void ClearKeys(int view) = 0;
    virtual void SetKeyboard(int view, const Rect& rect, const std::u16string& image, int width, int height) = 0;
    virtual void AddKey(int view, const KeyLayoutItem& key) = 0;
};

class DeviceInfo {
public:
    // Told the name and device type of each model as it is chosen, once its description has
    // been read: the wiring opens that model's database. A model that cannot be used (not
    // configured, or its description damaged) is told with an empty name: no store is open then,
    // so nothing is stored for the wrong model and no empty database file is made for none.
    using ModelLoaded = std::function<void(const std::u16string& name, int deviceType)>;

    // `link` gets the supported interfaces; either it or `onModelLoaded` may be null (tests of
    // the description alone).
    DeviceInfo(std::filesystem::path resources, DeviceInfoView& view, HidDeviceList* link,
               ModelLoaded onModelLoaded = nullptr);

    // Both say what could not be read (the file, the line and the cause). A model is used whole
    // or not at all: its settings and layout are those of its own description, never left over
    // from the model loaded before.
    Status LoadConfiguration();
    Status LoadModel(int deviceType);
    // Why a configured model cannot be used (its description is damaged); empty when it can.
    std::string ModelProblem(int deviceType) const;
    // Why the configuration file did not load (then there is no model); empty when it did.
    const std::string& ConfigurationProblem() const { return configProblem_; }

    // The configuration and the layout are read before the worker starts and do not change after.
    const std::vector<ModelRecord>& Models() const { return models_; }
    std::vector<ModelRecord>& Modes() { return modes_; }
    const std::vector<ModelRecord>& Modes() const { return modes_; }
    const SoftwareSettings& Software() const { return software_; }
    const KeyLayout& Layout() const { return layout_; }

    // The loaded model: the worker changes its pages while front ends read it, so it is copied
    // out under the lock.
    ModelSettings Model() const EXCLUDES(mutex_);
    void SetPageFlags(int pageFlags) EXCLUDES(mutex_);

    // Whether each connection mode (by its index in Modes()) is present: scans on the worker set
    // it, device notices on the UI thread clear it.
    bool IsModePresent(size_t mode) const EXCLUDES(mutex_);
    void SetModePresent(size_t mode, bool present) EXCLUDES(mutex_);

    static constexpr int kFirstModelType = 201;

private:
    // Fills `model` (the loaded one's copy) from the model's description and shows it.
    Status ReadModel(int deviceType, ModelSettings& model, KeyLayout& layout);
    std::filesystem::path DescriptionFile(const ModelRecord& model) const;
    static Status CheckDescription(const std::filesystem::path& file);
    std::filesystem::path resources_;
    DeviceInfoView& view_;
    HidDeviceList* link_;
    ModelLoaded onModelLoaded_;
    std::vector<ModelRecord> models_;
    std::vector<ModelRecord> modes_;
    std::string configProblem_;           // why config.xml did not load; empty when it did
    std::map<int, std::string> problems_; // device type -> why its description cannot be used
    SoftwareSettings software_;
    KeyLayout layout_;
    mutable Mutex mutex_;
    ModelSettings model_ GUARDED_BY(mutex_);
    std::vector<bool> modePresent_ GUARDED_BY(mutex_);
};

} // namespace vantrel
