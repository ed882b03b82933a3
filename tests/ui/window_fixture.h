// The main window on a headless display over a session of simulated keyboards, shown through the
// window's own view, as the program runs it.
#pragma once

#include "app/ui/keyboard_dlg.h"
#include "app/ui/message_box.h"
#include "app/ui/wait_dlg.h"
#include "app/ui/window_view.h"
#include "tests/ui/page_fixture.h"

namespace vantrel::ui::testing {

class WindowTest : public ::testing::Test {
protected:
    virtual std::vector<SimulatedKeyboardChoice> Keyboards() const { return {}; }

    // The order matters. The UI thread's wake callback posts kRunPendingMessage only once hwnd is
    // set, so wakes before the window opens post nothing. The session must open before the view
    // gets its task queue, and it must start and go idle before the dialog is built. RunPending
    // then runs work queued while the window opened.
    void SetUp() override {
        headless = InstallScratchHome(home.path(), folders, settings, texts);
        ui = std::make_unique<UiThread>([this] {
            // Reads hwnd atomically because the callback can be invoked from other threads.
            if (const Pelta::HWND h = hwnd.load())
                Pelta::WindowSystem::PostToInstalled({h, KeyboardDlg::kRunPendingMessage, 0, 0});
        });
        report = std::tmpfile();
        view = std::make_unique<WindowView>(*ui, report, texts.get());
        Options options;
        options.simulate = true;
        options.simulated = Keyboards();
        // The empty callback is passed where the session expects one, so calling it does nothing
        // here.
        session = std::make_unique<Session>(folders, options, *texts, report, [] {}, view.get());
        std::string error;
        ASSERT_TRUE(session->Open(&error)) << error;
        view->SetQueue(&session->TaskQueue());
        session->Start(false);
        ASSERT_TRUE(session->WaitIdle(std::chrono::seconds(20)));
        window = std::make_unique<KeyboardDlg>(*session, *texts, *settings, *ui);
        view->Attach(window.get());
        hwnd = window->Open(u"Vantrel");
        ASSERT_NE(hwnd.load(), 0u);
        ui->RunPending();
        Settle();
    }
    void TearDown() override {
        // Shutdown first, so a caller still waiting on the UI thread is released and later work is
        // refused. The view is detached before the window is destroyed, and hwnd is zeroed so the
        // wake callback posts nothing. The window goes before the session it was built from, and
        // the last pump drains leftover messages before the window system is uninstalled.
        ui->Shutdown();
        view->Detach();
        hwnd = 0;
        window.reset();
        session.reset();
        if (report) std::fclose(report);
        Pelta::Manager::PumpMessages();
        Pelta::WindowSystem::Install(nullptr);
    }

    // Handles what is queued (the worker's displays too) and the paints it causes.
    void Settle() {
        session->WaitIdle(std::chrono::seconds(20));
        // Pumps for a fixed 40 ms, sleeping 1 ms whenever nothing was handled.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(40);
        while (std::chrono::steady_clock::now() < until)
            if (!Pelta::Manager::PumpMessages()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Then keeps going while messages are still handled or paints are pending, for at most
        // three seconds.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while ((Pelta::Manager::PumpMessages() != 0 || Pelta::Manager::PaintsPending()) &&
               std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void Click(int x, int y) {
        headless->Click(hwnd, x, y);
        Settle();
    }
    // Every task ever queued.
    uint64_t TasksQueued() { return session->TaskQueue().Removed() + session->TaskQueue().Size(); }
    // Gives nullptr when the id is unknown or the control is of another type.
    template <typename T> T* Control(unsigned id) { return dynamic_cast<T*>(window->GetControl(id)); }
    bool Shown(unsigned id) {
        Pelta::MControl* c = window->GetControl(id);
        return c && c->IsVisible();
    }

    vantrel::testing::TempDir home;
    Folders folders;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<LanguageTexts> texts;
    std::unique_ptr<UiThread> ui;
    std::FILE* report = nullptr;
    std::unique_ptr<WindowView> view;
    std::unique_ptr<Session> session;
    std::unique_ptr<KeyboardDlg> window;
    Pelta::HeadlessWindowSystem* headless = nullptr;
    std::atomic<Pelta::HWND> hwnd{0};
};

} // namespace vantrel::ui::testing
