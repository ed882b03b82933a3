#include "app/session/session.h"

#include "app/core/text_encoding.h"
#include "app/device/link_tasks.h"
#include "app/device/protocol.h"
#include "app/lighting/level_capture.h"
#include "app/lighting/live_colours.h"
#include "app/lighting/pulse_capture.h"
#include "app/lighting/screen_light.h"
#include "app/lighting/visualizer.h"
#include "app/macros/macro_payloads.h"

#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace vantrel {

// The worker's tasks: the device link's, the updates', and a report of each scan's result while
// there is no window to show it.
class SessionTasks final : public LinkTasks {
public:
    SessionTasks(Connection& connection, HidDeviceList& link, const DeviceInfo& info, Updates& updates,
                 SessionView& host, Store& store, KeyWriteRequest& keyRequest, WorkerState& state,
                 DeviceTaskQueue& queue)
        : LinkTasks(connection), link_(link), info_(info), updates_(updates), host_(host), store_(store),
          keyRequest_(keyRequest), state_(state), queue_(queue) {}
    void ApplyLight(KeyboardFamily family) override {
        Tracked(kApplyLight, [&] {
            const int profile = store_.GetActiveProfile();
            LightRecord light;
            if (store_.GetLight(profile, store_.GetActiveLightMode(profile), &light))
                SendLight(link_, family, connection_.ConnectionKind(), light, lightState_.perKeySlot, lightState_.modeSent);
        });
    }
    void WriteKeyColours(KeyboardFamily) override {
        Tracked(kWriteKeyColours, [&] { vantrel::WriteKeyColours(store_, link_, info_.Layout().lightPosition, lightState_.perKeySlot); });
    }
    // After a connection: what a keyboard that went away in the middle of a write holds is half
    // old, half new; it gets the stored state again, whole.
    void SyncDevice() override {
        LinkTasks::SyncDevice();
        if (!connection_.DeviceFound()) return;
        for (int task : std::exchange(unfinished_[info_.Model().deviceType], {})) queue_.Queue(task);
    }
    // The music analysis and the screen sampler start with the first scan; they work only while
    // the light page shows their mode.
    void StartAudioAnalysis() override {
        visualizer_.Start();
        screen_.Start(info_.Layout().colCount, info_.Layout().rowCount);
        level_.Start();
    }
    void StreamLiveFrame() override {
        const KeyLayout& layout = info_.Layout();
        // The keyboard being driven gives the grid: another model may have been shown first.
        screen_.Start(layout.colCount, layout.rowCount);
        auto keys = live_.Stream(layout, ComputeGridSampling(layout.rowCount, layout.colCount),
                                 (lightState_.capabilities & kScreenMode) != 0, &visualizer_, &screen_,
                                 connection_.ConnectionKind());
        std::lock_guard lock(previewLock_);
        if (livePreview_) livePreview_(keys);
    }
    void SetPreviews(Session::LivePreview live, Session::LevelPreview level) {
        std::lock_guard lock(previewLock_);
        livePreview_ = std::move(live);
        levelPreview_ = std::move(level);
    }
    void StopLevelCapture() { level_.Stop(); }
    void WriteKeys(KeyboardFamily family) override {
        Tracked(kWriteKeys, [&] {
            KeyWriteContext ctx{store_, link_, store_.GetActiveProfile(), info_.Layout().keyPosition, layout_};
            WriteKeysWithMacros(family, ctx, keyRequest_);
        });
    }
    // The reset is reported like the other writes, but not owed to the next connection: a
    // keyboard plugged in later is not wiped unasked.
    void FactoryReset(KeyboardFamily family) override {
        const unsigned failedBefore = link_.FailedWrites();
        LinkTasks::FactoryReset(family);
        host_.ReportWrite(kFactoryReset, link_.FailedWrites() != failedBefore ? link_.LastFailure() : WriteFailure::kNone);
    }
    // A write dropped for want of a keyboard is owed to the next one, like a write cut short.
    void Dropped(int task) override {
        if (task != kFactoryReset) unfinished_[info_.Model().deviceType].insert(task);
        host_.ReportWrite(task, WriteFailure::kNoKeyboard);
    }
    void ScanDevices() override {
        LinkTasks::ScanDevices();
        host_.ReportConnection(info_.Model().name, connection_.ConnectionKind(), connection_.DeviceFound());
    }
    void CheckSoftwareUpdate() override { updates_.CheckSoftwareUpdate(); }
    void CheckFirmwareUpdate() override {
        updates_.CheckFirmwareUpdate([this] { return ReadFirmwareVersion(link_); });
    }
    void DownloadSoftware() override { updates_.DownloadSoftware(); }
    void DownloadFirmwareTool() override { updates_.DownloadFirmwareTool(); }
    void RunFirmwareTool() override {
        updates_.RunFirmwareTool([this] { link_.CloseAllInterfaces(); }, [this] { ScanDevices(); });
    }

private:
    // Runs a write task; a write the keyboard did not take is remembered for the next connection.
    template <typename Write>
    void Tracked(int task, Write&& write) {
        const unsigned failedBefore = link_.FailedWrites();
        write();
        const bool failed = link_.FailedWrites() != failedBefore;
        if (failed) unfinished_[info_.Model().deviceType].insert(task);
        host_.ReportWrite(task, failed ? link_.LastFailure() : WriteFailure::kNone);
    }

