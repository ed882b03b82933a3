// The main window as a user meets it: process start to the first painted window, resident memory
// after start, an idle minute's half (repaints and CPU) and a page switch to the presented frame.
// Needs a display with a window manager (DISPLAY set; e.g. Xvfb with openbox); build Release.
#include "app/core/language.h"
#include "app/core/settings.h"
#include "app/session/session.h"
#include "app/ui/keyboard_dlg.h"
#include "app/ui/window_view.h"
#include "pelta/controls/tab.h"
#include "pelta/core/manager.h"
#include "pelta/core/window_system.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Declared for the constructor, which copies this process's own environment into the child's.
extern char** environ;

namespace {

using namespace vantrel;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The program in a scratch home of its own, started and ended as a user would.
class Program {
public:
    // Creates a scratch home with a run folder and spawns the program with --simulate=100. Its
    // stdout and stderr go to /dev/null, and its HOME and XDG folders point into the scratch home.
    Program() {
        char pattern[] = "/tmp/vantrel-bench-XXXXXX";
        // mkdtemp rewrites pattern in place. home_ keeps the unique name for the socket path and
        // for the cleanup in the destructor.
        home_ = mkdtemp(pattern);
        fs::create_directories(home_ / "run");
        std::vector<std::string> env = {"HOME=" + home_.string(), "XDG_CONFIG_HOME=" + (home_ / "config").string(),
                                        "XDG_DATA_HOME=" + (home_ / "data").string(),
                                        "XDG_RUNTIME_DIR=" + (home_ / "run").string()};
        for (char** e = environ; *e; ++e) {
            const std::string s = *e;
            // rfind(prefix, 0) is 0 only when s begins with prefix. This keeps every inherited
            // variable except HOME and the XDG_ ones, which the four entries above replace;
            // DISPLAY, for example, passes through.
            if (s.rfind("HOME=", 0) && s.rfind("XDG_", 0)) env.push_back(s);
        }
        std::vector<char*> envp;
        // envp points into env's strings, so env must outlive the spawn call below.
        for (auto& s : env) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string program = VANTREL_PROGRAM, simulate = "--simulate=100";
        char* argv[] = {program.data(), simulate.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // Taken just before the spawn, so WaitForWindow's times include process creation.
        started_ = Clock::now();
        // On failure pid_ is 0. That makes Running false and lets the destructor skip the shutdown
        // request and the wait.
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program() {
        if (pid_ > 0) {
            // Sends a request over the socket; any answer but an exact "ok", including no answer,
            // falls back to SIGTERM. waitpid then reaps the child before its home is removed.
            if (Request("message 1691 0 610") != "ok") kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        fs::remove_all(home_, ignored);
    }

    // One request on the program's socket; nothing when it does not answer.
    std::optional<std::string> Request(const std::string& text) const {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0) return std::nullopt;
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string path = (home_ / "run" / "Vantrel.sock").string();
        // snprintf truncates a path longer than sun_path instead of writing past it.
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        std::optional<std::string> answer;
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            const std::string line = text + "\n";
            if (write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
                std::string got;
                char buffer[4096];
                // Reads until the program closes its end, so the answer is complete only once the
                // connection ends. A zero or failed read ends the loop.
                for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<size_t>(n));
                // An answer is returned, possibly empty, whenever the request was written in full.
                // A failed connect or a short write returns nothing.
                answer = got;
            }
        }
        close(fd);
        return answer;
    }
    // Waits until the window has painted and answers; the time since the spawn.
    std::optional<double> WaitForWindow(std::chrono::seconds limit = std::chrono::seconds(30)) const {
        // Polls every millisecond until the reply starts with "window shown" or the limit, counted
        // from the spawn, runs out. Before the program opens its socket, requests simply fail and
        // the loop retries.
        while (Clock::now() - started_ < limit) {
            if (auto state = Request("window-state"); state && state->rfind("window shown", 0) == 0)
                return std::chrono::duration<double>(Clock::now() - started_).count();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return std::nullopt;
    }
    // Finds the line whose first word is name in the window-state reply and returns the number
    // after it. Returns -1 when there is no reply, no such line or no number.
    long StateValue(const std::string& name) const {
        std::istringstream in(Request("window-state").value_or(""));
        std::string key;
        long value = -1;
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            if (words >> key && key == name && words >> value) return value;
        }
        return -1;
    }
    // utime + stime, in seconds.
    double CpuSeconds() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), {});
        // The second field, the command name, sits in parentheses and may hold spaces, so parsing
        // starts two characters after the last ')', at field 3. Counting on from there, fields 14
        // and 15 are utime and stime in clock ticks.
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string f;
        long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && fields >> f; ++i) {
            if (i == 14) utime = std::stol(f);
            if (i == 15) stime = std::stol(f);
        }
        // Converts ticks to seconds: at 100 ticks per second, utime 250 and stime 50 give 3.0.
        return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    double ResidentMegabytes() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
        return 0;
    }
    bool Running() const { return pid_ > 0; }

private:
    fs::path home_;
    pid_t pid_ = 0;
    Clock::time_point started_;
};

