// A page of the main window on its own: a headless 1280 × 720 window that hosts it, a session of
// simulated keyboards in a scratch home, scripted answers for the message box and the file
// chooser, and the keyboards' decoded state to check what reached them.
#pragma once

#include "app/core/language.h"
#include "app/core/settings.h"
#include "app/core/text_encoding.h"
#include "app/device/sim_backend.h"
#include "app/session/session.h"
#include "app/ui/page_host.h"
#include "pelta/core/dialog.h"
#include "pelta/core/headless_window_system.h"
#include "pelta/core/manager.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <thread>

namespace vantrel::ui::testing {

// Answers the file chooser's next calls; nothing when the queue is empty (a cancel).
class ScriptedFiles : public FileChooser {
public:
    std::optional<std::filesystem::path> Open(const std::u16string&, const std::vector<FileFilter>&) override {
        return Next();
    }
    std::optional<std::filesystem::path> Save(const std::u16string&, const std::u16string& suggested,
                                              const std::vector<FileFilter>&) override {
        lastSuggested = suggested;
        return Next();
    }
    std::deque<std::filesystem::path> answers;
    std::u16string lastSuggested;

private:
    std::optional<std::filesystem::path> Next() {
        if (answers.empty()) return std::nullopt;
        auto path = answers.front();
        answers.pop_front();
        return path;
    }
};

// The window a page is built on, standing in for the main window.
class TestHost : public Pelta::MDialog, public PageHost {
public:
    struct Box {
        std::u16string text, caption;
        int buttons;
    };

    TestHost(Session& session, const LanguageTexts& texts, SettingsStore& settings)
        : session_(session), texts_(texts), settings_(settings),
          ui_([this] { PostMessageW(kRunPending, 0, 0); }) {}

    void SetPage(Page* page) { page_ = page; }
    Pelta::HWND Open() {
        const Pelta::HWND h = Create(0, u"Test", 0, 0, Pelta::CRect::FromSize(0, 0, 1280, 720));
        ShowWindow(Pelta::SW_SHOW);
        return h;
    }

    // MDialog
    void InitUI(Pelta::CRect) override {
        if (page_) page_->Build();
    }
    void UISize(Pelta::CRect client) override {
        if (page_) page_->Layout(client);
    }
    long OnMessage(unsigned id, unsigned code, unsigned wParam, long lParam) override {
        long result = 0;
        if (page_) page_->OnMessage(id, code, wParam, lParam, &result);
        return result;
    }
    long OnWindowMessage(unsigned msg, unsigned wParam, long lParam) override {
        if (msg == kRunPending) {
            ui_.RunPending();
            return 0;
        }
        long result = 0;
        if (page_ && page_->OnWindowMessage(msg, wParam, lParam, &result)) return result;
        return MDialog::OnWindowMessage(msg, wParam, lParam);
    }