    HidDeviceList& link_;
    const DeviceInfo& info_;
    Updates& updates_;
    SessionView& host_;
    Store& store_;
    KeyWriteRequest& keyRequest_;
    UsKeyboardLayout layout_;
    WorkerState& state_;
    DeviceTaskQueue& queue_;
    // Per model: the writes its keyboard still lacks, sent when it is the connected one again.
    std::map<int, std::set<int>> unfinished_; // worker thread only
    // Family B's level reports go out only while the light page shows a music mode.
    bool LevelsWanted() const {
        return state_.deviceFound && state_.currentPage == kLightingPage &&
               FamilyForDeviceType(state_.deviceType) == KeyboardFamily::kB &&
               (state_.lightCapabilities & kMusicMode) != 0;
    }
    void SendLevel(const FeatureReport& report) {
        link_.SendFeature8(report.data());
        std::lock_guard lock(previewLock_);
        if (levelPreview_) levelPreview_(report[7]);
    }
    std::mutex previewLock_;
    Session::LivePreview livePreview_;
    Session::LevelPreview levelPreview_;

public:
    LightState lightState_;
    PulseCapture music_{PulseCapture::Format::kFloat32Stereo};
    Visualizer visualizer_{&music_};
    std::unique_ptr<ScreenSource> screenSource_ = MakeX11ScreenSource();
    ScreenLight screen_{screenSource_.get()};
    MusicLevelSettings levels_;

private:
    LiveColours live_{link_};
    PulseCapture levelSource_{PulseCapture::Format::kS16Stereo, "Vantrel music levels"};
    LevelCapture level_{&levelSource_, levels_, [this] { return LevelsWanted(); },
                        [this](const FeatureReport& r) { SendLevel(r); }};
};

// The page reloads after a connection: the store is brought in line first, then the view shows it.
class SessionHooks final : public SyncHooks {
public:
    SessionHooks(Store& store, SyncHooks& view, DeviceTaskQueue& queue, KeyWriteRequest& keyRequest)
        : store_(store), view_(view), queue_(queue), keyRequest_(keyRequest) {}
    void ReloadMacroList() override { view_.ReloadMacroList(); }
    // A keyboard that lost what the store holds gets all of it written back, after this sync.
    void ReconcileKeyFunctions(const SlotTable& slots) override {
        if (KeyboardLacksStoredKeys(store_, store_.GetActiveProfile(), slots)) {
            keyRequest_.singleKey = false;
            queue_.Queue(kWriteKeys);
        }
        view_.ReconcileKeyFunctions(slots);
    }
    void ReloadProfileList() override { view_.ReloadProfileList(); }
    void ReloadLightingPage() override { view_.ReloadLightingPage(); }
    void LoadMusicLayers() override { view_.LoadMusicLayers(); }

private:
    Store& store_;
    SyncHooks& view_;
    DeviceTaskQueue& queue_;
    KeyWriteRequest& keyRequest_;
};

