// Device list, battery gauge, badge and download buttons and the level bar: their state tables,
// input and notifications on the headless window system, and how they look.
#include <algorithm>
#include <functional>

#include "pelta/keyboard/battery_ctrl.h"
#include "pelta/keyboard/device_ctrl.h"
#include "pelta/keyboard/dpi_control.h"
#include "pelta/keyboard/color_button.h"
#include "pelta/controls/check_button.h"
#include "pelta/keyboard/level_ctrl.h"
#include "pelta/keyboard/push_state.h"
#include "pelta/keyboard/status_buttons.h"
#include "pelta/core/factory.h"
#include "pelta/core/text.h"
#include "tests/pelta/golden.h"
#include "tests/pelta/pelta_fixture.h"

namespace Pelta::testing {
namespace {

using Note = HostDialog::Note;

// Colours drawn at alpha 254 land premultiplied on the window: compare red, green, blue within 2.
bool SameRgb(ARGB got, ARGB want) {
    // Shifts 0, 8 and 16 pick the blue, green and red bytes; the alpha byte at shift 24 is never
    // compared. A channel off by 2 passes, one off by 3 fails the whole colour.
    for (int shift : {0, 8, 16})
        if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 2) return false;
    // Reached only when all three channels are within tolerance.
    return true;
}

// --- the push-button table, without pixels -----------------------------------------------------

TEST(PushStateTest, WalksTheTransitionTable) {
    // Each row starts a fresh PushState from a given state and flag, feeds one event and checks
    // the next state, the notification bits and the cursor it asks for; the row text names the
    // look each state number stands for.
    const struct {
        int from;
        PushEvent event;
        bool enabled, inside, clickWithoutPress;
        int to;
        // 0 means the step must send no notification.
        unsigned notify;
        // Unset means the step must leave the cursor as it is.
        CursorKind cursor;
        const char* row;
    } rows[] = {
        {0, PushEvent::Move, true, true, false, 1, 0, CursorKind::Hand, "hover on entering"},
        {1, PushEvent::Move, true, false, false, 0, 0, CursorKind::Arrow, "normal on leaving"},
        {2, PushEvent::Move, true, false, false, 2, 0, CursorKind::Unset, "a pressed button keeps its look"},
        {1, PushEvent::Press, true, true, false, 2, NOTIFY_PRESS, CursorKind::Hand, "press inside"},
        {0, PushEvent::Press, true, false, false, 0, 0, CursorKind::Unset, "press outside does nothing"},
        {2, PushEvent::Release, true, true, false, 1, NOTIFY_CLICK, CursorKind::Unset, "release after a press clicks"},
        {1, PushEvent::Release, true, true, false, 1, 0, CursorKind::Unset, "release without a press does not"},
        {1, PushEvent::Release, true, true, true, 1, NOTIFY_CLICK, CursorKind::Unset, "unless the button says so"},
        {2, PushEvent::Release, true, false, false, 0, 0, CursorKind::Unset, "release outside cancels"},
        {3, PushEvent::Press, false, true, false, 3, 0, CursorKind::Unset, "disabled ignores a press"},
        {3, PushEvent::Move, false, true, false, 3, 0, CursorKind::Unset, "disabled ignores a move"},
    };
    for (const auto& r : rows) {
        // A new PushState per row keeps the rows independent, so their order does not matter.
        PushState s{r.from, r.clickWithoutPress};
        // Enabled and inside are passed with each call rather than stored in the state.
        const PushTransition step = s.Next(r.event, r.enabled, r.inside);
        // Streaming the row text names the failing row in the gtest output.
        EXPECT_EQ(step.state, r.to) << r.row;
        EXPECT_EQ(step.notify, r.notify) << r.row;
        EXPECT_EQ(step.cursor, r.cursor) << r.row;
    }
    // ForEnabled gives the state a control starts in from its enable flag.
    EXPECT_EQ(PushState::ForEnabled(0), PUSH_DISABLED);
    EXPECT_EQ(PushState::ForEnabled(1), PUSH_NORMAL);
}

// --- controls in a window ----------------------------------------------------------------------

class StatusTest : public PeltaTest {
protected:
    // A 360 x 260 headless window; every control in these tests is placed inside it.
    void SetUp() override {
        PeltaTest::SetUp();
        hwnd = host.Open(CRect::FromSize(0, 0, 360, 260));
        // An ASSERT in SetUp stops the test before its body runs against a missing window.
        ASSERT_NE(hwnd, 0u);
    }
    void TearDown() override {
        // The window goes before the base TearDown, so its controls are gone before the fixture's
        // shared state is released.
        host.DestroyWindow();
        PeltaTest::TearDown();
    }
    // Builds a control through the dialog's factory by class name; dynamic_cast yields null if the
    // factory made another type, which records a failure here while callers still ASSERT_TRUE the
    // result before using it.
    template <class T> T* Make(const char16_t* className, unsigned id, CRect rect, const std::u16string& text = u"") {
        auto* c = dynamic_cast<T*>(host.CreateControl(className, id, rect, text, 1, 1));
        EXPECT_NE(c, nullptr) << "the factory makes " << ToUtf8(className);
        return c;
    }
    // The backing surface of the headless window, where every paint lands.
    cairo_surface_t* Screen() { return static_cast<HeadlessWindow*>(host.Native())->Screen(); }
    ARGB At(int x, int y) {
        // Settling first lets pending messages and paints run, so the pixel reflects the latest
        // state change.
        Settle();
        return PixelAt(Screen(), x, y);
    }
    // A picture drawn by the test, written into the skin folder.
    void WritePicture(const std::string& name, int w, int h, const std::function<void(cairo_t*)>& paint) {
        // The callback paints into a fresh ARGB surface, which is saved as a PNG under the skin
        // folder where the controls' SetImage calls look up files by name.
        SurfacePtr s = CreateArgbSurface(w, h);
        ContextPtr cr(cairo_create(s.get()));
        paint(cr.get());
        cairo_surface_write_to_png(s.get(), Skin(name).c_str());
    }
    std::vector<Note> NotesOf(unsigned id) const {
        std::vector<Note> out;
        // Keeps the host's notifications for one control id in the order they arrived, so notes
        // from other controls cannot disturb a comparison.
        std::copy_if(host.notes.begin(), host.notes.end(), std::back_inserter(out), [&](const Note& n) { return n.id == id; });
        return out;
    }

