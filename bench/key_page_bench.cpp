// The key page's answer to a click: from a click on the function keyboard (a key already chosen)
// to the first report the simulated keyboard receives. The worker's pauses between reports belong
// to the protocol and come after the first one, so they are not in the figure.
#include "app/ui/key_page.h"
#include "pelta/keyboard/key_func_control.h"
#include "pelta/keyboard/keyboard_ctrl.h"
#include "tests/ui/page_fixture.h"

#include <benchmark/benchmark.h>

namespace vantrel::ui::testing {
namespace {

// A scratch home and a simulated session with the key page on a headless window. The constructor
// builds each member in order and the destructor tears them down in reverse.
class Rig {
public:
    Rig() {
        auto system = std::make_unique<Pelta::HeadlessWindowSystem>();
        headless_ = system.get();
        Pelta::WindowSystem::Install(std::move(system));
        Pelta::Manager::SetResourceFolder(VANTREL_PROGRAM_DIR);
        folders_.program = folders_.resources = VANTREL_PROGRAM_DIR;
        folders_.data = home_.path() / "data";
        folders_.config = home_.path() / "config";
        folders_.autostart = home_.path() / "autostart";
        folders_.runtime = home_.path() / "run";
        for (const auto& f : {folders_.data / "db", folders_.config, folders_.runtime}) std::filesystem::create_directories(f);
        settings_ = std::make_unique<SettingsStore>(folders_.config / "settings.ini");
        texts_ = std::make_unique<LanguageTexts>(folders_.resources / "language");
        Options options;
        options.simulate = true;
        options.simulated = {{100, -1}};
        // The session writes its report to this temporary file, which is closed only after the
        // session is gone.
        report_ = std::tmpfile();
        session_ = std::make_unique<Session>(folders_, options, *texts_, report_, [] {});
        std::string error;
        ok_ = session_->Open(&error);
        session_->Start(false);
        // Waits up to 20 seconds for the worker to finish starting before the page is built.
        session_->WaitIdle(std::chrono::seconds(20));
        host_ = std::make_unique<TestHost>(*session_, *texts_, *settings_);
        page_ = std::make_unique<KeyPage>(*host_);
        host_->SetPage(page_.get());
        hwnd_ = host_->Open();
        Settle();
    }
    // The window goes before the page and host it uses, and the session before its report file.
    // Leftover messages are pumped before the window system is removed.
    ~Rig() {
        host_->DestroyWindow();
        page_.reset();
        host_.reset();
        session_.reset();
        std::fclose(report_);
        Pelta::Manager::PumpMessages();
        Pelta::WindowSystem::Install(nullptr);
    }
    bool Ok() const { return ok_ && hwnd_ != 0; }

    // Returns only when a pump handled nothing and no paint is waiting, so everything a click
    // caused on the window's thread has run.
    static void Settle() {
        while (Pelta::Manager::PumpMessages() != 0 || Pelta::Manager::PaintsPending()) {
        }
    }
    // The pointer is moved to the point before the click, as a mouse would report it.
    void ClickAt(Pelta::CPoint p) {
        headless_->MouseMove(hwnd_, p.x, p.y);
        headless_->Click(hwnd_, p.x, p.y);
    }
    // A key's window coordinates are the view's place, plus the image offset, plus the key's
    // rectangle, 5 pixels inside its corner. A code that is not found gives the default point.
    Pelta::CPoint KeyPoint(int code) const {
        Pelta::KeyboardCtrl* view = page_->View();
        const Pelta::CPoint off = view->GetImageOffset();
        for (Pelta::KEY_INFO* k : view->GetKeyItems())
            if (k->keyValue == static_cast<uint32_t>(code))
                return {view->GetRect().left + off.x + k->rect.left + 5, view->GetRect().top + off.y + k->rect.top + 5};
        return {};
    }
    // Works like KeyPoint for the function list, finding the row whose item data equals value.
    Pelta::CPoint FunctionPoint(int value) const {
        Pelta::KeyFuncControl* list = page_->Functions();
        for (int i = 0; i < list->GetItemCount(); ++i) {
            std::u16string desc;
            int data = 0;
            Pelta::CRect r;
            bool icon = false;
            if (list->GetItem(i, desc, data, r, icon) && data == value)
                return {list->GetRect().left + r.left + 5, list->GetRect().top + r.top + 5};
        }
        return {};
    }
    template <typename F>
    auto Keyboard(F&& f) {
        return session_->Simulator()->With(0, std::forward<F>(f));
    }

private:
    vantrel::testing::TempDir home_;
    Folders folders_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<LanguageTexts> texts_;
    std::FILE* report_ = nullptr;
    std::unique_ptr<Session> session_;
    std::unique_ptr<TestHost> host_;
    std::unique_ptr<KeyPage> page_;
    Pelta::HeadlessWindowSystem* headless_ = nullptr;
    Pelta::HWND hwnd_ = 0;
    bool ok_ = false;
};

void BM_FunctionClickToFirstReport(benchmark::State& state) {
    Rig rig;
    if (!rig.Ok()) {
        state.SkipWithError("the simulated session did not start");
        return;
    }
    rig.ClickAt(rig.KeyPoint(0x39)); // Caps Lock
    rig.Settle();
    // Two functions in turn, so that every click changes the key and is written.
    const Pelta::CPoint functions[] = {rig.FunctionPoint(41), rig.FunctionPoint(43)};
    // turn++ % 2 alternates between the two points: 0, 1, 0, and so on.
    int turn = 0;
    for (auto _ : state) {
        // Reports from the previous round are cleared before the clock starts, so the first report
        // found belongs to this click.
        rig.Keyboard([](SimKeyboard& k) { k.ClearReports(); });
        const auto clicked = std::chrono::steady_clock::now();
        rig.ClickAt(functions[turn++ % 2]);
        rig.Settle(); // the page waits for the write to end before it returns
        std::chrono::steady_clock::time_point first{};
        rig.Keyboard([&](SimKeyboard& k) {
            if (!k.Reports().empty()) first = k.Reports().front().time;
        });
        // The default time point is still there when no report arrived, and this ends the run as
        // an error.
        if (first == std::chrono::steady_clock::time_point{}) {
            state.SkipWithError("the click sent nothing");
            return;
        }
        // The figure is the span from the click to the report's own time stamp, given in seconds
        // as SetIterationTime expects.
        state.SetIterationTime(std::chrono::duration<double>(first - clicked).count());
    }
}
// Uses manual time with a fixed 40 clicks, 20 for each function.
BENCHMARK(BM_FunctionClickToFirstReport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace
} // namespace vantrel::ui::testing

BENCHMARK_MAIN();