// One simulated keyboard per chosen model, plugged on the chosen connection; their slots and
// tables persist in the data folder like a real keyboard's. More can be added while the program
// runs (simulated hotplug), so the list has a lock of its own.
struct Simulation {
    struct Entry {
        int id = 0;
        int deviceType = 0;
        std::filesystem::path state;
    };
    SimulatedHid hid;
    std::mutex mutex;
    std::vector<Entry> keyboards;
    std::filesystem::path stateFolder;

    // Adds a keyboard of the model, unplugged; its id and first connection, or -1 when the
    // configuration has no such model.
    std::pair<int, int> Add(const DeviceInfo& info, int deviceType) {
        SimKeyboardSpec spec;
        spec.family = FamilyForDeviceType(deviceType);
        int firstMode = -1;
        for (const ModelRecord& mode : info.Modes()) {
            if (mode.deviceType != deviceType || mode.modeValue < 0 || mode.modeValue > 2) continue;
            spec.vendorId = static_cast<uint16_t>(mode.vendorId);
            spec.productIds[mode.modeValue] = mode.productId;
            if (firstMode < 0) firstMode = mode.modeValue;
        }
        if (firstMode < 0) return {-1, -1};
        std::lock_guard lock(mutex);
        const int id = hid.AddKeyboard(spec);
        const auto state = stateFolder / (std::to_string(deviceType) + "-" + std::to_string(id) + ".state");
        hid.With(id, [&](SimKeyboard& k) { return k.Load(state); });
        keyboards.push_back({id, deviceType, state});
        return {id, firstMode};
    }

    void Build(const DeviceInfo& info, const std::vector<SimulatedKeyboardChoice>& wanted,
               const std::filesystem::path& folder) {
        stateFolder = folder;
        std::vector<SimulatedKeyboardChoice> choices = wanted;
        if (choices.empty())
            for (const ModelRecord& m : info.Models()) choices.push_back({m.deviceType, -1});
        EnsureFolder(stateFolder);
        for (const SimulatedKeyboardChoice& choice : choices) {
            bool offered = false;
            for (const ModelRecord& mode : info.Modes())
                offered |= mode.deviceType == choice.deviceType && (choice.mode < 0 || mode.modeValue == choice.mode);
            if (!offered) {
                std::fprintf(stderr, "vantrel: There is no configured model %d with connection %d to simulate; it is left out.\n",
                             choice.deviceType, choice.mode);
                continue;
            }
            const auto [id, firstMode] = Add(info, choice.deviceType);
            if (id >= 0) hid.Plug(id, choice.mode >= 0 ? choice.mode : firstMode);
        }
    }
    int Find(int deviceType) {
        std::lock_guard lock(mutex);
        for (const Entry& k : keyboards)
            if (k.deviceType == deviceType) return k.id;
        return -1;
    }
    std::vector<std::pair<int, int>> List() {
        std::lock_guard lock(mutex);
        std::vector<std::pair<int, int>> out;
        for (const Entry& k : keyboards) out.emplace_back(k.id, k.deviceType);
        return out;
    }
    void Save() {
        std::lock_guard lock(mutex);
        for (const Entry& keyboard : keyboards)
            hid.With(keyboard.id, [&](SimKeyboard& k) { return k.Save(keyboard.state); });
    }
};

Session::Session(Folders folders, Options options, const LanguageTexts& texts, std::FILE* report,
                 std::function<void()> quit, SessionView* view)
    : folders_(std::move(folders)), options_(std::move(options)), texts_(texts), quit_(std::move(quit)),
      host_(report, &texts), view_(view ? *view : host_) {}

Session::~Session() {
    http_.Cancel(); // a download in progress must not hold the worker, and so the exit, up
    if (worker_) worker_->Stop();
    worker_.reset();
    if (tasks_) tasks_->StopLevelCapture(); // it sends through the link, which goes before the tasks
    SaveSimulation();
}

LightState& Session::Light() {
    return tasks_->lightState_;
}

Visualizer& Session::Music() {
    return tasks_->visualizer_;
}

ScreenLight& Session::Screen() {
    return tasks_->screen_;
}

MusicLevelSettings& Session::Levels() {
    return tasks_->levels_;
}