    HostDialog host;
    HWND hwnd = 0;
};

// Frame 0 of the state strip is drawn for listed entries and frame 1 for connected ones, as the
// pixel checks below show.
constexpr ARGB kListed = 0xFF404860, kConnected = 0xFF2E8B57;

// Each step runs in order on the same list and builds on the state left by the step before, so
// reordering the steps changes every expectation after the move. The test expects an entry added
// with true to start in state 2 and the others in state 0; only state-1 entries count as
// connected, and connected entries are laid out before listed ones. Example: after connecting 300,
// K300 takes row 0 and the listed T201 drops to row 1.
TEST_F(StatusTest, DeviceListStatesCountsAndRows) {
    auto* list = Make<CDeviceCtrl>(u"CDeviceCtrl", 10, CRect::FromSize(10, 10, 200, 200));
    ASSERT_TRUE(list);
    list->AddDevice(u"K100", 0, 0, 100, false);
    list->AddDevice(u"T201", 0, 0, 201, true);
    list->AddDevice(u"T201 twin", 0, 0, 201, false); // same type: never reached by SetDeviceState
    list->AddDevice(u"K300", 0, 0, 300, false);

    // One action followed by the count, current type, per-entry states and layout rectangles
    // expected after it.
    struct Step {
        std::function<void()> op;
        int count, curType;
        std::vector<int> states;
        std::vector<CRect> rects; // relative to the control
        const char* row;
    };
    // Rows are 38 pixels tall and start 50 apart, leaving a 12-pixel gap between row 0 (y 0..37)
    // and row 1 (y 50..87).
    const CRect row0(0, 0, 200, 38), row1 = row0.Offset(0, 50);
    const std::vector<Step> steps = {
        {[] {}, 0, 0, {0, 2, 0, 0}, {{}, {}, {}, {}}, "listed but none connected: nothing laid out"},
        {[&] { list->SetDeviceState(300, 1); }, 1, 300, {0, 2, 0, 1}, {{}, row1, {}, row0}, "connected first, then listed"},
        {[&] { list->SetDeviceState(201, 1); }, 2, 201, {0, 1, 0, 1}, {{}, row0, {}, row1}, "first of the type only"},
        {[&] { list->SetDeviceState(201, 0); }, 1, 201, {0, 0, 0, 1}, {{}, {}, {}, row0}, "state 0 keeps the current"},
        {[&] { list->SetDeviceState(999, 1); }, 1, 201, {0, 0, 0, 1}, {{}, {}, {}, row0}, "unknown type changes nothing"},
        {[&] { list->ResetAllState(); }, 1, 201, {0, 0, 0, 0}, {{}, {}, {}, {}}, "reset keeps the count and current"},
        {[&] { list->SetDeviceState(100, 1); }, 1, 100, {1, 0, 0, 0}, {row0, {}, {}, {}}, "the next state recounts"},
        {[&] { list->ClearList(); }, 0, 0, {}, {}, "cleared"},
    };
    for (const Step& s : steps) {
        s.op();
        EXPECT_EQ(list->GetConnectCount(), s.count) << s.row;
        EXPECT_EQ(list->GetCurDeviceType(), s.curType) << s.row;
        std::vector<int> states;
        std::vector<CRect> rects;
        // Entries are read in the order they were added, not the order they are drawn.
        for (const DeviceItem& item : list->GetItems()) states.push_back(item.state), rects.push_back(item.rect);
        EXPECT_EQ(states, s.states) << s.row;
        EXPECT_EQ(rects, s.rects) << s.row;
    }
    // After clearing, neither a chosen nor a hovered entry remains.
    EXPECT_EQ(list->GetCurIndex(), -1);
    EXPECT_EQ(list->GetHoverIndex(), -1);
}

TEST_F(StatusTest, DeviceListClicksReportTheEntryDrawnThere) {
    // A strip of two 30 x 38 frames, matching the row height.
    WriteStrip("img_device_state.png", 30, 38, {kListed, kConnected});
    auto* list = Make<CDeviceCtrl>(u"CDeviceCtrl", 10, CRect::FromSize(10, 10, 200, 200));
    ASSERT_TRUE(list);
    // SetImage returns 1 once the two-frame strip is loaded.
    ASSERT_EQ(list->SetImage(u"img_device_state.png", 2), 1);
    list->AddDevice(u"K100", 0, 0, 100, true);
    list->AddDevice(u"T201", 0, 0, 201, true);
    // Sampled before anything is laid out, so it is the plain background under the list.
    const ARGB background = At(100, 30);

    headless->Click(hwnd, 100, 30); // entries listed, none connected: an empty area
    Settle();
    EXPECT_TRUE(NotesOf(10).empty());
    EXPECT_EQ(At(100, 30), background);

    list->SetDeviceState(201, 1); // T201 in the first row, K100 listed in the second
    EXPECT_EQ(At(100, 14), kConnected);
    EXPECT_EQ(At(100, 64), kListed);
    EXPECT_EQ(At(100, 110), background) << "below the last row";
    // The list sits at (10, 10), so row 1 covers window y 60..97; y 70 lands in row 1, where K100
    // is drawn, and the hover index reports K100's list index 0, not the row number.
    headless->MouseMove(hwnd, 100, 70);
    Settle();
    EXPECT_EQ(list->GetHoverIndex(), 0);
    EXPECT_EQ(static_cast<HeadlessWindow*>(host.Native())->Cursor(), CursorKind::Hand);
    // y 70 hits K100 (index 0) and y 20 hits T201 in row 0 (index 1); y 52 falls in the 48..59 gap
    // and must send nothing, so exactly two PRESS notes carry list indices 0 and 1.
    headless->Click(hwnd, 100, 70);
    headless->Click(hwnd, 100, 20);
    headless->Click(hwnd, 100, 52); // the gap between rows
    Settle();
    EXPECT_EQ(NotesOf(10), (std::vector<Note>{{10, NOTIFY_PRESS, 0, 0}, {10, NOTIFY_PRESS, 1, 0}}));
    EXPECT_EQ(list->GetCurDeviceType(), 201);

    // Once disabled, the same click on K100's row must add no note.
    list->SetEnabled(0);
    headless->Click(hwnd, 100, 70);
    Settle();
    EXPECT_EQ(NotesOf(10).size(), 2u) << "disabled: no input";
}

// A keyboard found but not accessible is drawn (even with none connected), between the connected
// and the listed ones, but cannot be chosen: there is nothing to open.
TEST_F(StatusTest, DeviceListShowsAnEntryWithoutAccessThatCannotBeChosen) {
    WriteStrip("img_device_state.png", 30, 38, {kListed, kConnected});
    auto* list = Make<CDeviceCtrl>(u"CDeviceCtrl", 10, CRect::FromSize(10, 10, 200, 200));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->SetImage(u"img_device_state.png", 2), 1);
    list->SetNoAccessNote(u"not accessible");
    list->AddDevice(u"K100", 0, 0, 100, true);
    list->AddDevice(u"T201", 0, 0, 201, true);
    const ARGB background = At(100, 30);

