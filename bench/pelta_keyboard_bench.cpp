// The keyboard view as music mode drives it: every frame gives all 104 keys of the K100 a new
// colour, and the window composes and presents the view (1280 x 720 window, headless).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "pelta/core/dialog.h"
#include "pelta/core/headless_window_system.h"
#include "pelta/core/manager.h"
#include "pelta/core/paint_manager.h"
#include "pelta/keyboard/keyboard_ctrl.h"
#include "tests/pelta/keyboard_test_support.h"

namespace {

using namespace Pelta;

// Sets up one headless window holding a keyboard view built from the k100 key layout. A temporary
// resource folder gets the font link and a keyboard picture drawn from that layout, and the view
// is sized from the layout and given one key item per layout key. Messages are then pumped for a
// while before any timing starts. Shared() hands out the single fixture, and each benchmark sets
// the view's mode, feeds it colours or frame data, and times one change plus a Paint.
class Fixture {
public:
    Fixture() {
        char pattern[] = "/tmp/pelta-kb-bench-XXXXXX";
        folder_ = mkdtemp(pattern);
        std::filesystem::create_directories(folder_ / "skins" / "theme1");
        std::filesystem::create_directory_symlink(PELTA_FONT_DIR, folder_ / "font");
        // The layout is read first because the picture, the view's size and its key items are all
        // derived from it.
        layout = testing::ReadKeyLayout("k100");
        testing::WriteKeyboardPicture(folder_ / "skins" / "theme1" / "keyboard" / "k100.png", layout);
        Manager::SetResourceFolder(folder_);
        WindowSystem::Install(std::make_unique<HeadlessWindowSystem>());
        dialog.Create(0, u"bench", 0, 0, CRect::FromSize(0, 0, 1280, 720));
        dialog.ShowWindow(SW_SHOW);
        view = static_cast<KeyboardCtrl*>(dialog.GetPaintManager().CreateControl(
            u"KeyboardCtrl", 72, CRect::FromSize(40, 150, layout.width, layout.height), u"", 1, 0));
        view->SetKeyboardImage(u"keyboard/k100.png");
        view->SetWidthAndHeight(layout.width, layout.height);
        for (const auto& k : layout.keys) view->AddKeyItem(k.name, k.desc, k.code, k.rect, u"");
        Settle();
    }
    ~Fixture() {
        dialog.DestroyWindow();
        Manager::PumpMessages();
        // Installing nullptr removes the headless window system only after the dialog is gone and
        // its messages have been handled.
        WindowSystem::Install(nullptr);
        std::filesystem::remove_all(folder_);
    }
    // Pumps messages for 50 ms, sleeping 1 ms whenever PumpMessages handles nothing, so the work
    // queued by creating the window finishes before timing.
    static void Settle() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        while (std::chrono::steady_clock::now() < until)
            if (!Manager::PumpMessages()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    MDialog dialog;
    KeyboardCtrl* view = nullptr;
    testing::KeyLayout layout;

private:
    std::filesystem::path folder_;
};

Fixture& Shared() {
    static Fixture f;
    return f;
}

// One music frame: 104 new key colours, the view's cache drawn again, the window composed and presented.
void BM_KeyboardColourFrame(benchmark::State& state) {
    Fixture& f = Shared();
    // The mode comes from the benchmark argument, so the same loop runs once in music mode and
    // once in user-light mode.
    f.view->SetKeyboardCtrlMode(static_cast<int>(state.range(0)));
    PaintManager& pm = f.dialog.GetPaintManager();
    unsigned frame = 0;
    for (auto _ : state) {
        ++frame;
        for (size_t i = 0; i < f.layout.keys.size(); ++i) {
            // Each key gets a different hue that shifts every frame. For example, at frame 1, key
            // 0: hue = 7, so the colour is 7 | 248 << 8 | 21 << 16 = 0x15F807.
            const unsigned hue = (frame * 7 + static_cast<unsigned>(i) * 13) & 0xFF;
            f.view->SetKeyColor(f.layout.keys[i].code, hue | ((255 - hue) << 8) | ((hue * 3 & 0xFF) << 16));
        }
        // The new colours are redrawn and presented inside the timed loop, so each iteration costs
        // a full visible frame.
        f.view->UpdateControl(1, 0);
        pm.Paint();
    }
    state.counters["keys"] = static_cast<double>(f.layout.keys.size());
}
BENCHMARK(BM_KeyboardColourFrame)->Arg(KB_MODE_MUSIC)->Arg(KB_MODE_USERLIGHT)->Unit(benchmark::kMillisecond);

// The light preview: one frame advance of the tick (102), outlines with per-key alpha.
void BM_KeyboardLightFrame(benchmark::State& state) {
    Fixture& f = Shared();
    f.view->SetKeyboardCtrlMode(KB_MODE_LIGHT);
    // Sixteen bytes per key, each set to i * 37 truncated to a byte; for example, i = 7 gives 259,
    // which becomes 3.
    std::vector<unsigned char> frames(f.layout.keys.size() * 16);
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<unsigned char>(i * 37);
    f.view->SetLightModeData(frames.data(), static_cast<int>(frames.size()));
    // Both light benchmarks use speed 7, so their frame advances can be compared.
    f.view->SetLightSpeed(7);
    PaintManager& pm = f.dialog.GetPaintManager();
    for (auto _ : state) {
        // The timer handler is called directly, so each iteration advances exactly one tick
        // without waiting for a real timer.
        f.view->OnControlTimer();
        pm.Paint();
    }
}
BENCHMARK(BM_KeyboardLightFrame)->Unit(benchmark::kMillisecond);

// The effect preview: one frame advance of colour frames (a rainbow moving across the keys).
void BM_KeyboardLightColourFrame(benchmark::State& state) {
    Fixture& f = Shared();
    f.view->SetKeyboardCtrlMode(KB_MODE_LIGHT);
    std::vector<uint32_t> frames(f.layout.keys.size() * 16);
    // Masking to 24 bits leaves the top byte of every colour zero.
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<uint32_t>(i * 0x1F3D5B) & 0xFFFFFF;
    f.view->SetLightModeColours(frames.data(), static_cast<int>(frames.size()));
    f.view->SetLightSpeed(7);
    PaintManager& pm = f.dialog.GetPaintManager();
    for (auto _ : state) {
        f.view->OnControlTimer();
        pm.Paint();
    }
}
BENCHMARK(BM_KeyboardLightColourFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