    // PageHost
    Pelta::MDialog& Window() override { return *this; }
    Session& GetSession() override { return session_; }
    const LanguageTexts& Texts() const override { return texts_; }
    SettingsStore& Settings() override { return settings_; }
    int ShowMessageBox(int text, int caption, int buttons) override {
        return ShowMessageText(texts_.GetLanguageText(text), texts_.GetLanguageText(caption), buttons);
    }
    int ShowMessageText(const std::u16string& text, const std::u16string& caption, int buttons) override {
        boxes.push_back({text, caption, buttons});
        if (answers.empty()) return buttons == kTwoButtons ? kAnswerNo : kAnswerYes;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ShowError(const Status& status) override {
        errors.push_back(status);
        ShowMessageText(Utf8ToWide(status.message()), u"", kOneButton);
    }
    void QueueAndWait(int task) override {
        session_.Queue(task);
        waits.push_back(task);
        EXPECT_TRUE(session_.WaitIdle(std::chrono::seconds(20))) << "the worker did not finish task " << task;
    }
    FileChooser& Files() override { return files; }
    UiThread& Ui() override { return ui_; }
    int CurrentTab() const override { return currentTab; }
    void Broadcast(ReloadReason reason, const Page*) override { broadcasts.push_back(reason); }

    std::deque<int> answers; // next message box answers; none left: the negative one (or OK)
    std::vector<Box> boxes;
    std::vector<Status> errors;
    std::vector<int> waits;
    std::vector<ReloadReason> broadcasts;
    ScriptedFiles files;
    int currentTab = kKeysTab;

private:
    static constexpr unsigned kRunPending = Pelta::WM_USER + 900;
    Session& session_;
    const LanguageTexts& texts_;
    SettingsStore& settings_;
    UiThread ui_;
    Page* page_ = nullptr;
};

// The headless window system, and the program's folders in a scratch home with their settings
// and language texts, as both the page and the window fixtures start.
inline Pelta::HeadlessWindowSystem* InstallScratchHome(const std::filesystem::path& home, Folders& folders,
                                                       std::unique_ptr<SettingsStore>& settings,
                                                       std::unique_ptr<LanguageTexts>& texts) {
    auto system = std::make_unique<Pelta::HeadlessWindowSystem>();
    Pelta::HeadlessWindowSystem* headless = system.get();
    Pelta::WindowSystem::Install(std::move(system));
    Pelta::Manager::SetResourceFolder(VANTREL_PROGRAM_DIR);
    folders.program = folders.resources = VANTREL_PROGRAM_DIR;
    folders.data = home / "data";
    folders.config = home / "config";
    folders.autostart = home / "autostart";
    folders.runtime = home / "run";
    for (const auto& f : {folders.data / "db", folders.config, folders.runtime}) std::filesystem::create_directories(f);
    settings = std::make_unique<SettingsStore>(folders.config / "settings.ini");
    texts = std::make_unique<LanguageTexts>(folders.resources / "language");
    return headless;
}

class PageTest : public ::testing::Test {
protected:
    // The keyboards to simulate (device type and connection); by default one of each model, K100
    // (family A, simulator keyboard 0) and T201 (family B, keyboard 1), each on its first connection.
    virtual std::vector<SimulatedKeyboardChoice> Keyboards() const { return {}; }

    void SetUp() override {
        headless = InstallScratchHome(home.path(), folders, settings, texts);
        Options options;
        options.simulate = true;
        options.simulated = Keyboards();
        report = std::tmpfile();
        session = std::make_unique<Session>(folders, options, *texts, report, [] {});
        std::string error;
        ASSERT_TRUE(session->Open(&error)) << error;
        session->Start(false);
        ASSERT_TRUE(session->WaitIdle(std::chrono::seconds(20)));
        host = std::make_unique<TestHost>(*session, *texts, *settings);
    }
    void TearDown() override {
        if (host) host->DestroyWindow();
        host.reset();
        session.reset();
        if (report) std::fclose(report);
        Pelta::Manager::PumpMessages();
        Pelta::WindowSystem::Install(nullptr);
    }

    // Builds the page on the host window and shows it.
    void Show(Page& page) {
        host->SetPage(&page);
        hwnd = host->Open();
        ASSERT_NE(hwnd, 0u);
        Settle();
    }
    // Handles what is queued and the paints it causes.
    static void Settle() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(40);
        while (std::chrono::steady_clock::now() < until)
            if (!Pelta::Manager::PumpMessages()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while ((Pelta::Manager::PumpMessages() != 0 || Pelta::Manager::PaintsPending()) &&
               std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void Click(int x, int y) {
        headless->Click(hwnd, x, y);
        Settle();
    }
    // A simulated keyboard's decoded state, by its place in Keyboards() (or the models' order).
    template <typename F>
    auto Keyboard(int index, F&& f) {
        return session->Simulator()->With(index, std::forward<F>(f));
    }

    vantrel::testing::TempDir home;
    Folders folders;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<LanguageTexts> texts;
    std::FILE* report = nullptr;
    std::unique_ptr<Session> session;
    std::unique_ptr<TestHost> host;
    Pelta::HeadlessWindowSystem* headless = nullptr;
    Pelta::HWND hwnd = 0;
};

} // namespace vantrel::ui::testing