    // An entry without access is neither counted as connected nor made current.
    list->SetDeviceState(100, DEVICE_NO_ACCESS);
    EXPECT_EQ(list->GetConnectCount(), 0);
    EXPECT_EQ(list->GetCurDeviceType(), 0);
    const CRect row0(0, 0, 200, 38);
    std::vector<CRect> rects;
    for (const DeviceItem& item : list->GetItems()) rects.push_back(item.rect);
    // Both entries still get rows here: K100 in row 0 and the listed T201 in row 1.
    EXPECT_EQ(rects, (std::vector<CRect>{row0, row0.Offset(0, 50)}));
    Settle();
    EXPECT_NE(At(100, 14), background) << "the entry without access is drawn";
    // Hovering and clicking the entry without access must neither set a hover index nor notify.
    headless->MouseMove(hwnd, 100, 20);
    headless->Click(hwnd, 100, 20);
    Settle();
    EXPECT_EQ(list->GetHoverIndex(), -1);
    EXPECT_TRUE(NotesOf(10).empty()) << "an entry without access is not pressed";

    list->SetDeviceState(201, DEVICE_CONNECTED); // connected first, then the one without access
    rects.clear();
    for (const DeviceItem& item : list->GetItems()) rects.push_back(item.rect);
    EXPECT_EQ(rects, (std::vector<CRect>{row0.Offset(0, 50), row0}));
    EXPECT_EQ(list->GetCurDeviceType(), 201);
}

