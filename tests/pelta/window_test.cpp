// Windows, modal runs, the message loop, menus, popups, the overlay, balloon tips and shadows.
#include "pelta/core/air_bladder.h"
#include "pelta/core/menu.h"
#include "pelta/core/shadow.h"
#include "pelta/core/timer_service.h"

#include <mutex>
#include <thread>
#include "tests/pelta/pelta_fixture.h"

namespace Pelta::testing {
namespace {

// Records the messages other windows post to it.
class OwnerDialog : public HostDialog {
public:
    // Exercises the window layer on the headless desktop: modal runs and their results, owner
    // disabling, quit handling, centring and size limits, menu windows and their items, the
    // progress overlay, balloon tips, drop shadows, paint timers, repaints over a kept backdrop,
    // TimerService and the shadow's alpha kernel. OwnerDialog records the user-range messages
    // other windows post to it, so menu tests can check what a chosen item sends. Most tests open
    // a HostDialog, act through headless input or direct calls, pump with Settle or PumpUntil, and
    // destroy the window at the end.
    std::vector<MSG> posted;
    long OnWindowMessage(unsigned msg, unsigned wParam, long lParam) override {
        // WM_USER_CLOSE is left out so the window's own close requests are not mistaken for posted
        // results, and every message still reaches HostDialog's handling.
        if (msg >= WM_USER && msg != WM_USER_CLOSE) posted.push_back({GetSafeHwnd(), msg, wParam, lParam});
        return HostDialog::OnWindowMessage(msg, wParam, lParam);
    }
};

using WindowTest = PeltaTest;

TEST_F(WindowTest, DoOkAndDoCancelEndTheModalRunWithTheirResult) {
    struct Row {
        void (MDialog::*action)();
        unsigned result;
    } rows[] = {{&MDialog::DoOK, IDOK}, {&MDialog::DoCancel, IDCANCEL}, {&MDialog::DoYes, IDYES}, {&MDialog::DoNo, IDNO}};
    for (const Row& r : rows) {
        HostDialog dialog;
        ASSERT_NE(dialog.Open(), 0u);
        (dialog.*r.action)();
        EXPECT_EQ(dialog.ShowModal(), r.result);
        EXPECT_EQ(dialog.GetSafeHwnd(), 0u) << "closing destroys the window";
    }
    HostDialog never;
    // A dialog that was never opened returns 0xFFFFFFFF from ShowModal.
    EXPECT_EQ(never.ShowModal(), 0xFFFFFFFFu);
}

TEST_F(WindowTest, OwnerIsDisabledWhileTheModalRuns) {
    OwnerDialog owner;
    const HWND ownerWnd = owner.Open();
    owner.AddProbe(1, {0, 0, 100, 100});
    HostDialog dialog;
    ASSERT_NE(dialog.Create(ownerWnd, u"Modal", 0, 0, CRect::FromSize(150, 150, 100, 80)), 0u);
    bool ownerEnabledDuringRun = true;
    // A click on the probe notifies, and the handler records the owner's state during the run
    // before ending it with DoOK.
    dialog.AddProbe(2, {0, 0, 100, 80})->notifyClick = true;
    dialog.onNote = [&](const HostDialog::Note&) {
        ownerEnabledDuringRun = owner.IsWindowEnabled();
        dialog.DoOK();
    };
    // Both clicks are queued before ShowModal and delivered during the run, when the owner is
    // disabled, so the owner's probe never sees a press.
    headless->Click(ownerWnd, 10, 10); // dropped: the owner is disabled
    headless->Click(dialog.GetSafeHwnd(), 10, 10);
    EXPECT_EQ(dialog.ShowModal(), IDOK);
    EXPECT_FALSE(ownerEnabledDuringRun);
    // The owner is enabled again once the run ends.
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_TRUE(Only(owner.log, "down").empty());
    owner.DestroyWindow();
}

TEST_F(WindowTest, QuitDuringAModalRunEndsItAndIsPostedAgain) {
    HostDialog dialog;
    dialog.Open();
    // Quit is posted before the run, so ShowModal returns at once and re-posts the quit with its
    // code, which the next GetMessage returns as false with wParam 3.
    WindowSystem::Current().PostQuit(3);
    dialog.ShowModal();
    MSG msg;
    ASSERT_FALSE(WindowSystem::Current().GetMessage(msg));
    EXPECT_EQ(msg.wParam, 3u);
    dialog.DestroyWindow();
}

TEST_F(WindowTest, AltF4NeverClosesAWindowRunByTheMessageLoop) {
    HostDialog dialog;
    const HWND hwnd = dialog.Open();
    headless->KeyDown(hwnd, VK_MENU);
    headless->KeyDown(hwnd, VK_F4);
    // Alt+F4 followed by a posted WM_CLOSE must not destroy the window while the message loop runs
    // it.
    WindowSystem::Current().Post({hwnd, WM_CLOSE, 0, 0});
    WindowSystem::Current().PostQuit(0);
    Manager::MessageLoop();
    EXPECT_EQ(dialog.GetSafeHwnd(), hwnd);
    EXPECT_NE(Manager::FindWnd(hwnd), nullptr);
    dialog.DestroyWindow();
    // After DestroyWindow the handle is no longer registered with Manager.
    EXPECT_EQ(Manager::FindWnd(hwnd), nullptr);
}

TEST_F(WindowTest, CenteringStaysInsideTheWorkArea) {
    headless->SetWorkArea({0, 0, 800, 600});
    HostDialog owner, child;
    owner.Open(CRect::FromSize(600, 400, 200, 200));
    child.Create(owner.GetSafeHwnd(), u"", 0, 0, CRect::FromSize(0, 0, 300, 100));
    child.CenterWindow();
    // Centred on the owner's middle (700, 500), the child would span x 550..850; its right edge
    // passes 800, so it is shifted left to 500, while y 450..550 already fits.
    EXPECT_EQ(child.GetWindowRect(), CRect::FromSize(500, 450, 300, 100)); // centred on the owner, then clamped
    HostDialog lone;
    lone.Create(0, u"", 0, 0, CRect::FromSize(0, 0, 200, 100));
    lone.CenterWindow();
    // Without an owner the window is centred in the work area: (800 − 200) / 2 = 300 and (600 −
    // 100) / 2 = 250.
    EXPECT_EQ(lone.GetWindowRect(), CRect::FromSize(300, 250, 200, 100));
}

TEST_F(WindowTest, SizeLimitsHoldForProgramResizes) {
    HostDialog dialog;
    dialog.Open(CRect::FromSize(0, 0, 300, 200));
    PaintManager& pm = dialog.GetPaintManager();
    pm.SetWindowMixSize(200, 100);
    pm.SetWindowMaxSize(800, 0); // no height limit
    EXPECT_EQ(pm.GetWindowMinSize(), (CSize{200, 100}));
    EXPECT_EQ(pm.GetWindowManSize(), (CSize{800, 0}));
    struct Row {
        int w, h;
        CSize expected;
    } rows[] = {{100, 50, {200, 100}}, {1000, 2000, {800, 2000}}, {400, 300, {400, 300}}};
    for (const Row& r : rows) {
        dialog.MoveWindow(0, 0, r.w, r.h);
        EXPECT_EQ(pm.GetClientSize(), r.expected) << r.w << "x" << r.h;
    }
    dialog.DestroyWindow();
}

// --- menus ---------------------------------------------------------------------------------------

class MenuTest : public PeltaTest {
protected:
    void SetUp() override {
        PeltaTest::SetUp();
        owner.Open(CRect::FromSize(0, 0, 400, 300));
        menu = new MenuWnd(&owner);
        // The menu opens at (50, 60) with width 200 and posts message 1825 to the owner when an
        // item is chosen.
        menuWnd = menu->Create(owner.GetSafeHwnd(), {50, 60}, 1825, 200);
        ASSERT_NE(menuWnd, 0u);
        copy = menu->AddMenu(u"Copy", 11);
        paste = menu->AddMenu(u"Paste", 12);
        menu->ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        // Once the menu has closed it has deleted itself, so it is only destroyed here while its
        // handle is still registered.
        if (Manager::FindWnd(menuWnd)) menu->DestroyWindow(); // deletes itself
        owner.DestroyWindow();
        PeltaTest::TearDown();
    }
    // The centre is taken from the item's rect, in the menu window's own coordinates.
    CPoint Centre(MControl* c) {
        const CRect r = c->GetRect();
        return {r.left + r.Width() / 2, r.top + r.Height() / 2};
    }