// Each iteration spawns a fresh program and reports, as manual time, the seconds from spawn to the
// first "window shown" reply. The program is shut down when it goes out of scope at the end of the
// iteration.
void BM_StartToFirstPaintedWindow(benchmark::State& state) {
    for (auto _ : state) {
        Program program;
        const auto seconds = program.WaitForWindow();
        if (!seconds) {
            state.SkipWithError("the window did not appear (is DISPLAY set?)");
            return;
        }
        state.SetIterationTime(*seconds);
    }
}
BENCHMARK(BM_StartToFirstPaintedWindow)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ResidentMemoryAfterStart(benchmark::State& state) {
    for (auto _ : state) {
        Program program;
        if (!program.WaitForWindow()) {
            state.SkipWithError("the window did not appear (is DISPLAY set?)");
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(2)); // the first scan and sync are over
        state.counters["rss_MB"] = program.ResidentMegabytes();
    }
}
BENCHMARK(BM_ResidentMemoryAfterStart)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_IdleWindowThirtySeconds(benchmark::State& state) {
    for (auto _ : state) {
        Program program;
        if (!program.WaitForWindow()) {
            state.SkipWithError("the window did not appear (is DISPLAY set?)");
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(3)); // start-up work is not idle time
        // Paint count and CPU time are read now and again after 30 s, and the differences are the
        // idle figures. For example, 0.3 s of CPU over the 30 s gives 1 percent.
        const long paints = program.StateValue("paints");
        const double cpu = program.CpuSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(30));
        state.counters["repaints"] = static_cast<double>(program.StateValue("paints") - paints);
        state.counters["cpu_percent"] = 100.0 * (program.CpuSeconds() - cpu) / 30.0;
    }
}
BENCHMARK(BM_IdleWindowThirtySeconds)->Iterations(1)->Unit(benchmark::kSecond);

// In this process: the window on the display, its tab strip switched between the key and the
// macro pages, each switch timed until its frame is presented.
void BM_PageSwitchToPresentedFrame(benchmark::State& state) {
    char pattern[] = "/tmp/vantrel-bench-XXXXXX";
    const fs::path home = mkdtemp(pattern);
    // Runs the window inside the benchmark process. Resources come from the program's folder;
    // data, config and runtime go into a scratch home.
    Pelta::Manager::SetResourceFolder(VANTREL_PROGRAM_DIR);
    Folders folders;
    folders.program = folders.resources = VANTREL_PROGRAM_DIR;
    folders.data = home / "data";
    folders.config = home / "config";
    folders.runtime = home / "run";
    for (const auto& f : {folders.data / "db", folders.config, folders.runtime}) fs::create_directories(f);
    {
        SettingsStore settings(folders.config / "settings.ini");
        LanguageTexts texts(folders.resources / "language");
        std::atomic<Pelta::HWND> hwnd{0};
        // The UI thread's callback posts the pending-work message to the window once hwnd is set.
        // Until Open stores the handle below, hwnd is 0 and nothing is posted.
        ui::UiThread uiThread([&] {
            if (const Pelta::HWND h = hwnd.load())
                Pelta::WindowSystem::PostToInstalled({h, ui::KeyboardDlg::kRunPendingMessage, 0, 0});
        });
        ui::WindowView view(uiThread, nullptr, &texts);
        Options options;
        options.simulate = true;
        options.simulated = {{100, 0}};
        Session session(folders, options, texts, stdout, [] {}, &view);
        std::string error;
        if (!session.Open(&error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        view.SetQueue(&session.TaskQueue());
        session.Start(false);
        // Waits up to 20 s for the session's start-up work, so it does not land inside the timed
        // switches.
        session.WaitIdle(std::chrono::seconds(20));
        ui::KeyboardDlg window(session, texts, settings, uiThread);
        view.Attach(&window);
        hwnd = window.Open(u"Vantrel");
        // Spins until a pump finds no message and no paint is pending, so each switch's frame is
        // drawn before the clock stops.
        auto settle = [] {
            while (Pelta::Manager::PumpMessages() != 0 || Pelta::Manager::PaintsPending()) {
            }
        };
        settle();
        auto* tabs = dynamic_cast<Pelta::MTabCtrl*>(window.GetControl(ui::kTabStripId));
        if (!hwnd.load() || !tabs) {
            state.SkipWithError("no window");
            return;
        }
        int next = ui::kMacrosTab;
        for (auto _ : state) {
            // A switch that leaves PaintCount unchanged drew nothing and is reported as an error.
            // The tabs alternate between macros and keys, starting with macros.
            const int paints = window.GetPaintManager().PaintCount();
            tabs->SetSelectItem(next);
            settle();
            if (window.GetPaintManager().PaintCount() == paints) state.SkipWithError("no frame was painted");
            next = next == ui::kMacrosTab ? ui::kKeysTab : ui::kMacrosTab;
        }
        // The UI thread is shut down before the window it posts to is destroyed, and the view is
        // detached in between.
        uiThread.Shutdown();
        view.Detach();
        window.DestroyWindow();
    }
    std::error_code ignored;
    fs::remove_all(home, ignored);
}
BENCHMARK(BM_PageSwitchToPresentedFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