// A second thread keeps resetting and reconnecting entries while the window thread moves the
// pointer, which makes the list hit-test and repaint against a list that is changing under it.
TEST_F(StatusTest, DeviceListTakesStateChangesFromAnotherThreadWhilePainting) {
    auto* list = Make<CDeviceCtrl>(u"CDeviceCtrl", 10, CRect::FromSize(10, 10, 200, 200));
    ASSERT_TRUE(list);
    // Types 0..7, so each value of i % 8 below matches exactly one entry.
    for (int t = 0; t < 8; ++t) list->AddDevice(u"Model", 0, 0, t, true);
    std::atomic<bool> stop{false};
    std::thread device([&] {
        // stop is checked only at the top of the loop, so every pass ends with both calls done and
        // exactly one entry connected.
        for (int i = 0; !stop; ++i) {
            list->ResetAllState();
            list->SetDeviceState(i % 8, 1);
            (void)list->GetCurDeviceType();
        }
    });
    for (int i = 0; i < 30; ++i) {
        headless->MouseMove(hwnd, 50 + i, 20 + (i * 7) % 180);
        // The predicate never holds, so each call just pumps messages until its limit of 5 runs
        // out.
        PumpUntil([] { return false; }, 5);
    }
    stop = true;
    // Joining before the final check means no state change is still in flight, which makes the
    // count of 1 certain.
    device.join();
    Settle();
    EXPECT_EQ(list->GetConnectCount(), 1);
}

TEST_F(StatusTest, BatteryShowsTheFillClippedToTheLevelOrTheChargeIcon) {
    // The control is handed backslash-separated names below and is expected to find these files in
    // the icon folder.
    std::filesystem::create_directories(Skin("icon"));
    // A 40 x 20 outline: white everywhere, then the 36 x 16 interior erased to transparent,
    // leaving a 2-pixel white border.
    WritePicture("icon/bkg.png", 40, 20, [](cairo_t* cr) {
        MRender::DrawColor(cr, {0, 0, 40, 20}, 0xFFFFFFFF);
        MRender::DrawColor(cr, {2, 2, 38, 18}, 0x00000000);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_rectangle(cr, 2, 2, 36, 16);
        cairo_fill(cr);
    });
    // The fill covers the same 36 x 16 interior the outline left open.
    WritePicture("icon/fill.png", 40, 20, [](cairo_t* cr) { MRender::DrawColor(cr, {2, 2, 38, 18}, 0xFF20C040); });
    WriteStrip("icon/charge.png", 10, 10, {0xFFFFD000});
    auto* battery = static_cast<BatteryCtrl*>(host.CreateControl(u"BatteryCtrl", 46, CRect::FromSize(20, 20, 80, 30), u"", 1, 1));
    ASSERT_TRUE(battery) << "a dialog may make the gauge";
    // A missing picture makes SetImage return 0.
    EXPECT_EQ(battery->SetImage(u"icon\\missing.png", 1), 0);
    ASSERT_EQ(battery->SetImage(u"icon\\bkg.png", 1), 1);
    EXPECT_EQ(battery->SetBatteryIcon(u"icon\\fill.png", u"icon\\charge.png"), 1);
    // Taken to the right of the 40-pixel picture, inside the gauge, before any level is set.
    const ARGB background = At(75, 24);

    // Window x 30 and 50 are gauge x 10 and 30. Fill width is level x 40 / 100 in integer
    // arithmetic, so level 50 fills x 0..19: x 10 is green and x 30 is not.
    const struct {
        int level, charging;
        int storedLevel, fillWidth;
        bool fillAt10, fillAt30, chargeIcon;
        const char* row;
    } rows[] = {
        {50, 0, 50, 20, true, false, false, "half: the left 20 of 40 pixels"},
        {74, 0, 74, 29, true, false, false, "74 x 40 / 100 = 29 pixels"},
        {100, 0, 100, 40, true, true, false, "full"},
        {0, 0, 0, 0, false, false, false, "empty: outline only"},
        {150, 0, 100, 40, true, true, false, "above 100 reads as full"},
        {-20, 0, 0, 0, false, false, false, "below 0 reads as empty"},
        {50, 1, 50, 20, false, false, true, "charging: no fill, the charge icon beside"},
    };
    for (const auto& r : rows) {
        battery->SetBatteryInfo(r.level, r.charging);
        EXPECT_EQ(battery->GetLevel(), r.storedLevel) << r.row;
        EXPECT_EQ(battery->FillWidth(), r.fillWidth) << r.row;
        // Rows 2 and 17 of the gauge miss the centred text; the outline's border is at row 0.
        EXPECT_EQ(At(30, 23) == 0xFF20C040u, r.fillAt10) << r.row;
        EXPECT_EQ(At(50, 23) == 0xFF20C040u, r.fillAt30) << r.row;
        // Gauge row 0 is the white border in every case, charging included.
        EXPECT_EQ(At(30, 20), 0xFFFFFFFFu) << r.row << ": the outline";
        EXPECT_EQ(At(70, 30) == 0xFFFFD000u, r.chargeIcon) << r.row << ": icon at x = 40 + 5, centred";
    }
    // Level 0 not charging: no "%" text over the empty outline.
    battery->SetBatteryInfo(0, 0);
    Settle();
    // With the interior erased and no text, every pixel inside the outline must equal the
    // background sampled before any level was set.
    for (int x = 23; x < 57; ++x)
        for (int y = 23; y < 37; ++y) ASSERT_EQ(PixelAt(Screen(), x, y), background) << x << "," << y;
}

