// Pelta's standard controls on the headless window system: a button's hover repaint and typing one
// character at the end of a 10,000-character edit text with its repaint.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "pelta/controls/button.h"
#include "pelta/controls/edit.h"
#include "pelta/controls/rich_edit.h"
#include "pelta/core/dialog.h"
#include "pelta/core/headless_window_system.h"
#include "pelta/core/manager.h"
#include "pelta/core/paint_manager.h"

namespace {

using namespace Pelta;

// Builds one headless dialog that the control benchmarks share. A throwaway resource folder gets a
// four-frame button skin and a link to the font folder. A 1280 x 720 window is then made with a
// button, a single-line edit and a multi-line editor, and it is composed and painted once so each
// benchmark starts from a drawn page. The timed loops drive the controls through their mouse and
// message handlers and paint after each change.
class Fixture {
public:
    Fixture() {
        // mkdtemp rewrites the trailing XXXXXX in place, so the template must be a writable array
        // and not a string literal.
        char pattern[] = "/tmp/pelta-controls-bench-XXXXXX";
        folder_ = mkdtemp(pattern);
        std::filesystem::create_directories(folder_ / "skins" / "theme1");
        std::filesystem::create_directory_symlink(PELTA_FONT_DIR, folder_ / "font");
        // The strip holds four 30 x 30 frames side by side, which SetImage(..., 4) later splits.
        // Each frame's fill is 0x101010 lighter than the last, from 0xFF203040 up to 0xFF506070 at
        // k = 3, so the states look different.
        SurfacePtr strip = CreateArgbSurface(4 * 30, 30);
        ContextPtr cr(cairo_create(strip.get()));
        for (int k = 0; k < 4; ++k)
            MRender::DrawRoundRectange(cr.get(), k * 30 + 1.f, 1.f, 28.f, 28.f, 4.f, 0xFFE0E0E0, 1.f, true,
                                       0xFF203040 + 0x101010u * k);
        cairo_surface_write_to_png(strip.get(), (folder_ / "skins" / "theme1" / "btn.png").c_str());
        // The resource folder and the window system are set before Create, because the dialog and
        // its controls are made against them.
        Manager::SetResourceFolder(folder_);
        WindowSystem::Install(std::make_unique<HeadlessWindowSystem>());
        dialog.Create(0, u"bench", 0, 0, CRect::FromSize(0, 0, 1280, 720));
        dialog.ShowWindow(SW_SHOW);
        button = static_cast<MButton*>(dialog.CreateControl(u"MButton", 1, CRect::FromSize(100, 100, 120, 32), u"Apply", 1, 1));
        button->SetImage(u"btn.png", 4);
        edit = static_cast<MEdit*>(dialog.CreateControl(u"MEdit", 2, CRect::FromSize(100, 200, 400, 32), u"", 1, 1));
        edit->SetImage(u"btn.png", 4);
        edit->SetLimitText(0);
        rich = static_cast<MRichEdit*>(dialog.CreateControl(u"MRichEdit", 3, CRect::FromSize(100, 300, 400, 300), u"", 1, 1));
        PaintManager& pm = dialog.GetPaintManager();
        pm.Compose(pm.GetClientRect());
        pm.Paint();
    }
    // The window is destroyed and its messages pumped before the folder is removed, so those
    // messages are handled while the skin files still exist.
    ~Fixture() {
        dialog.DestroyWindow();
        Manager::PumpMessages();
        std::filesystem::remove_all(folder_);
    }
    MDialog dialog;
    MButton* button = nullptr;
    MEdit* edit = nullptr;
    MRichEdit* rich = nullptr;

private:
    std::filesystem::path folder_;
};

// A function-local static is built by the first benchmark that calls this and destroyed at program
// exit, so every benchmark here shares one window and its drawn caches.
Fixture& Shared() {
    static Fixture f;
    return f;
}

// The pointer enters and leaves: the state machine runs and the button's frame is shown anew.
void BM_ButtonHoverRepaint(benchmark::State& state) {
    Fixture& f = Shared();
    PaintManager& pm = f.dialog.GetPaintManager();
    bool inside = false;
    for (auto _ : state) {
        // The point alternates between (150, 110), which lies inside the button's 100..220 by
        // 100..132 rectangle, and (10, 10), far outside it. Each iteration is therefore exactly
        // one enter or one leave.
        inside = !inside;
        f.button->OnMouseMove(0, inside ? CPoint{150, 110} : CPoint{10, 10});
        pm.Paint();
    }
    // Records the state the button was left in after the last move.
    state.counters["state"] = f.button->GetState();
}
BENCHMARK(BM_ButtonHoverRepaint)->Unit(benchmark::kMicrosecond);

// One typed character at the end of 10,000 characters: editing, scrolling to the caret, repaint.
void TypeAtEnd(benchmark::State& state, MControl* control, const std::function<void()>& reset) {
    Fixture& f = Shared();
    PaintManager& pm = f.dialog.GetPaintManager();
    reset();
    long typed = 0;
    for (auto _ : state) {
        control->OnWindowMessage(WM_CHAR, u'a' + static_cast<unsigned>(typed % 26), 0);
        pm.Paint();
        // Every 1000 characters the text is set back outside the timed region. This keeps the text
        // between 10,000 and 11,000 characters, so the cost does not drift with length.
        if (++typed % 1000 == 0) {
            state.PauseTiming();
            reset();
            state.ResumeTiming();
        }
    }
}

void BM_EditTypeAtEnd10k(benchmark::State& state) {
    Fixture& f = Shared();
    // The reset refills 10,000 characters, focuses the edit and puts the caret after the last
    // character, so the next WM_CHAR lands at the end.
    TypeAtEnd(state, f.edit, [&] {
        f.edit->SetControlTitle(std::u16string(10000, u'x').c_str());
        f.dialog.GetPaintManager().SetFocusControl(f.edit);
        f.edit->GetInPlaceEdit().editor().SetCaret(10000);
    });
    state.counters["length"] = static_cast<double>(f.edit->GetEditText().size());
}
BENCHMARK(BM_EditTypeAtEnd10k)->Unit(benchmark::kMicrosecond);

// The multi-line editor lays its whole text out (wrapped) on every change.
void BM_RichEditTypeAtEnd10k(benchmark::State& state) {
    Fixture& f = Shared();
    TypeAtEnd(state, f.rich, [&] {
        std::u16string text;
        // 200 lines of 49 characters plus a newline make exactly 10,000 characters.
        for (int i = 0; i < 10000 / 50; ++i) text += std::u16string(49, u'x') + u"\n";
        f.rich->SetControlTitle(text.c_str());
        f.dialog.GetPaintManager().SetFocusControl(f.rich);
        f.rich->SetSel(-1, -1);
    });
}
BENCHMARK(BM_RichEditTypeAtEnd10k)->Unit(benchmark::kMicrosecond);

// First paint of a 1280 x 720 page with one of each control of this family set (every cache
// rendered anew): buttons, check and radio, switch, icon, timer, help, text, pictures, areas and
// the edit boxes.
void BM_FirstPaintOfEveryControl(benchmark::State& state) {
    // Shared() is called only so that the resource folder and the headless window system exist
    // before this page is created.
    Fixture& f = Shared();
    MDialog page;
    page.Create(0, u"page", 0, 0, CRect::FromSize(0, 0, 1280, 720));
    page.ShowWindow(SW_SHOW);
    const char16_t* classes[] = {u"MButton",     u"CImageButton", u"CTextButton",  u"CCheckButton", u"CRadioButton",
                                 u"CSwitchButton", u"CIconButton", u"CTimerButton", u"CHelpButton", u"MText",
                                 u"MPicture",    u"CPhotoFrame",  u"CSliderPicture", u"CGifPicture", u"CArea",
                                 u"MEdit",       u"MRichEdit",    u"MEditEx",      u"CSpinButton"};
    std::vector<MControl*> made;
    int k = 0;
    for (const char16_t* cls : classes) {
        // Controls sit four to a row, 310 apart across and 130 apart down. The last one (k = 18)
        // lands at column 2, row 4, at (640, 540), with its bottom at 650 inside the 720-high
        // page.
        MControl* c = page.CreateControl(cls, 100 + k, CRect::FromSize(20 + (k % 4) * 310, 20 + (k / 4) * 130, 290, 110),
                                         u"Title text", 1, 1);
        // Only controls derived from MControlFont take the button strip. A null result from
        // CreateControl is kept in the list and skipped below.
        if (auto* font = dynamic_cast<MControlFont*>(c)) font->SetImage(u"btn.png", 4);
        made.push_back(c);
        ++k;
    }
    PaintManager& pm = page.GetPaintManager();
    const CRect client = pm.GetClientRect();
    for (auto _ : state) {
        // Each iteration calls SetUpdate(0) on every control and composes the whole client
        // rectangle. Paint is not called, so presenting the window is outside the measurement.
        for (MControl* c : made)
            if (c) c->SetUpdate(0);
        pm.Compose(client);
    }
    state.counters["controls"] = static_cast<double>(made.size());
    // Only this page is torn down; the shared dialog stays for the other benchmarks.
    page.DestroyWindow();
    Manager::PumpMessages();
    (void)f;
}
BENCHMARK(BM_FirstPaintOfEveryControl)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
