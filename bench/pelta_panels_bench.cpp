// First paint of a 1280 x 720 page holding one of each panel, value, tab and list control; a scroll
// step of a panel; a drop-down opening and closing.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "pelta/controls/combo_box.h"
#include "pelta/controls/list_box.h"
#include "pelta/controls/panel.h"
#include "pelta/controls/progress.h"
#include "pelta/controls/slider.h"
#include "pelta/controls/spin_button.h"
#include "pelta/controls/tab.h"
#include "pelta/core/dialog.h"
#include "pelta/core/headless_window_system.h"
#include "pelta/core/manager.h"

namespace {

using namespace Pelta;

// Draws one rounded frame per colour side by side and saves them as a PNG, so the strip is frameW
// times the colour count wide. For example, tab_icon.png gets four 32 px frames, 128 x 32 in all.
// Each frame is inset 1 px, has a 4 px corner radius and has a light outline.
void WriteStrip(const std::filesystem::path& file, int frameW, int h, std::initializer_list<ARGB> colours) {
    SurfacePtr s = CreateArgbSurface(frameW * static_cast<int>(colours.size()), h);
    ContextPtr cr(cairo_create(s.get()));
    int k = 0;
    for (ARGB c : colours) MRender::DrawRoundRectange(cr.get(), k++ * frameW + 1.f, 1.f, frameW - 2.f, h - 2.f, 4.f, 0xFFE0E0E0, 1.f, true, c);
    cairo_surface_write_to_png(s.get(), file.c_str());
}

// Builds the benchmarked page once. It makes a scratch resource folder holding the strip images
// and a font link, installs a headless window system, and creates a 1280 x 720 dialog with the
// controls the benchmarks drive through the public pointers below.
class Page {
public:
    Page() {
        char pattern[] = "/tmp/pelta-panels-bench-XXXXXX";
        // mkdtemp fills in the XXXXXX of pattern in place and returns it, so the folder name is
        // unique to this run.
        folder_ = mkdtemp(pattern);
        const auto skin = folder_ / "skins" / "theme1";
        std::filesystem::create_directories(skin);
        std::filesystem::create_directory_symlink(PELTA_FONT_DIR, folder_ / "font");
        WriteStrip(skin / "tab_icon.png", 32, 32, {0xFF808080, 0xFFC0C0C0, 0xFF11A9FD, 0xFF404040});
        WriteStrip(skin / "combo.png", 60, 30, {0xFF303840, 0xFF3C4850, 0xFF485868, 0xFF202020});
        WriteStrip(skin / "img_scroll_v.png", 7, 40, {0xFF202020, 0xFFC0C0C0, 0xFF808080, 0xFF404040});
        WriteStrip(skin / "thumb.png", 24, 24, {0xFFD0D0D0, 0xFFFFFFFF, 0xFFA0A0A0, 0xFF606060});
        // Must come before any control is created, since the image names given to the controls
        // below are looked up relative to this folder.
        Manager::SetResourceFolder(folder_);
        // Installed before dialog.Create so the dialog's window comes from the headless system and
        // no display is needed.
        WindowSystem::Install(std::make_unique<HeadlessWindowSystem>());
        dialog.Create(0, u"bench", 0, 0, CRect::FromSize(0, 0, 1280, 720));
        dialog.ShowWindow(SW_SHOW);
        PaintManager& pm = dialog.GetPaintManager();

        tabs = static_cast<MTabCtrl*>(dialog.CreateControl(u"MTabCtrl", 1, CRect{0, 0, 80, 720}, u"", 1, 1));
        tabs->SetTabType(TAB_TYPE_VERTICAL);
        tabs->SetTabCtrlHeight(80);
        // Six pages, each a panel created through the tab control, all sharing the area to the
        // right of the 80 px strip.
        for (unsigned i = 0; i < 6; ++i) {
            MControl* page = tabs->CreatePanel(nullptr, 10 + i, CRect{100, 0, 1280, 720});
            tabs->InsertItem(i, u"Page", u"tab_icon.png", page, 4);
        }
        panel = static_cast<MPanel*>(pm.AddControl(std::make_unique<MPanel>(&dialog, 2, CRect{100, 20, 600, 420}, u"", 1, 1)));
        for (int i = 0; i < 30; ++i)
            panel->CreateControl(u"MProgress", 100 + i, CRect::FromSize(110, 30 + i * 40, 460, 14), u"", 1, 1);
        // The 30 bars reach y 30 + 29 * 40 + 14 = 1204, and the virtual height of 1240 is well
        // above the panel's 400 px, so the vertical scroll bar has a range for BM_PanelScrollStep
        // to move through.
        panel->SetVirtualHeight(1240);
        auto* slider = static_cast<MSlider*>(dialog.CreateControl(u"MSlider", 3, CRect::FromSize(640, 20, 300, 60), u"", 1, 1));
        slider->SetThumbImage(u"thumb.png");
        slider->SetTitle(u"Speed ");
        slider->SetProgress(7);
        static_cast<MProgress*>(dialog.CreateControl(u"MProgress", 4, CRect::FromSize(640, 100, 300, 10), u"", 1, 1))
            ->SetProgress(40);
        combo = static_cast<MComboBox*>(dialog.CreateControl(u"MComboBox", 5, CRect::FromSize(640, 130, 220, 30), u"", 1, 1));
        // combo.png was written with four frames, the same count passed here.
        combo->SetImage(u"combo.png", 4);
        for (int i = 0; i < 12; ++i) combo->AddItem(u"Choice", i);
        combo->SetCurSel(3);
        static_cast<MSpinButton*>(dialog.CreateControl(u"MSpinButton", 6, CRect::FromSize(880, 130, 80, 30), u"", 1, 1))
            ->SetCurValue(12);
        auto* list = static_cast<MListBox*>(dialog.CreateControl(u"MListBox", 7, CRect::FromSize(640, 180, 320, 400), u"", 1, 1));
        for (int i = 0; i < 40; ++i) list->AddString(u"Profile name", i, -1);
        list->SetCurSel(2);
        // Lets the messages and paints queued during construction run before any benchmark starts
        // measuring.
        Settle();
    }
    // Tears down in reverse order: the window first, then a pump so its destruction messages are
    // handled, then the window system and the scratch folder.
    ~Page() {
        dialog.DestroyWindow();
        Manager::PumpMessages();
        WindowSystem::Install(nullptr);
        std::filesystem::remove_all(folder_);
    }
    // Pumps messages for 50 ms, sleeping 1 ms whenever the queue is empty so the wait does not
    // spin.
    static void Settle() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        while (std::chrono::steady_clock::now() < until)
            if (!Manager::PumpMessages()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    MDialog dialog;
    MTabCtrl* tabs = nullptr;
    MPanel* panel = nullptr;
    MComboBox* combo = nullptr;

private:
    std::filesystem::path folder_;
};

// A function-local static, so the page is built by the first benchmark that asks for it and shared
// by all later ones until the program exits.
Page& Shared() {
    static Page p;
    return p;
}

// Every cache rendered anew, as on the page's first frame.
void BM_FirstPaint(benchmark::State& state) {
    Page& p = Shared();
    PaintManager& pm = p.dialog.GetPaintManager();
    const CRect client = pm.GetClientRect();
    for (auto _ : state) {
        // Marks every top-level control with SetUpdate(0) before a compose of the whole client
        // rect, so each iteration redraws rather than reusing what the previous one drew.
        for (MControl* c : pm.GetControls()) c->SetUpdate(0);
        pm.Compose(client);
        benchmark::DoNotOptimize(pm.GetOffscreen());
    }
}
BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond);

void BM_FullRepaintWarm(benchmark::State& state) {
    Page& p = Shared();
    PaintManager& pm = p.dialog.GetPaintManager();
    const CRect client = pm.GetClientRect();
    // Nothing is marked here, so this times composing the full client rect on top of the state the
    // previous frame left.
    for (auto _ : state) pm.Compose(client);
}
BENCHMARK(BM_FullRepaintWarm)->Unit(benchmark::kMillisecond);

// One wheel step of a scrolled panel of 30 children: scroll, compose its area, present.
void BM_PanelScrollStep(benchmark::State& state) {
    Page& p = Shared();
    PaintManager& pm = p.dialog.GetPaintManager();
    MScroll* bar = p.panel->GetScrollVertical();
    int direction = 1;
    for (auto _ : state) {
        // Direction flips at either end of the range, so the bar bounces between 0 and its maximum
        // two rows at a time instead of pinning at one end.
        if (bar->GetScrollCurrentPos() >= bar->GetMaxPos()) direction = -1;
        if (bar->GetScrollCurrentPos() <= 0) direction = 1;
        bar->ScrollRow(2 * direction);
        // Uses Paint, not the Compose of the client rect used by the full-repaint benchmarks, so
        // each step is timed through presentation.
        pm.Paint();
    }
}
BENCHMARK(BM_PanelScrollStep)->Unit(benchmark::kMicrosecond);

// A drop-down of 12 items opened and closed (its window, list and first paint).
void BM_DropDownOpenClose(benchmark::State& state) {
    Page& p = Shared();
    for (auto _ : state) {
        // Each iteration builds the drop-down window, paints it once and destroys it, so nothing
        // carries over between iterations.
        p.combo->OpenDropDown();
        p.combo->GetDropDown()->GetPaintManager().Paint();
        p.combo->GetDropDown()->DestroyWindow();
    }
}
BENCHMARK(BM_DropDownOpenClose)->Unit(benchmark::kMicrosecond);

// The main navigation's hover moving from item to item.
void BM_TabHoverRepaint(benchmark::State& state) {
    Page& p = Shared();
    PaintManager& pm = p.dialog.GetPaintManager();
    int y = 40;
    for (auto _ : state) {
        // y alternates between 40 and 120. These are 80 apart, the same as the
        // SetTabCtrlHeight(80) given in Page, so each move lands on a different item.
        y = y == 40 ? 120 : 40;
        p.tabs->OnMouseMove(0, {40, y});
        pm.Paint();
    }
}
BENCHMARK(BM_TabHoverRepaint)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