TEST_F(StatusTest, UpgradeButtonClicksAndShowsItsBadge) {
    // Four frames in order: normal, hover, pressed and disabled, as the checks below name them.
    WriteStrip("btn_apply.png", 100, 30, {0xFF303030, 0xFF505050, 0xFF707070, 0xFF909090});
    // Created through the dialog, the factory yields null for this class.
    EXPECT_EQ(host.CreateControl(u"UpgradeButton", 241, CRect::FromSize(20, 60, 100, 30), u"", 1, 1), nullptr)
        << "made for panels only";
    // The factory's Panel kind is the one that makes this button; AddControl hands back the
    // pointer so the test can use it.
    auto* button = dynamic_cast<UpgradeButton*>(
        host.GetPaintManager().AddControl(ControlFactory::Create(u"UpgradeButton", ControlFactory::Panel, &host, 242,
                                                                 CRect::FromSize(20, 20, 100, 30), u"", 1, 1)));
    ASSERT_TRUE(button);
    ASSERT_EQ(button->SetImage(u"btn_apply.png", 4), 1);
    // The button spans window x 20..119 and y 20..49, so (110, 23) is in its top-right area where
    // the badge will go.
    EXPECT_EQ(At(110, 23), 0xFF303030u);
    EXPECT_EQ(At(60, 35), 0xFF303030u);

    button->SetUpgradeStatus(1);
    EXPECT_EQ(button->GetUpgradeStatus(), 1);
    EXPECT_EQ(At(112, 28) , 0xFFFF0000u) << "the red disc in the top-right corner";
    EXPECT_EQ(At(60, 35), 0xFF303030u) << "the rest of the button";
    // (101, 21) is inside the button but outside the disc's circle, so it keeps the frame colour.
    EXPECT_EQ(At(101, 21), 0xFF303030u) << "outside the disc's circle";

    headless->MouseMove(hwnd, 60, 35);
    EXPECT_EQ(At(60, 35), 0xFF505050u) << "hover frame";
    EXPECT_EQ(At(112, 28), 0xFFFF0000u) << "the badge is in every frame";
    headless->MouseDown(hwnd, 60, 35);
    EXPECT_EQ(At(60, 35), 0xFF707070u);
    // Press then release inside sends PRESS and then CLICK.
    headless->MouseUp(hwnd, 60, 35);
    headless->MouseDown(hwnd, 60, 35);
    // A second press sends PRESS, but the release outside the button sends no CLICK and returns it
    // to the normal state.
    headless->MouseUp(hwnd, 300, 200); // released outside: no click
    Settle();
    EXPECT_EQ(NotesOf(242), (std::vector<Note>{{242, NOTIFY_PRESS, 0, 0}, {242, NOTIFY_CLICK, 0, 0}, {242, NOTIFY_PRESS, 0, 0}}));
    EXPECT_EQ(button->GetState(), PUSH_NORMAL);

    button->SetUpgradeStatus(0);
    EXPECT_EQ(At(112, 28), 0xFF303030u) << "no badge";
    button->SetEnabled(0);
    EXPECT_EQ(At(60, 35), 0xFF909090u) << "disabled frame";
    // Disabled, a click adds no note and the count stays at the 3 recorded above.
    headless->Click(hwnd, 60, 35);
    Settle();
    EXPECT_EQ(NotesOf(242).size(), 3u);
}

