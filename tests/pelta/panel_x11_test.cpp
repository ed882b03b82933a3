// Drop-downs and sliders in a real window on the X server (Xvfb), driven by the real pointer.
#include "pelta/controls/combo_box.h"
#include "pelta/controls/slider.h"
#include "pelta/core/sdl_window_system.h"
#include "tests/pelta/pelta_fixture.h"

// After everything else: Xlib's macros (None, Bool, ...) clash with C++ names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace Pelta::testing {
namespace {

// Each test runs against a real SDL window system on the X server and keeps its own Xlib
// connection only so that XTest can inject pointer events; SetUp skips rather than fails when
// DISPLAY is unset.
class PanelX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (scripts/test starts Xvfb)";
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        // SDL opens its own connection to the display; installing it makes it the window system
        // that every dialog and control below is created on.
        auto sdl = SdlWindowSystem::Open();
        ASSERT_NE(sdl, nullptr) << "SDL cannot open the X display";
        WindowSystem::Install(std::move(sdl));
    }
    void TearDown() override {
        // display stays null when SetUp skipped before opening it, so the close is guarded;
        // TearDown still runs after a skip.
        if (display) XCloseDisplay(display);
        WindowSystem::Install(nullptr);
    }
    // Runs the message loop for a fixed time instead of until idle, because the X server delivers
    // faked events asynchronously; it sleeps 2 ms only when a pump handled nothing.
    static void Pump(int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until)
            if (!Manager::PumpMessages()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    void MoveTo(CPoint screen) {
        // Screen -1 means the current screen, and XSync makes sure the server has applied the
        // motion before the loop is pumped.
        XTestFakeMotionEvent(display, -1, screen.x, screen.y, CurrentTime);
        XSync(display, False);
        Pump(60);
    }
    void Button(bool down) {
        // Button 1 is the left button; each change of state gets its own sync and 100 ms pump, so
        // press and release arrive as separate messages.
        XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
        XSync(display, False);
        Pump(100);
    }
    void ClickAt(CPoint screen) {
        MoveTo(screen);
        Button(true);
        Button(false);
    }
    Display* display = nullptr;
};

TEST_F(PanelX11Test, DropDownOpenedByAClickClosesOnAClickOutside) {
    HostDialog dialog;
    ASSERT_NE(dialog.Create(0, u"Pelta", 0, 0, CRect::FromSize(60, 40, 360, 300)), 0u);
    auto* combo = static_cast<MComboBox*>(dialog.CreateControl(u"MComboBox", 5, CRect::FromSize(20, 20, 200, 30), u"", 1, 1));
    ASSERT_NE(combo, nullptr);
    // Items are "Row 0" to "Row 6" with data 0 to 6; building the digit from u'0' + i only works
    // while i stays below 10.
    for (int i = 0; i < 7; ++i) combo->AddItem(u"Row " + std::u16string(1, static_cast<char16_t>(u'0' + i)), i);
    dialog.ShowWindow(SW_SHOW);
    Pump(500);
    const CRect placed = dialog.GetWindowRect();

    // The point (60, 35) from the dialog's corner lies inside the combo box, which spans 20..220
    // across and 20..50 down.
    ClickAt({placed.left + 60, placed.top + 35});
    Pump(300);
    ASSERT_EQ(combo->IsOpen(), 1);
    CComboBoxWnd* drop = combo->GetDropDown();
    ASSERT_NE(drop, nullptr);
    const HWND dropWnd = drop->GetSafeHwnd();
    ASSERT_NE(Manager::FindWnd(dropWnd), nullptr);
    const CRect list = drop->GetWindowRect();
    // The list is capped at five rows of 30 even with seven items, plus 12, so 162 high.
    EXPECT_EQ(list.Height(), 5 * 30 + 12); // 7 items: 5 rows
    const CRect work = WindowSystem::Current().WorkArea();
    EXPECT_GE(list.top, work.top);
    EXPECT_LE(list.bottom, work.bottom);

    // A click on the dialog outside the drop-down closes it without choosing.
    ClickAt({placed.left + 300, placed.top + 250});
    Pump(300);
    EXPECT_EQ(Manager::FindWnd(dropWnd), nullptr) << "the drop-down closed";
    EXPECT_EQ(combo->IsOpen(), 0);
    // -1 means nothing was chosen, and the empty notes show the close sent no click either.
    EXPECT_EQ(combo->GetCurSel(), -1);
    EXPECT_TRUE(dialog.notes.empty());

    // Opened again, a click on its third row chooses it.
    ClickAt({placed.left + 60, placed.top + 35});
    Pump(300);
    ASSERT_EQ(combo->IsOpen(), 1);
    const CRect again = combo->GetDropDown()->GetWindowRect();
    // The third row's middle: 6 above the first row, two rows of 30, then half a row of 15, so 81
    // below the list's top.
    ClickAt({again.left + 40, again.top + 6 + 2 * 30 + 15});
    Pump(300);
    EXPECT_EQ(combo->GetCurSel(), 2);
    EXPECT_EQ(combo->IsOpen(), 0);
    EXPECT_EQ(dialog.notes, (std::vector<HostDialog::Note>{{5, NOTIFY_CLICK, 2, 0}}));
    dialog.DestroyWindow();
}

TEST_F(PanelX11Test, SliderDraggedWithThePointerReportsItsValues) {
    HostDialog dialog;
    ASSERT_NE(dialog.Create(0, u"Pelta", 0, 0, CRect::FromSize(60, 40, 360, 200)), 0u);
    auto* slider = static_cast<MSlider*>(dialog.CreateControl(u"MSlider", 6, CRect::FromSize(30, 40, 240, 60), u"", 1, 1));
    ASSERT_NE(slider, nullptr);
    dialog.ShowWindow(SW_SHOW);
    Pump(500);
    const CRect placed = dialog.GetWindowRect();
    // The thumb (36 wide) starts at the left; press on it and drag right in steps, then back.
    MoveTo({placed.left + 40, placed.top + 50});
    Button(true);
    // The moves visit x = 40, 70, ..., 250; for x = 100 the formula below gives 70 x 11 / 204 =
    // 770 / 204, which truncates to 3.
    for (int x = 40; x <= 250; x += 30) MoveTo({placed.left + x, placed.top + 55});
    MoveTo({placed.left + 60, placed.top + 55});
    Button(false);
    std::vector<unsigned> positions;
    for (const auto& n : dialog.notes)
        if (n.code == NOTIFY_POSITION) positions.push_back(n.wParam);
    // (x - 30) x 11 / 204 for x = 70, 100, ..., 250, then 60.
    EXPECT_EQ(positions, (std::vector<unsigned>{2, 3, 5, 7, 8, 10, 1}));
    ASSERT_FALSE(dialog.notes.empty());
    // The release reports a click carrying the final value, 1 from x = 60, as wParam.
    EXPECT_EQ(dialog.notes.back(), (HostDialog::Note{6, NOTIFY_CLICK, 1, 0}));
    EXPECT_EQ(slider->GetProgress(), 1);
    dialog.DestroyWindow();
}

} // namespace
} // namespace Pelta::testing