void Session::SetLivePreviews(LivePreview live, LevelPreview level) {
    tasks_->SetPreviews(std::move(live), std::move(level));
}

SimulatedHid* Session::Simulator() {
    return simulation_ ? &simulation_->hid : nullptr;
}

int Session::SimulatedKeyboard(int deviceType) {
    if (!simulation_) return -1;
    const int id = simulation_->Find(deviceType);
    return id >= 0 ? id : simulation_->Add(*info_, deviceType).first;
}

std::vector<std::pair<int, int>> Session::SimulatedKeyboards() {
    return simulation_ ? simulation_->List() : std::vector<std::pair<int, int>>();
}

bool Session::Open(std::string* error) {
    HidBackend* backend = &hidapi_;
    if (options_.simulate) {
        simulation_ = std::make_unique<Simulation>();
        backend = &simulation_->hid;
    }
    if (!options_.traceFile.empty()) {
        trace_ = std::make_unique<TracingBackend>(*backend, options_.traceFile);
        if (!trace_->IsOpen()) {
            *error = "cannot write the HID trace to " + options_.traceFile;
            return false;
        }
        backend = trace_.get();
    }
    link_ = std::make_unique<HidDeviceList>(*backend);
    info_ = std::make_unique<DeviceInfo>(folders_.resources, view_, link_.get(),
                                         [data = folders_.data](const std::u16string& name, int deviceType) {
                                             SQLiteDB& db = SQLiteDB::GetDatabase();
                                             db.Close();
                                             // A refusal is kept as OpenStatus(): every store
                                             // operation then fails with it, naming file and cause.
                                             if (!name.empty()) (void)db.OpenForModel(data, name, deviceType);
                                         });
    // A damaged configuration leaves no models and keeps its cause in ConfigurationProblem(),
    // which the window and vantrelctl show; the program still starts to say so.
    (void)info_->LoadConfiguration();
    if (simulation_) simulation_->Build(*info_, options_.simulated, folders_.data / "simulator");

    // The model of the keyboard that is plugged in, as a click in the device list would choose it.
    link_->ScanInterfaces();
    link_->SetOpened(true);
    std::vector<int> types;
    link_->SetSelectedModel(0);
    link_->CollectModelInterfaces(&types);
    link_->CloseAllInterfaces();
    const std::set<int> present(types.begin(), types.end());
    // A description that does not load marks its model unusable (named on the home page and by
    // vantrelctl); nothing is written to that keyboard.
    if (!present.empty() && !present.count(info_->Model().deviceType)) (void)info_->LoadModel(*present.begin());

    hooks_ = std::make_unique<SessionHooks>(store_, view_, queue_, keyRequest_);
    connection_ = std::make_unique<Connection>(*link_, *info_, state_, queue_, texts_, view_, *hooks_);
    launcher_ = std::make_unique<ProcessLauncher>(quit_);
    updates_ = std::make_unique<Updates>(http_, view_, *launcher_, queue_, folders_.data, folders_.program);
    updates_->SetSources({info_->Software().version, info_->Software().upgradeServer, info_->Model().firmwareServer,
                          info_->Model().firmwareFile});
    tasks_ = std::make_unique<SessionTasks>(*connection_, *link_, *info_, *updates_, view_, store_, keyRequest_,
                                            state_, queue_);
    worker_ = std::make_unique<DeviceWorker>(queue_, state_, view_, *tasks_);

    auto notice = [this](DeviceNotice kind, const std::string& path) { connection_->OnDeviceChange(kind, path); };
    if (simulation_) {
        simulation_->hid.SetNoticeHandler(notice);
    } else {
        monitor_ = std::make_unique<UdevMonitor>(notice);
        if (!monitor_->Start()) monitor_.reset();
    }
    return true;
}

void Session::Start(bool checkSoftware) {
    if (checkSoftware) queue_.Queue(kCheckSoftwareUpdate);
    queue_.Queue(kInitialScan);
    worker_->Start();
}

bool Session::WaitIdle(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!queue_.Empty()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void Session::SaveSimulation() {
    if (simulation_) simulation_->Save();
}

} // namespace vantrel