TEST_F(StatusTest, DownloadButtonTurnsIntoAProgressBar) {
    // The second frame doubles as the progress fill, as the filled pixels below show.
    WriteStrip("btn_dl.png", 100, 30, {0xFF303030, 0xFF2080F0, 0xFF707070, 0xFF909090});
    auto* button = dynamic_cast<DownloadButton*>(host.GetPaintManager().AddControl(ControlFactory::Create(
        u"DownloadButton", ControlFactory::Panel, &host, 243, CRect::FromSize(20, 20, 100, 30), u"", 1, 1)));
    ASSERT_TRUE(button);
    ASSERT_EQ(button->SetImage(u"btn_dl.png", 4), 1);
    // A missing icon file makes SetIconImage return 0.
    EXPECT_EQ(button->SetIconImage(u"missing.png", 4), 0);
    EXPECT_EQ(button->SetIconImage(u"btn_dl.png", 4), 1);

    // Window x 25, 65 and 115 are button x 5, 45 and 95; on the 100-pixel button each percent
    // fills one pixel, so 40 fills x 0..39 and x 45 keeps the normal frame.
    const struct {
        int set, stored;
        ARGB at5, at45, at95;
        const char* row;
    } rows[] = {
        {40, 40, 0xFF2080F0, 0xFF303030, 0xFF303030, "left 40 of 100 pixels filled"},
        {100, 100, 0xFF2080F0, 0xFF2080F0, 0xFF2080F0, "complete"},
        {250, 100, 0xFF2080F0, 0xFF2080F0, 0xFF2080F0, "above 100 stops at full"},
        {0, 0, 0xFF303030, 0xFF303030, 0xFF303030, "0: the ordinary button"},
        {-3, 0, 0xFF303030, 0xFF303030, 0xFF303030, "negative: the ordinary button"},
    };
    for (const auto& r : rows) {
        button->SetDownloadProcess(r.set);
        EXPECT_EQ(button->GetDownloadProcess(), r.stored) << r.row;
        EXPECT_EQ(At(25, 22), r.at5) << r.row;
        EXPECT_EQ(At(65, 22), r.at45) << r.row;
        EXPECT_EQ(At(115, 22), r.at95) << r.row;
    }
    // While in progress the hover and pressed looks are not shown, but clicks still count.
    button->SetDownloadProcess(40);
    headless->MouseDown(hwnd, 90, 40);
    EXPECT_EQ(At(90, 22), 0xFF303030u);
    headless->MouseUp(hwnd, 90, 40);
    Settle();
    EXPECT_EQ(NotesOf(243), (std::vector<Note>{{243, NOTIFY_PRESS, 0, 0}, {243, NOTIFY_CLICK, 0, 0}}));
}