    OwnerDialog owner;
    MenuWnd* menu = nullptr;
    HWND menuWnd = 0;
    MenuItem* copy = nullptr;
    MenuItem* paste = nullptr;
};

TEST_F(MenuTest, WidthGrowsOnlyForItemsWiderThanTheMenu) {
    EXPECT_EQ(menu->GetMenuWidth(), 200);
    // Items are inset two pixels on each side and 35 tall, starting at 6; the window's height of
    // 82 is 76 plus 6.
    EXPECT_EQ(copy->GetRect(), (CRect{2, 6, 198, 41}));
    EXPECT_EQ(paste->GetRect(), (CRect{2, 41, 198, 76}));
    EXPECT_EQ(menu->GetWindowRect(), CRect::FromSize(50, 60, 200, 82));
    menu->AddMenu(u"Restore the factory settings of every profile on this keyboard", 13);
    EXPECT_GT(menu->GetMenuWidth(), 200);
    EXPECT_EQ(menu->GetWindowRect().Width(), menu->GetMenuWidth());
    // The wider item widens the whole menu, and the existing items stretch to stay two pixels in
    // from the new edge.
    EXPECT_EQ(copy->GetRect().right, menu->GetMenuWidth() - 2);
}

TEST_F(MenuTest, ClickingAnItemPostsItsIdAndClosesTheMenu) {
    const CPoint at = Centre(paste);
    headless->MouseMove(menuWnd, at.x, at.y);
    // The click is queued before ShowModal, which handles it and returns once the menu has closed.
    headless->Click(menuWnd, at.x, at.y);
    menu->ShowModal(); // returns once the menu has closed itself (and deleted itself)
    Settle();
    EXPECT_EQ(Manager::FindWnd(menuWnd), nullptr);
    ASSERT_EQ(owner.posted.size(), 1u);
    EXPECT_EQ(owner.posted[0].message, 1825u);
    // The item's id, 12, arrives in lParam, with wParam 0.
    EXPECT_EQ(owner.posted[0].wParam, 0u);
    EXPECT_EQ(owner.posted[0].lParam, 12);
}

TEST_F(MenuTest, PressOnOneItemAndReleaseOnAnotherPostsNothing) {
    const CPoint from = Centre(copy), to = Centre(paste);
    headless->MouseMove(menuWnd, from.x, from.y);
    headless->MouseDown(menuWnd, from.x, from.y);
    headless->MouseMove(menuWnd, to.x, to.y);
    headless->MouseUp(menuWnd, to.x, to.y);
    Settle();
    EXPECT_TRUE(owner.posted.empty());
    EXPECT_NE(Manager::FindWnd(menuWnd), nullptr);
    // A press that ends on another item chooses nothing: the menu stays open and the pressed item
    // returns to state 0.
    EXPECT_EQ(copy->GetState(), 0);
}

TEST_F(MenuTest, ClickingOutsideClosesWithoutPosting) {
    headless->Deactivate(menuWnd); // where the desktop reports the lost activation
    Settle();
    EXPECT_EQ(Manager::FindWnd(menuWnd), nullptr);
    EXPECT_TRUE(owner.posted.empty());
}

TEST_F(MenuTest, PressInAnotherWindowClosesWithoutPosting) {
    headless->Click(owner.GetSafeHwnd(), 350, 250); // also without a window manager
    Settle();
    EXPECT_EQ(Manager::FindWnd(menuWnd), nullptr);
    EXPECT_TRUE(owner.posted.empty());
}

TEST_F(WindowTest, MenuItemStatesFollowTheTable) {
    HostDialog host;
    const HWND hwnd = host.Open();
    // The item spans 0..100 by 0..30, so y 100 lies outside it; its states are 0 normal, 1 hot, 2
    // pressed and 3 disabled.
    auto* item = static_cast<MenuItem*>(host.CreateControl(u"MenuItem", 4, {0, 0, 100, 30}, u"Copy", 1, 1));
    ASSERT_NE(item, nullptr);
    struct Step {
        std::function<void()> act;
        int state;
        size_t clicks;
    } steps[] = {
        {[&] { headless->MouseMove(hwnd, 10, 10); }, 1, 0},                                // move in
        {[&] { headless->MouseMove(hwnd, 10, 100); }, 0, 0},                               // move out
        {[&] { headless->MouseMove(hwnd, 10, 10), headless->MouseDown(hwnd, 10, 10); }, 2, 0}, // press
        {[&] { headless->MouseUp(hwnd, 10, 10); }, 1, 1},                                  // release inside
        {[&] { headless->MouseDown(hwnd, 10, 10), headless->MouseUp(hwnd, 10, 100); }, 0, 1}, // release outside
        {[&] { item->SetEnabled(0); }, 3, 1},
        {[&] { headless->Click(hwnd, 10, 10); }, 3, 1}, // disabled: no reaction
        {[&] { item->SetControlCheck(1), item->SetEnabled(1); }, 2, 1},
    };
    int i = 0;
    for (const Step& s : steps) {
        s.act();
        Settle();
        EXPECT_EQ(item->GetState(), s.state) << "step " << i;
        EXPECT_EQ(host.notes.size(), s.clicks) << "step " << i++;
    }
    EXPECT_EQ(host.notes.front(), (HostDialog::Note{4, NOTIFY_CLICK, 0, 0}));
    host.DestroyWindow();
}

// --- overlay -------------------------------------------------------------------------------------

TEST_F(WindowTest, ProgressAnimatesInStepsOfTwoOrJumpsWhenClose) {
    HostDialog dialog;
    dialog.Open();
    PaintManager& pm = dialog.GetPaintManager();
    pm.SetProgress(10, u"Updating", {});
    // The first value is reached by pumping; after that the shown value sits at 10.
    ASSERT_TRUE(PumpUntil([&] { return pm.GetShownProgress() == 10; }));
    pm.SetProgress(12, u"Updating", {});
    // 12 is only 2 ahead of the shown 10, so the overlay jumps straight there.
    EXPECT_EQ(pm.GetShownProgress(), 12) << "less than 6 ahead: jumps";
    pm.SetProgress(50, u"Updating", {});
    // 50 is 38 ahead, so the shown value stays at 12 until the animation moves it.
    EXPECT_EQ(pm.GetShownProgress(), 12);
    std::vector<int> seen;
    ASSERT_TRUE(PumpUntil([&] {
        // Each distinct shown value is recorded once; starting from 12 and moving by twos, every
        // one is even.
        if (seen.empty() || seen.back() != pm.GetShownProgress()) seen.push_back(pm.GetShownProgress());
        return pm.GetShownProgress() == 50;
    }));
    EXPECT_GT(seen.size(), 3u) << "animated, not one jump";
    for (int v : seen) EXPECT_EQ(v % 2, 0) << v;
    dialog.DestroyWindow();
}

// --- balloon and shadow --------------------------------------------------------------------------

TEST_F(WindowTest, BalloonIgnoresRepeatsAndRefusesForeignHides) {
    HostDialog dialog;
    dialog.Open();
    PaintManager& pm = dialog.GetPaintManager();
    pm.SetAirBladderMsg(u"Saved", {200, 200}, AIRBLADDER_ABOVE);
    MAirBladder* balloon = pm.GetAirBladder();
    ASSERT_NE(balloon, nullptr);
    // An identical message, anchor and side counts as no change.
    pm.SetAirBladderMsg(u"Saved", {200, 200}, AIRBLADDER_ABOVE);
    EXPECT_EQ(balloon->ChangeCount(), 1);
    const CRect above = balloon->GetWindowRect();
    EXPECT_EQ(above.bottom, 200);
    // Above the anchor, the balloon's bottom edge sits on y 200 and its middle within a pixel of x
    // 200.
    EXPECT_LE(std::abs((above.left + above.right) / 2 - 200), 1) << "centred over the anchor";

    pm.SetAirBladderMsg(u"Saved", {200, 200}, AIRBLADDER_RIGHT);
    EXPECT_EQ(balloon->ChangeCount(), 2);
    // To the right, the balloon's left edge sits on the anchor's x.
    EXPECT_EQ(balloon->GetWindowRect().left, 200);

    EXPECT_EQ(pm.ShowAirBladder(1, 7), 1);
    // The balloon was shown under token 7, so a hide under token 8 is refused and returns 0.
    EXPECT_EQ(pm.ShowAirBladder(0, 8), 0);
    EXPECT_TRUE(balloon->IsWindowVisible());
    EXPECT_EQ(pm.ShowAirBladder(0, 7), 1);
    EXPECT_FALSE(balloon->IsWindowVisible());
    dialog.DestroyWindow();
}

TEST_F(WindowTest, ShadowRejectsOutOfRangeValuesAndFollowsItsOwner) {
    HostDialog dialog;
    dialog.Open(CRect::FromSize(100, 100, 200, 150));
    PaintManager& pm = dialog.GetPaintManager();
    pm.CreateShadow(1);
    MShadow* shadow = pm.GetShadow();
    ASSERT_NE(shadow, nullptr);
    // Each out-of-range value is refused with 0 and leaves the shadow as it was: size 0 and
    // position (5, 5).
    EXPECT_EQ(pm.SetSize(36), 0);
    EXPECT_EQ(pm.SetPosition(0, -36), 0);
    EXPECT_EQ(pm.SetSharpness(36), 0);
    EXPECT_EQ(pm.SetDarkness(256), 0);
    EXPECT_EQ(shadow->GetSize(), 0);
    EXPECT_EQ(shadow->GetPosition(), (CPoint{5, 5}));
    // A size within range is accepted.
    EXPECT_EQ(pm.SetSize(4), 1);

    const CRect before = shadow->Window()->GetWindowRect();
    dialog.MoveWindow(130, 90, 200, 150);
    // The dialog moved by (30, −10), from (100, 100) to (130, 90), and the shadow window moved by
    // the same amount.
    EXPECT_EQ(shadow->Window()->GetWindowRect(), before.Offset(30, -10));
    EXPECT_TRUE(shadow->Window()->IsWindowVisible());
    dialog.ShowWindow(SW_HIDE);
    // Hiding the owner hides its shadow too.
    EXPECT_FALSE(shadow->Window()->IsWindowVisible());
    dialog.DestroyWindow();
}

// Painting at once (as a resize or a benchmark does) must not leave a paint timer behind per
// invalidation: a window has at most one on its way.
TEST_F(WindowTest, AWindowHasAtMostOnePendingPaintTimer) {
    HostDialog dialog;
    dialog.Open();
    PaintManager& pm = dialog.GetPaintManager();
    const size_t before = TimerService::Instance().Pending();
    // Each round paints at once between two invalidations, which could otherwise queue a new paint
    // timer each time.
    for (int i = 0; i < 200; ++i) {
        pm.Invalidate();
        pm.Paint();
        pm.Invalidate();
    }
    EXPECT_LE(TimerService::Instance().Pending(), before + 1);
    // The timer's paint still comes: the last invalidation is painted.
    const int paints = pm.PaintCount();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Pumps and dispatches pending messages every 5 ms for up to two seconds, until the paint
    // count shows the timer's paint.
    while (pm.PaintCount() == paints && std::chrono::steady_clock::now() < until) {
        MSG msg;
        while (WindowSystem::Current().PeekMessage(msg)) MWindow::DispatchMessage(msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GT(pm.PaintCount(), paints);
}

// A probe that counts how often it is drawn.
class CountedProbe : public Probe {
public:
    using Probe::Probe;
    // Counts each DrawControl call, so the test can tell whether a control was drawn again.
    int draws = 0;
    void DrawControl(cairo_t* cr, CRect clip) override {
        ++draws;
        Probe::DrawControl(cr, clip);
    }
};

// The window's pixels now, then what a full composition of the same controls gives.
std::pair<std::vector<unsigned char>, std::vector<unsigned char>> FrameAndFullFrame(PaintManager& pm) {
    // Copies the offscreen surface's bytes, stride times height; the flush writes any pending
    // cairo drawing out first.
    auto bytes = [&] {
        cairo_surface_t* s = pm.GetOffscreen();
        cairo_surface_flush(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        return std::vector<unsigned char>(data, data + cairo_image_surface_get_stride(s) * cairo_image_surface_get_height(s));
    };
    // The shown frame is copied before Compose redraws the whole client area into the same
    // surface, so the pair holds the incremental result and the full one.
    auto shown = bytes();
    pm.Compose(pm.GetClientRect());
    return {shown, bytes()};
}

// A control that keeps its backdrop repaints over the copy, without drawing what lies beneath it,
// and the window shows what a full composition shows: after its own change, after a change
// beneath it, after it moves, nested in a container and with a control above it.
TEST_F(WindowTest, RepaintsOverAKeptBackdropShowWhatAFullPaintShows) {
    HostDialog dialog;
    dialog.Open();
    PaintManager& pm = dialog.GetPaintManager();
    auto* beneath = static_cast<CountedProbe*>(
        pm.AddControl(std::make_unique<CountedProbe>(&dialog, 1, CRect{0, 0, 320, 200}, &dialog.log)));
    beneath->colour = 0xFF204080;
    auto* container = static_cast<Probe*>(pm.AddControl(std::make_unique<Probe>(&dialog, 2, CRect{10, 10, 300, 180}, &dialog.log)));
    container->colour = 0x80C02020; // half transparent: the beneath shows through
    // Wholly under the owner: its change reaches no pixel outside the owner's place.
    auto* under = container->Add<Probe>(5u, CRect{30, 30, 60, 60}, &dialog.log);
    under->colour = 0xFF00FFFF;
    // Added after "under", the owner lies above it inside the container, and its half-transparent
    // colour lets what is beneath show through.
    auto* owner = container->Add<CountedProbe>(3u, CRect{20, 20, 200, 120}, &dialog.log);
    owner->colour = 0x8020C020;
    // This probe sits on top of the owner's area, so the owner's repaints must keep it drawn
    // above.
    auto* above = static_cast<Probe*>(pm.AddControl(std::make_unique<Probe>(&dialog, 4, CRect{150, 60, 190, 100}, &dialog.log)));
    above->colour = 0xC0F0F0F0;
    // Marks the owner as the control whose backdrop is kept, which the checks below exercise.
    pm.KeepBackdrop(owner);
    pm.Invalidate();
    Settle();

    const int beneathDraws = beneath->draws, overBackdrop = pm.BackdropPaintCount();
    owner->colour = 0x80E0E020;
    owner->UpdateControl(1, 0);
    Settle();
    EXPECT_EQ(beneath->draws, beneathDraws) << "what lies beneath was drawn again";
    // The owner's repaint used the kept backdrop, which BackdropPaintCount shows by rising.
    EXPECT_GT(pm.BackdropPaintCount(), overBackdrop);
    auto [shown, full] = FrameAndFullFrame(pm);
    EXPECT_TRUE(shown == full) << "after the owner's own change";

    // A change beneath: the copy is stale, the next repaint of the owner must show it.
    Settle();
    // Changing "under" makes the kept copy stale, so the owner's next repaint has to include the
    // new colour.
    under->colour = 0xFFFF00FF;
    under->UpdateControl(1, 0);
    Settle();
    owner->colour = 0x80A010E0;
    owner->UpdateControl(1, 0);
    Settle();
    std::tie(shown, full) = FrameAndFullFrame(pm);
    EXPECT_TRUE(shown == full) << "after a change beneath";

    Settle();
    // After the move the kept backdrop is in the wrong place, and the next repaint must still
    // match a full composition.
    owner->SetRect(CRect{40, 30, 220, 140});
    Settle();
    owner->colour = 0x80F08000;
    owner->UpdateControl(1, 0);
    Settle();
    std::tie(shown, full) = FrameAndFullFrame(pm);
    EXPECT_TRUE(shown == full) << "after the owner moved";
    dialog.DestroyWindow();
}

TEST(TimerServiceTest, TimersFireInDueOrderAndStopCleanly) {
    // A service of its own, separate from the shared instance, keeps other tests' timers out of
    // the counts.
    TimerService service;
    std::mutex m;
    std::vector<int> fired;
    // Many pending timers, started out of order; a stopped one never fires.
    std::vector<uint64_t> tokens;
    for (int delay : {40, 10, 30, 20, 50}) {
        // The callbacks lock m before touching fired, and the test takes the same lock to read it.
        tokens.push_back(service.Start(static_cast<unsigned>(delay), [&, delay] {
            std::lock_guard lock(m);
            fired.push_back(delay);
        }, true));
    }
    service.Stop(tokens[2]); // the 30 ms one
    // A 60-second timer cannot fire within the wait, so it stays pending.
    const uint64_t far = service.Start(60000, [] {}, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    {
        std::lock_guard lock(m);
        // Started in the order 40, 10, 30, 20, 50, the timers fire by due time, without the
        // stopped one.
        EXPECT_EQ(fired, (std::vector<int>{10, 20, 40, 50}));
    }
    // Only the far timer is still pending; fired and stopped timers no longer count.
    EXPECT_EQ(service.Pending(), 1u);
    service.Stop(far);
    EXPECT_EQ(service.Pending(), 0u);
}

TEST(ShadowKernelTest, AlphaFallsFromDarknessToZeroAcrossTheEdge) {
    MShadow shadow; // darkness 150, sharpness 5
    ASSERT_EQ(shadow.SetSize(8), 1); // inner = 3, radius 8
    struct Row {
        double d;
        int alpha;
    } rows[] = {{0, 150}, {2.9, 150}, {3, 150}, {4, 125}, {6, 75}, {8, 25}, {8.5, 0}, {20, 0}};
    // Between 3 and the radius of 8, alpha falls 25 per unit of distance (4 gives 125, 6 gives 75,
    // 8 gives 25); past the radius, at 8.5 and 20, it is 0.
    for (const Row& r : rows) EXPECT_EQ(shadow.KernelAlpha(r.d), r.alpha) << r.d;
    // The input holds red in its low byte; the result puts alpha 0x80 in the top byte and red
    // scaled by 128 / 255, giving 0x80, next to it.
    EXPECT_EQ(MShadow::PreMultiply(0x0000FF, 128), 0x80800000u); // red at half alpha
    CPoint origin;
    SurfacePtr picture = shadow.MakeShadow(40, 20, &origin);
    ASSERT_NE(picture, nullptr);
    // origin gives where the picture starts relative to the shadowed area, so −origin plus the
    // offset 5 plus half the 40×20 size lands on the middle of the shadow, at full darkness.
    const int inside = static_cast<int>(PixelAt(picture.get(), -origin.x + 5 + 20, -origin.y + 5 + 10) >> 24);
    EXPECT_EQ(inside, 150);
    // The picture's corner lies outside the shadow's radius and is fully transparent.
    EXPECT_EQ(PixelAt(picture.get(), 0, 0) >> 24, 0u);
}

} // namespace
} // namespace Pelta::testing
