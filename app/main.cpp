// Vantrel's entry: product name, single instance, language and folders, the device link with its
// worker, then the program runs until it is asked to quit.
#include "app/cli/commands.h"
#include "app/cli/handover.h"
#include "app/core/folders.h"
#include "app/core/language.h"
#include "app/core/options.h"
#include "app/core/settings.h"
#include "app/core/single_instance.h"
#include "app/core/display_check.h"
#include "app/core/startup.h"
#include "app/core/user_settings.h"
#include "app/ui/tray_window.h"
#include "app/core/text_encoding.h"
#include "app/device/product.h"
#include "app/session/session.h"
#include "app/ui/keyboard_dlg.h"
#include "app/ui/window_view.h"
#include "pelta/core/manager.h"
#include "pelta/core/window_system.h"

#include <atomic>
#include <csignal>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <sstream>

namespace {

using namespace vantrel;

std::mutex quitMutex;
std::condition_variable quitSignal;
bool quitRequested = false;
// The same, for the window to read without the lock: no new box once a quit is asked.
std::atomic<bool> quitAsked{false};

// The main window's hand-over, while it runs (null with --no-window or before and after it).
std::mutex windowMutex;
ui::UiThread* windowThread = nullptr;
ui::KeyboardDlg* mainWindow = nullptr; // touched on the window's thread only
std::atomic<Pelta::HWND> windowHandle{0};

// Runs `job` on the window's thread when there is a window.
bool PostToWindow(std::function<void(ui::KeyboardDlg&)> job) {
    std::lock_guard lock(windowMutex);
    if (!windowThread) return false;
    windowThread->Post([job = std::move(job)] {
        if (mainWindow) job(*mainWindow);
    });
    return true;
}

void RequestQuit() {
    {
        std::lock_guard lock(quitMutex);
        quitRequested = true;
        quitAsked = true;
        quitSignal.notify_all();
    }
    // The window ends the way its close button does: a running job's wait ends first.
    if (!PostToWindow([](ui::KeyboardDlg& window) { window.RequestClose(); }))
        // Not running its loop yet: a box shown while it starts (a damaged database) is closed,
        // and the start-up sees the request once it returns.
        Pelta::MWindow::CloseModalWindows(ui::kAnswerNo);
}

bool QuitRequested() {
    std::lock_guard lock(quitMutex);
    return quitRequested;
}

std::atomic<Session*> runningSession{nullptr};

// Requests from a second start or from vantrelctl, off the single-instance socket's loop: the
// quick ones below each at once, the other commands one at a time in the order they came.
std::string HandleRequest(const std::string& request) {
    if (request == "raise") {
        PostToWindow([](ui::KeyboardDlg& window) { window.Raise(); });
        return "ok";
    }
    if (request == "window-state") {
        // What the window shows, read from its controls on its own thread.
        std::optional<std::string> state;
        {
            std::lock_guard lock(windowMutex);
            if (windowThread)
                state = windowThread->Call<std::string>([] { return mainWindow ? mainWindow->DescribeState() : ""; });
        }
        return state && !state->empty() ? *state : "error no window";
    }
    if (auto words = DecodeCommand(request)) {
        Session* session = runningSession.load();
        if (!session) return EncodeAnswer(CommandResult{kExitFailed, "vantrel: still starting, try again\n", {}}, false);
        const bool json = !words->empty() && words->back() == "--json";
        if (json) words->pop_back();
        std::string answer = EncodeAnswer(RunCommand(*session, *words), json);
        // The window is a view of the same models: it shows the change at once.
        PostToWindow([](ui::KeyboardDlg& window) { window.Broadcast(ui::ReloadReason::kAll, nullptr); });
        return answer;
    }
    std::istringstream in(request);
    std::string word;
    unsigned message = 0;
    long wparam = 0, lparam = 0;
    if (in >> word >> message >> wparam >> lparam && word == "message") {
        if (message == kQuitMessage && lparam == kQuitMessageParam) {
            RequestQuit();
            return "ok";
        }
        return "error message not handled";
    }
    return "error unknown request";
}

// Answered beside a running command: they only look, or only post to the window. A quit is never
// kept waiting behind a long import.
bool IsQuickRequest(const std::string& request) {
    if (request == "raise" || request == "window-state" || request.rfind("message ", 0) == 0) return true;
    const auto words = DecodeCommand(request);
    return words && !words->empty() && words->front() == "status";
}

// Without a window: the session runs until the quit message or a signal.
int RunHeadless(SingleInstance& instance, const Folders& folders, const Options& options, const LanguageTexts& texts,
                SettingsStore& settings, const std::u16string& product) {
    std::string error;
    Session session(folders, options, texts, stdout, RequestQuit);
    if (!session.Open(&error)) {
        std::fprintf(stderr, "vantrel: %s\n", error.c_str());
        return 1;
    }
    // Live colours in the background, when the user asked for them.
    session.State().keepLiveLighting = ReadKeepLiveLighting(settings);
    session.Start(true);
    runningSession = &session;
    std::fprintf(stderr, "%s: running without a window (language %d); stop with Ctrl+C.\n",
                 WideToUtf8(product).c_str(), texts.LanguageId());
    {
        std::unique_lock lock(quitMutex);
        quitSignal.wait(lock, [] { return quitRequested; });
    }
    runningSession = nullptr;
    // No request may still be using the session when it goes: the server stops answering first.
    // The lock stays held until the instance itself goes, after the session.
    instance.StopServing();
    return 0; // quit message or signal; the session stops the worker and keeps the simulated keyboards' state
}

// With the main window on this thread: it runs until it is closed (its close button, the quit
// message, a signal).
int RunWindow(SingleInstance& instance, const Folders& folders, const Options& options, const LanguageTexts& texts,
              SettingsStore& settings, const std::u16string& product) {
    ui::UiThread uiThread([] {
        if (const Pelta::HWND hwnd = windowHandle.load())
            Pelta::WindowSystem::PostToInstalled({hwnd, ui::KeyboardDlg::kRunPendingMessage, 0, 0});
    });
    ui::WindowView view(uiThread, stdout, &texts);
    std::string error;
    Session session(folders, options, texts, stdout, RequestQuit, &view);
    if (!session.Open(&error)) {
        std::fprintf(stderr, "vantrel: %s\n", error.c_str());
        return 1;
    }
    view.SetQueue(&session.TaskQueue());
    session.State().keepLiveLighting = ReadKeepLiveLighting(settings);
    session.Start(true);
    runningSession = &session;
    {
        ui::TrayWindow window(session, texts, settings, uiThread, view);
        view.Attach(&window);
        window.SetQuitFlag(&quitAsked);
        mainWindow = &window;
        const Pelta::HWND hwnd = window.Open(product, options.minimized);
        if (!hwnd) {
            std::fprintf(stderr, "vantrel: cannot open the main window (no display?); --no-window runs without one\n");
        } else {
            windowHandle = hwnd;
            view.SetVisible(window.IsWindowVisible() && !window.IsIconic()); // hidden when started minimised
            {
                std::lock_guard lock(windowMutex);
                windowThread = &uiThread;
            }
            uiThread.RunPending(); // what came while the handle was not yet known
            if (QuitRequested()) window.RequestClose();
            window.Loop();
        }
        view.SetVisible(false);
        windowHandle = 0;
        // Nothing more reaches the window: waiting callers get no answer, posts are dropped.
        uiThread.Shutdown();
        {
            std::lock_guard lock(windowMutex);
            windowThread = nullptr;
        }
        view.Detach();
        mainWindow = nullptr;
        if (!hwnd) {
            runningSession = nullptr;
            instance.StopServing();
            return 1;
        }
    }
    // The jobs already queued (a write the user asked for just before closing) still reach the
    // keyboard; the stored state is already safe.
    if (!session.WaitIdle(std::chrono::seconds(15)))
        std::fprintf(stderr, "vantrel: the keyboard did not finish its last jobs; they run at the next start\n");
    runningSession = nullptr;
    instance.StopServing();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Blocked before any thread starts, so every thread inherits the mask and only the waiter
    // below takes the termination signals: they end the program the way the quit message does.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    std::string error;
    const auto options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc), &error);
    if (!options) {
        std::fprintf(stderr, "vantrel: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (options->help) {
        std::fputs(kUsage, stdout);
        return 0;
    }

    const std::filesystem::path resources = ResourceFolder(ProgramFolder());
    // Pelta finds the skin and the fonts there too.
    Pelta::Manager::SetResourceFolder(resources);
    if (auto name = ReadProductName(resources / "config.xml")) Pelta::Manager::SetDeviceName(*name);
    const std::u16string product = Pelta::Manager::GetDeviceName();
    const Folders folders = ResolveFolders(product);

    EnsureFolder(folders.runtime);
    SingleInstance instance(folders.runtime, FileNameOf(product));
    if (instance.Acquire(HandleRequest, IsQuickRequest) == SingleInstance::Claim::kHandedOver) return 0;

    SettingsStore settings(folders.config / "settings.ini");
    LanguageTexts texts(resources / "language", ResolveLanguageId(settings, UserDefaultLanguageId()));
    texts.SetDamageReport([](const std::string& message) { std::fprintf(stderr, "vantrel: warning: %s\n", message.c_str()); });
    if (const std::string warning = settings.Warning(); !warning.empty())
        std::fprintf(stderr, "vantrel: warning: %s\n", warning.c_str());
    EnsureFolder(folders.data / "db");

    // Every signal asks again: one that came while nothing could take it is not the last chance.
    std::thread([signals] {
        for (;;) {
            int received = 0;
            if (sigwait(&signals, &received) == 0) RequestQuit();
        }
    }).detach();

    if (options->noWindow) return RunHeadless(instance, folders, *options, texts, settings, product);
    if (const std::string problem = MissingDisplay(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                                                   std::getenv("SDL_VIDEODRIVER"));
        !problem.empty()) {
        std::fprintf(stderr, "vantrel: %s\n", problem.c_str());
        return 1;
    }
    return RunWindow(instance, folders, *options, texts, settings, product);
}