TEST_F(StatusTest, LevelBarClampsAndReportsClickedSegments) {
    auto* level = Make<MLevelCtrl>(u"MLevelCtrl", 50, CRect::FromSize(10, 10, 160, 40));
    ASSERT_TRUE(level);
    // 16 values in 160 pixels: segments 5 wide, 5 apart.
    const struct {
        int value, stored;
    } clamps[] = {{7, 7}, {-4, 0}, {99, 15}, {15, 15}, {0, 0}};
    // With the default range the test expects values clamped into 0..15: -4 gives 0 and 99 gives
    // 15.
    for (const auto& c : clamps) {
        level->SetLevelValue(c.value);
        EXPECT_EQ(level->GetLevelValue(), c.stored) << c.value;
    }
    // Segment i starts at window x 10 + 10 x i and is 12 tall, so segment 3 spans x 40..44 and y
    // 10..21.
    EXPECT_EQ(level->SegmentRect(0), CRect::FromSize(10, 10, 5, 12));
    EXPECT_EQ(level->SegmentRect(3), CRect::FromSize(40, 10, 5, 12));

    // Each click names the window point, the notes expected and the level after it; a note carries
    // the new level in its third field.
    const struct {
        int x, y;
        std::vector<Note> notes;
        int level;
        const char* row;
    } clicks[] = {
        {42, 15, {{50, NOTIFY_CLICK, 3, 0}}, 3, "segment 3"},
        {42, 15, {}, 3, "the same level again: nothing"},
        {47, 15, {}, 3, "a gap between segments"},
        {12, 30, {}, 3, "below the bar, in the text"},
        {165, 15, {}, 3, "right of the last segment"},
        {162, 15, {{50, NOTIFY_CLICK, 15, 0}}, 15, "the last segment"},
        {10, 10, {{50, NOTIFY_CLICK, 0, 0}}, 0, "the first pixel of the first"},
    };
    for (const auto& c : clicks) {
        // Cleared before each click so every row's expected notes stand alone.
        host.notes.clear();
        headless->Click(hwnd, c.x, c.y);
        Settle();
        EXPECT_EQ(NotesOf(50), c.notes) << c.row;
        EXPECT_EQ(level->GetLevelValue(), c.level) << c.row;
    }
    // After the last click the level is 0, so only segment 0 is lit; segment 2 at x 30..34 stays
    // unlit.
    EXPECT_TRUE(SameRgb(At(12, 15), 0xFFFFE100)) << "lit segment inside its grey edge";
    EXPECT_TRUE(SameRgb(At(10, 10), 0xFFA0A0A0));
    EXPECT_TRUE(SameRgb(At(32, 15), 0xFFA0A0A0)) << "unlit segment";

    // The setter leaves the level outside a new range alone; the next set clamps.
    level->SetRangeValue(0, 100);
    level->SetTitle(u"Speed ");
    // With the range 0..100, the caption ends in a percent sign.
    level->SetLevelValue(55);
    EXPECT_EQ(level->Caption(), u"Speed 55%");
    level->SetRangeValue(1, 5);
    EXPECT_EQ(level->GetLevelValue(), 55);
    // With the range 1..5 the test expects no percent sign.
    EXPECT_EQ(level->Caption(), u"Speed 55");
    // 0 is below the new minimum, so the set clamps it to 1.
    level->SetLevelValue(0);
    EXPECT_EQ(level->GetLevelValue(), 1);
    level->SetRangeValue(5, 1); // inverted: no segment, no change
    level->SetLevelValue(3);
    EXPECT_EQ(level->GetLevelValue(), 1);
    // With the inverted range there is no segment to draw or hit, so the click below leaves the
    // level at 1.
    EXPECT_TRUE(level->SegmentRect(3).IsRectEmpty());
    headless->Click(hwnd, 12, 15);
    Settle();
    EXPECT_EQ(level->GetLevelValue(), 1);
}

TEST_F(StatusTest, DpiTilesCheckOneOfTheirGroupAndRelayTheirChildren) {
    WriteStrip("btn_checkbox.png", 20, 20, {0xFF101010, 0xFF202020, 0xFF303030, 0xFF404040, 0xFF505050, 0xFF606060, 0xFF707070, 0xFF808080});
    WriteStrip("dpi_tile.png", 20, 20, {0xFF334455, 0xFF8899AA});
    // Tiles are built directly rather than through the factory; each is 100 x 70, placed at y 10.
    auto add = [&](unsigned id, int x) {
        auto* tile = static_cast<DPIControl*>(host.GetPaintManager().AddControl(
            std::make_unique<DPIControl>(&host, id, CRect::FromSize(x, 10, 100, 70), u"", 1, 1)));
        tile->SetImage(u"dpi_tile.png", 2);
        return tile;
    };
    DPIControl* a = add(70, 10);
    DPIControl* b = add(71, 120);
    DPIControl* c = add(72, 230);
    c->SetGroupName(u"dpicontrol"); // another group: names are case-sensitive
    c->SetCheck(1);
    ASSERT_TRUE(a->GetCheckBox() && a->GetSwatch());
    // Tile a spans x 10..109 and y 10..79; its check box takes the lower left (x 10..33) and its
    // swatch the right edge (x 90..109).
    EXPECT_EQ(a->GetCheckBox()->GetRect(), CRect(10, 40, 34, 80));
    EXPECT_EQ(a->GetSwatch()->GetRect(), CRect(90, 45, 110, 75));
    EXPECT_EQ(dynamic_cast<CCheckButton*>(a->GetCheckBox())->GetCheck(), 1) << "created checked";
    EXPECT_EQ(a->GetSwatch()->GetCheck(), 1);
    EXPECT_EQ(a->GetDPIValue(), 500);
    EXPECT_EQ(a->GetGroupName(), u"DPIControl");
    // (60, 60) lies between the check box and the swatch, so it hits the tile itself.
    EXPECT_EQ(At(60, 60), 0xFF334455u) << "unchecked frame";

    headless->Click(hwnd, 60, 60); // the tile itself
    Settle();
    EXPECT_EQ(a->GetCheck(), 1);
    EXPECT_EQ(At(60, 60), 0xFF8899AAu) << "checked frame";
    // Checking b unchecks a in the same group, while c, in a group whose name differs only in
    // case, stays checked.
    headless->Click(hwnd, 170, 60);
    Settle();
    const struct {
        DPIControl* tile;
        int check;
    } checks[] = {{a, 0}, {b, 1}, {c, 1}};
    for (const auto& r : checks) EXPECT_EQ(r.tile->GetCheck(), r.check) << r.tile->GetControlID();
    EXPECT_TRUE(host.notes.empty()) << "pressing a tile notifies nobody";

    headless->Click(hwnd, 20, 60); // a's check box
    headless->Click(hwnd, 100, 60); // a's swatch
    Settle();
    // The tile forwards its children's notifications under its own id, ahead of the child's own
    // note, with the fourth field naming the child: 1 for the check box (id 30), 2 for the swatch
    // (id 31).
    EXPECT_EQ(host.notes, (std::vector<Note>{{70, NOTIFY_CLICK, 0, 1}, {30, NOTIFY_CLICK, 0, 0},
                                             {70, NOTIFY_PRESS, 0, 2}, {31, NOTIFY_PRESS, 0, 0},
                                             {70, NOTIFY_CLICK, 0, 2}, {31, NOTIFY_CLICK, 0, 0}}));
    EXPECT_EQ(dynamic_cast<CCheckButton*>(a->GetCheckBox())->GetCheck(), 0);

    // The tile's colour is passed on to its swatch.
    a->SetColor(0x00FF00);
    EXPECT_EQ(a->GetSwatch()->GetColor(), 0x00FF00u);
    EXPECT_EQ(a->SetCheck(0), 1);
    a->SetDPIValue(1600);
    EXPECT_EQ(a->GetDPIValue(), 1600);
}

