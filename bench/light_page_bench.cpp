// The light page with its window open (a headless window, painted for real) over a simulated
// K100: a click on a mode to its report, and the music and screen modes' frames and CPU while
// the page shows them. DISPLAY names the X server the screen mode samples; VANTREL_X_PID lets
// its CPU be counted too.
#include "app/core/language.h"
#include "app/core/settings.h"
#include "app/session/headless_host.h"
#include "app/session/session.h"
#include "app/ui/light_page.h"
#include "pelta/controls/combo_box.h"
#include "pelta/core/dialog.h"
#include "pelta/core/headless_window_system.h"
#include "pelta/core/manager.h"
#include "pelta/keyboard/dlist_box.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace vantrel::ui {
namespace {

using namespace std::chrono_literals;

// The session's view, a HeadlessHost whose window always counts as visible.
class ShownWindowHost : public HeadlessHost {
public:
    using HeadlessHost::HeadlessHost;
    bool IsWindowVisible() const override { return true; }
};

// The page's window: what the main window gives a page, without its dialogs.
class BenchHost : public Pelta::MDialog, public PageHost {
public:
    // UI work posted through ui_ becomes a kRunPending message to this window, and OnWindowMessage
    // runs it on the window's thread.
    BenchHost(Session& s, const LanguageTexts& t, SettingsStore& settings)
        : session_(s), texts_(t), settings_(settings), ui_([this] { PostMessageW(kRunPending, 0, 0); }) {}
    void SetPage(Page* p) { page_ = p; }
    void InitUI(Pelta::CRect) override { page_->Build(); }
    void UISize(Pelta::CRect client) override { page_->Layout(client); }
    // The page writes its answer to result; a page that leaves it alone answers 0.
    long OnMessage(unsigned id, unsigned code, unsigned wParam, long lParam) override {
        long result = 0;
        page_->OnMessage(id, code, wParam, lParam, &result);
        return result;
    }
    long OnWindowMessage(unsigned msg, unsigned wParam, long lParam) override {
        if (msg == kRunPending) {
            ui_.RunPending();
            return 0;
        }
        return MDialog::OnWindowMessage(msg, wParam, lParam);
    }
    Pelta::MDialog& Window() override { return *this; }
    Session& GetSession() override { return session_; }
    const LanguageTexts& Texts() const override { return texts_; }
    SettingsStore& Settings() override { return settings_; }
    // Every message box is answered yes, so no dialog stops the run.
    int ShowMessageBox(int, int, int) override { return kAnswerYes; }
    int ShowMessageText(const std::u16string&, const std::u16string&, int) override { return kAnswerYes; }
    void ShowError(const Status&) override {}
    // The wait dialog keeps the window's thread turning while the job runs.
    void QueueAndWait(int task) override { session_.Queue(task); }
    FileChooser& Files() override { return files_; }
    UiThread& Ui() override { return ui_; }
    int CurrentTab() const override { return kLightTab; }
    void Broadcast(ReloadReason, const Page*) override {}

private:
    // File dialogs are cancelled: Open and Save always give nothing.
    class NoFiles : public FileChooser {
    public:
        std::optional<std::filesystem::path> Open(const std::u16string&, const std::vector<FileFilter>&) override {
            return std::nullopt;
        }
        std::optional<std::filesystem::path> Save(const std::u16string&, const std::u16string&,
                                                  const std::vector<FileFilter>&) override {
            return std::nullopt;
        }
    } files_;
    // A private message number above WM_USER that carries the pending UI work.
    static constexpr unsigned kRunPending = Pelta::WM_USER + 900;
    Session& session_;
    const LanguageTexts& texts_;
    SettingsStore& settings_;
    UiThread ui_;
    Page* page_ = nullptr;
};

// A scratch home, a session of one simulated K100 and the light page shown on its window.
class Rig {
public:
    // Builds everything in order: the window system, scratch folders, settings and texts, and the
    // session. Then the page goes on a 1280 by 720 window, which is shown and left to settle for
    // 200 ms.
    Rig() {
        auto system = std::make_unique<Pelta::HeadlessWindowSystem>();
        headless_ = system.get();
        Pelta::WindowSystem::Install(std::move(system));
        Pelta::Manager::SetResourceFolder(VANTREL_PROGRAM_DIR);
        char pattern[] = "/tmp/vantrel-light-bench-XXXXXX";
        // mkdtemp replaces the X's in pattern and makes the folder; the destructor removes home_
        // whole.
        home_ = mkdtemp(pattern);
        folders_.program = folders_.resources = VANTREL_PROGRAM_DIR;
        folders_.data = home_ / "data";
        folders_.config = home_ / "config";
        folders_.autostart = home_ / "autostart";
        folders_.runtime = home_ / "run";
        for (const auto& f : {folders_.data / "db", folders_.config, folders_.runtime}) std::filesystem::create_directories(f);
        settings_ = std::make_unique<SettingsStore>(folders_.config / "settings.ini");
        texts_ = std::make_unique<LanguageTexts>(folders_.resources / "language");
        report_ = std::tmpfile();
        view_ = std::make_unique<ShownWindowHost>(report_, texts_.get());
        Options options;
        options.simulate = true;
        options.simulated = {{100, -1}};
        session_ = std::make_unique<Session>(folders_, options, *texts_, report_, [] {}, view_.get());
        std::string error;
        ok_ = session_->Open(&error);
        // Without a session nothing else is built; host_ and page_ stay empty, which the
        // destructor checks.
        if (!ok_) return;
        session_->Start(false);
        session_->WaitIdle(20s);
        host_ = std::make_unique<BenchHost>(*session_, *texts_, *settings_);
        page_ = std::make_unique<LightPage>(*host_);
        host_->SetPage(page_.get());
        hwnd_ = host_->Create(0, u"Bench", 0, 0, Pelta::CRect::FromSize(0, 0, 1280, 720));
        host_->ShowWindow(Pelta::SW_SHOW);
        page_->Layout(Pelta::CRect{0, 0, 1280, 720}); // as the window places its pages once built
        page_->Reload(ReloadReason::kAll);
        // The session's state names the light tab as current before the page is told it is shown.
        session_->State().currentPage = kLightTab;
        page_->OnShown(true);
        Pump(200ms);
    }
    // Tears down in reverse order: the page is told it is hidden, then the window, page, host and
    // session go. After that the report closes, leftover messages are pumped, the window system is
    // removed and the scratch home is deleted.
    ~Rig() {
        if (page_) page_->OnShown(false);
        if (host_) host_->DestroyWindow();
        page_.reset();
        host_.reset();
        session_.reset();
        std::fclose(report_);
        Pelta::Manager::PumpMessages();
        Pelta::WindowSystem::Install(nullptr);
        std::filesystem::remove_all(home_);
    }
    bool Ok() const { return ok_; }

    // The window's thread: messages and paints for `time`. A pending paint arrives as a timer
    // message, so an idle turn sleeps as the program's blocking loop would rather than spin.
    static void Pump(std::chrono::milliseconds time) {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end)
            if (!Pelta::Manager::PumpMessages()) std::this_thread::sleep_for(1ms);
    }
    // Clicks the mode list's row of `mode`.
    void ClickMode(int mode) {
        // The row is found by its item data, which is the mode number, and clicked at its centre.
        auto* list = dynamic_cast<Pelta::DListBox*>(host_->GetControl(light_ids::kModeList));
        const Pelta::CRect r = list->GetItemRect(list->FindItemData(mode));
        headless_->Click(hwnd_, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    template <typename F>
    auto Keyboard(F&& f) {
        return session_->Simulator()->With(0, std::forward<F>(f));
    }
    LightPage& Page() { return *page_; }
    Pelta::MControl* Control(unsigned id) { return host_->GetControl(id); }
    Session& GetSession() { return *session_; }
    Pelta::PaintManager& Paints() { return host_->GetPaintManager(); }

private:
    Pelta::HeadlessWindowSystem* headless_ = nullptr;
    std::filesystem::path home_;
    Folders folders_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<LanguageTexts> texts_;
    std::FILE* report_ = nullptr;
    std::unique_ptr<ShownWindowHost> view_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<BenchHost> host_;
    std::unique_ptr<LightPage> page_;
    Pelta::HWND hwnd_ = 0;
    bool ok_ = false;
};

// CPU time of the whole process, all threads together, in seconds.
double CpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Clock ticks of user plus system time for process pid, read from /proc/<pid>/stat. Gives -1 when
// pid is null or the file cannot be opened, read or parsed.
long ProcessTicks(const char* pid) {
    if (!pid) return -1;
    std::FILE* f = std::fopen((std::string("/proc/") + pid + "/stat").c_str(), "r");
    if (!f) return -1;
    char line[1024];
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    // The command name sits in parentheses and may itself hold spaces or brackets, so fields are
    // read after the last ')'; after + 2 skips the bracket and the space.
    const char* after = read ? std::strrchr(line, ')') : nullptr;
    long utime = 0, stime = 0;
    // After the state letter, five %d and five %u fields are skipped, so the two values read are
    // utime and stime, fields 14 and 15.
    if (!after || std::sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime, &stime) != 2)
        return -1;
    return utime + stime;
}

// From the click on a mode's row to the keyboard decoding its 0x88 report.
void BM_ModeClickToReport(benchmark::State& state) {
    Rig rig;
    if (!rig.Ok()) {
        state.SkipWithError("no session");
        return;
    }
    int mode = 1;
    double worst = 0;
    for (auto _ : state) {
        // Modes 1 and 2 take turns, so every click changes the mode and must send a report.
        mode = mode == 1 ? 2 : 1;
        rig.Keyboard([](SimKeyboard& k) { k.ClearReports(); });
        const auto clicked = std::chrono::steady_clock::now();
        rig.ClickMode(mode);
        std::optional<std::chrono::steady_clock::time_point> arrived;
        // Polls for up to 2 seconds, pumping the window's messages so the click is handled, and
        // sleeps 100 microseconds between looks.
        while (!arrived && std::chrono::steady_clock::now() - clicked < 2s) {
            Pelta::Manager::PumpMessages();
            // A match is a report long enough to hold byte 3, with 0x88 in byte 1 and the clicked
            // mode in byte 3; the report's own time stamp is taken.
            arrived = rig.Keyboard([&](SimKeyboard& k) -> std::optional<std::chrono::steady_clock::time_point> {
                for (const SimReport& r : k.Reports())
                    if (r.bytes.size() > 3 && r.bytes[1] == 0x88 && r.bytes[3] == mode) return r.time;
                return std::nullopt;
            });
            if (!arrived) std::this_thread::sleep_for(100us);
        }
        if (!arrived) {
            state.SkipWithError("the mode's report did not arrive");
            return;
        }
        const double ms = std::chrono::duration<double, std::milli>(*arrived - clicked).count();
        // SetIterationTime takes seconds: 12.5 ms gives 0.0125.
        state.SetIterationTime(ms / 1000);
        // worst keeps the slowest click, in milliseconds, for the worst_ms counter.
        worst = std::max(worst, ms);
        rig.GetSession().WaitIdle(2s); // the worker's pause after a write
        Rig::Pump(20ms);
    }
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_ModeClickToReport)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// A live mode shown for three seconds with the window painting the preview.
void LiveMode(benchmark::State& state, int mode) {
    Rig rig;
    if (!rig.Ok()) {
        state.SkipWithError("no session");
        return;
    }
    // The mode is chosen by a click, then 300 ms of pumping pass before measuring starts.
    rig.ClickMode(mode);
    Rig::Pump(300ms);
    if (mode == 7) {
        // Lit frames even in silence: a white background under the spectrum, chosen in its list.
        if (auto* background = dynamic_cast<Pelta::MComboBox*>(rig.Control(light_ids::kBackgroundPattern))) {
            // The entry with data 1 is selected, and the page is then handed the list's click
            // notice directly.
            background->SelectData(1);
            long result = 0;
            rig.Page().OnMessage(light_ids::kBackgroundPattern, Pelta::NOTIFY_CLICK, 0, 0, &result);
        }
    }
    // Without VANTREL_X_PID, ProcessTicks gives -1 and the X server counter is left out.
    const char* xPid = std::getenv("VANTREL_X_PID");
    for (auto _ : state) {
        // Frame, paint and CPU counts are taken before and after 3 seconds of pumping; each
        // counter is the difference divided by the measured wall time.
        const int frames0 = rig.Keyboard([](SimKeyboard& k) { return k.A().liveFrames; });
        const int paints0 = rig.Paints().PaintCount(), over0 = rig.Paints().BackdropPaintCount();
        const long x0 = ProcessTicks(xPid);
        const double cpu0 = CpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        Rig::Pump(3s);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        const double cpu = CpuSeconds() - cpu0;
        const long x1 = ProcessTicks(xPid);
        const int frames = rig.Keyboard([](SimKeyboard& k) { return k.A().liveFrames; }) - frames0;
        state.counters["frames_per_s"] = frames / wall;
        state.counters["paints_per_s"] = (rig.Paints().PaintCount() - paints0) / wall;
        state.counters["over_backdrop_per_s"] = (rig.Paints().BackdropPaintCount() - over0) / wall;
        state.counters["cpu_pct_of_core"] = 100.0 * cpu / wall;
        if (x0 >= 0 && x1 >= 0)
            state.counters["x_server_pct_of_core"] = 100.0 * static_cast<double>(x1 - x0) / sysconf(_SC_CLK_TCK) / wall;
    }
}

void BM_MusicModeWindowOpen(benchmark::State& state) {
    LiveMode(state, 7);
}
BENCHMARK(BM_MusicModeWindowOpen)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScreenModeWindowOpen(benchmark::State& state) {
    // The screen mode samples the X server named by DISPLAY, so without it the run is skipped.
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X display");
        return;
    }
    LiveMode(state, 8);
}
// One iteration, itself 3 seconds of pumping, measured in real time.
BENCHMARK(BM_ScreenModeWindowOpen)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace vantrel::ui

BENCHMARK_MAIN();