TEST_F(StatusTest, StatusControlsPicture) {
    WriteStrip("img_device_state.png", 30, 38, {kListed, kConnected});
    WriteStrip("btn_apply.png", 24, 24, {0xFF3A5F8F, 0xFF4A7FBF, 0xFF2A4F7F, 0xFF606060});
    WriteStrip("btn_dl.png", 24, 24, {0xFF3A3A3A, 0xFF2E8B57, 0xFF2A2A2A, 0xFF606060});
    // A stroked white outline plus a small filled block on its right edge.
    WritePicture("bkg.png", 40, 20, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_line_width(cr, 2);
        cairo_rectangle(cr, 1, 1, 36, 18);
        cairo_stroke(cr);
        cairo_rectangle(cr, 37, 6, 3, 8);
        cairo_fill(cr);
    });
    WritePicture("fill.png", 38, 20, [](cairo_t* cr) { MRender::DrawColor(cr, {3, 3, 35, 17}, 0xFF20C040); });

    auto* list = Make<CDeviceCtrl>(u"CDeviceCtrl", 10, CRect::FromSize(10, 10, 160, 140));
    list->SetImage(u"img_device_state.png", 2);
    list->SetFont(u"Arial", 16, FontStyleBold);
    list->AddDevice(u"Vantrel K100", 0, 0, 100, true);
    list->AddDevice(u"Vantrel T201", 0, 0, 201, true);
    // Not connected, so this entry gets no row and is not drawn.
    list->AddDevice(u"Hidden", 0, 0, 300, false);
    list->SetDeviceState(201, 1);

    auto* battery = Make<BatteryCtrl>(u"BatteryCtrl", 46, CRect::FromSize(190, 10, 80, 20));
    battery->SetImage(u"bkg.png", 1);
    battery->SetBatteryIcon(u"fill.png", u"none.png");
    battery->SetFont(u"Arial", 12, 0);
    battery->SetBatteryInfo(60, 0);

    // Made through the factory's Panel kind, as the single button tests require.
    auto* upgrade = dynamic_cast<UpgradeButton*>(host.GetPaintManager().AddControl(ControlFactory::Create(
        u"UpgradeButton", ControlFactory::Panel, &host, 241, CRect::FromSize(190, 50, 120, 32), u"Update", 1, 1)));
    upgrade->SetImage(u"btn_apply.png", 4);
    upgrade->SetFont(u"Arial", 14, 0);
    upgrade->SetUpgradeStatus(1);

    auto* download = dynamic_cast<DownloadButton*>(host.GetPaintManager().AddControl(ControlFactory::Create(
        u"DownloadButton", ControlFactory::Panel, &host, 243, CRect::FromSize(190, 100, 120, 32), u"Download", 1, 1)));
    download->SetImage(u"btn_dl.png", 4);
    download->SetFont(u"Arial", 14, 0);
    download->SetDownloadProcess(65);

    auto* level = Make<MLevelCtrl>(u"MLevelCtrl", 50, CRect::FromSize(10, 170, 200, 40));
    level->SetRangeValue(0, 9);
    level->SetTitle(u"Level ");
    level->SetFont(u"Arial", 13, 0);
    level->SetLevelValue(6);
    Settle();
    // Compares the whole window with a stored picture, within the given tolerances.
    EXPECT_TRUE(MatchesGolden(Screen(), "kb_status_controls", 48, 120));
}

} // namespace
} // namespace Pelta::testing
