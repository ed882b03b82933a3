// The button family on the headless window system: each control's state table walked with real
// input, its notifications, and the edge cases of groups and failing pictures.
#include "pelta/controls/area.h"
#include "pelta/controls/button.h"
#include "pelta/controls/check_button.h"
#include "pelta/controls/icon_button.h"
#include "pelta/controls/image_button.h"
#include "pelta/controls/picture.h"
#include "pelta/controls/static_text.h"
#include "pelta/controls/switch_button.h"
#include "pelta/controls/text_button.h"
#include "pelta/controls/timer_button.h"
#include <fstream>

#include "pelta/core/air_bladder.h"
#include "tests/pelta/controls_fixture.h"

namespace Pelta::testing {
namespace {

const std::vector<ARGB> kFour = {0xFF202020, 0xFF404040, 0xFF606060, 0xFF808080};

struct Row {
    std::string action;
    int x, y;
    int state;                  // expected state (= frame shown) after the action
    std::vector<unsigned> codes; // notifications it caused
};

// Adds Walk, which drives a control through a table of rows and checks its state, its
// notifications and, optionally, the frame on screen after each row.
class ButtonTest : public ControlsTest {
protected:
    // Walks rows against a button whose state is read by state(); frames are checked on screen at
    // probe when colours are given (frame k shows colours[k]).
    template <class F> void Walk(const std::vector<Row>& rows, F state, CPoint probe = {-1, -1},
                                 const std::vector<ARGB>& colours = {}) {
        // Each row clears host.notes first, so Codes() holds only the notifications that this
        // row's action caused.
        for (const Row& r : rows) {
            host.notes.clear();
            Do(r.action, r.x, r.y);
            EXPECT_EQ(state(), r.state) << r.action << " " << r.x << "," << r.y;
            EXPECT_EQ(Codes(), r.codes) << r.action << " " << r.x << "," << r.y;
            // With no colours the probe point is never read. When colours are given, the state
            // indexes them, so every expected state must be below colours.size().
            if (!colours.empty()) {
                EXPECT_EQ(ScreenAt(probe.x, probe.y), colours[static_cast<size_t>(r.state)]) << r.action;
            }
        }
    }
};

// PushButtonStep is tested as a pure function of state, pressed flag, event and inside flag, with
// no window involved. Going by these rows, 0 is idle, 1 hovered and 2 pressed.
TEST(PushButtonStepTest, TableRows) {
    struct Case {
        int state;
        bool pressed;
        PushEvent event;
        bool inside;
        PushStep out;
    };
    // Press inside goes from 0 to 2 with a press notification. Release inside while pressed goes
    // from 2 to 1 with a click. Release outside while pressed drops to 0 with no click. A release
    // without a press never clicks.
    const Case cases[] = {
        {0, false, PushEvent::Move, true, {1, false, false}},   {1, false, PushEvent::Move, false, {0, false, false}},
        {2, true, PushEvent::Move, false, {2, false, false}},   {0, false, PushEvent::Press, true, {2, true, false}},
        {0, false, PushEvent::Press, false, {0, false, false}}, {2, true, PushEvent::Release, true, {1, false, true}},
        {1, false, PushEvent::Release, true, {1, false, false}}, {2, true, PushEvent::Release, false, {0, false, false}},
    };
    for (const Case& c : cases) {
        const PushStep s = PushButtonStep(c.state, c.pressed, c.event, c.inside);
        EXPECT_EQ(s.state, c.out.state);
        EXPECT_EQ(s.notifyPress, c.out.notifyPress);
        EXPECT_EQ(s.notifyClick, c.out.notifyClick);
    }
}

TEST_F(ButtonTest, PushButtonsWalkTheirStateTableWithRealInput) {
    WriteStrip("btn.png", 20, 20, kFour);
    // Both classes must pass the same walk. The u16string name is narrowed unit by unit for the
    // trace, which is enough for these ASCII names.
    for (const std::u16string cls : {u"MButton", u"CImageButton"}) {
        SCOPED_TRACE(std::string(cls.begin(), cls.end()));
        auto* b = Make<MButton>(cls, 7, CRect::FromSize(10, 10, 20, 20), u"");
        ASSERT_TRUE(b);
        // SetImage returns 1 when the strip loads. The 4 is the frame count, one frame per state,
        // matching kFour.
        ASSERT_EQ(b->SetImage(u"btn.png", 4), 1);
        Settle();
        // The probe at (19,19) is the last pixel of the 20 by 20 frame drawn at (10,10). Each
        // row's state therefore also selects the colour expected there.
        Walk({{"move", 15, 15, 1, {}},
              {"move", 100, 100, 0, {}},
              {"down", 15, 15, 2, {NOTIFY_PRESS}},
              {"up", 16, 16, 1, {NOTIFY_CLICK}},
              // Release outside a pressed button: no click, back to frame 0.
              {"down", 15, 15, 2, {NOTIFY_PRESS}},
              {"move", 100, 100, 2, {}},
              {"up", 100, 100, 0, {}},
              {"leave", 0, 0, 0, {}}},
             [&] { return b->GetState(); }, {19, 19}, kFour);
        // Disabled, the button shows frame 3. A click then leaves the state at 3 and yields no
        // notifications.
        b->SetControlEnabled(0);
        Settle();
        EXPECT_EQ(ScreenAt(19, 19), kFour[3]);
        Walk({{"click", 15, 15, 3, {}}}, [&] { return b->GetState(); });
        // Removing the button frees id 7 and its rectangle for the next class in the loop.
        host.GetPaintManager().RemoveControl(b);
        Settle();
    }
}

// The 40 by 30 button draws 20 by 20 frames, so (19,19) falls inside frame 0 and (25,25) would
// only match if the frame were stretched.
TEST_F(ButtonTest, ImageButtonDrawsFramesUnscaledAndTheIconCentred) {
    WriteStrip("btn.png", 20, 20, kFour);
    WriteStrip("icon.png", 6, 6, {0xFFFF0000, 0xFF00FF00});
    auto* b = Make<CImageButton>(u"CImageButton", 7, CRect::FromSize(10, 10, 40, 30));
    ASSERT_TRUE(b);
    b->SetImage(u"btn.png", 4);
    EXPECT_EQ(b->SetIconImage(u"icon.png", 2), 1);
    Settle();
    EXPECT_EQ(ScreenAt(10 + 19, 10 + 19), kFour[0]); // natural size at the top-left
    EXPECT_NE(ScreenAt(10 + 25, 10 + 25), kFour[0]); // not stretched
    // Icon frame 0 at x = (40 - 6) / 2 + 2 = 19, y = (30 - 6) / 2 - 4 = 8.
    EXPECT_EQ(ScreenAt(10 + 19, 10 + 8), 0xFFFF0000u);
    // The 6 by 6 icon spans x 19 to 24 and y 8 to 13. (24,13) is its last pixel and (25,14) is
    // just past it.
    EXPECT_EQ(ScreenAt(10 + 24, 10 + 13), 0xFFFF0000u);
    EXPECT_NE(ScreenAt(10 + 25, 10 + 14), 0xFFFF0000u);
}

TEST_F(ButtonTest, PicturesThatDoNotLoadLeaveOnlyTheTitle) {
    auto* b = Make<MButton>(u"MButton", 7, CRect::FromSize(10, 10, 80, 30), u"OK");
    ASSERT_TRUE(b);
    // Both setters return 0 for a missing file, and 0 again for a file that is not a picture.
    EXPECT_EQ(b->SetImage(u"missing.png", 4), 0);
    EXPECT_EQ(b->SetIconImage(u"missing.png", 4), 0);
    std::filesystem::path bad = Skin("bad.png");
    { std::ofstream(bad) << "not a picture"; }
    EXPECT_EQ(b->SetImage(u"bad.png", 4), 0);
    Settle();
    // Without pictures the button still presses and clicks on a plain click.
    Do("click", 20, 20);
    EXPECT_EQ(Codes(), (std::vector<unsigned>{NOTIFY_PRESS, NOTIFY_CLICK}));
    // Before it has a window a control takes no strip.
    MButton loose(nullptr, 1, CRect::FromSize(0, 0, 10, 10), u"", 1, 1);
    // The strip is written before the call, so the 0 comes from the control lacking a window, not
    // from a missing file.
    WriteStrip("btn.png", 20, 20, kFour);
    EXPECT_EQ(loose.SetImage(u"btn.png", 4), 0);
}

TEST_F(ButtonTest, ImageButtonBalloonFollowsHover) {
    WriteStrip("btn.png", 20, 20, kFour);
    auto* b = Make<CImageButton>(u"CImageButton", 7, CRect::FromSize(10, 10, 20, 20), u"Help text");
    ASSERT_TRUE(b);
    // In this mode, hovering shows the balloon with the control's title as its text. Moving away
    // hides it again.
    b->SetAlrBladderMode(AIRBLADDER_AT_RIGHT);
    Settle();
    Do("move", 15, 15);
    MAirBladder* balloon = pm().GetAirBladder();
    ASSERT_TRUE(balloon);
    EXPECT_TRUE(balloon->IsWindowVisible());
    EXPECT_EQ(balloon->GetText(), u"Help text");
    Do("move", 200, 100);
    EXPECT_FALSE(balloon->IsWindowVisible());

    // Mode 0: no balloon at all.
    auto* quiet = Make<CImageButton>(u"CImageButton", 8, CRect::FromSize(60, 10, 20, 20), u"Quiet");
    Do("move", 65, 15);
    EXPECT_FALSE(balloon->IsWindowVisible());
    // The quiet button still enters its hover state 1 even though no balloon appears.
    EXPECT_EQ(quiet->GetState(), 1);
}


// Eight frames: the first four differ in blue, the last four in green. Going by the walk below,
// states 0 to 3 are unchecked and 4 to 7 checked, with hover +1, pressed +2 and disabled +3.
const std::vector<ARGB> kEight = {0xFF000010, 0xFF000020, 0xFF000030, 0xFF000040,
                                  0xFF001000, 0xFF002000, 0xFF003000, 0xFF004000};

TEST_F(ButtonTest, CheckBoxWalksItsTable) {
    WriteStrip("check.png", 16, 16, kEight);
    auto* c = Make<CCheckButton>(u"CCheckButton", 3, CRect::FromSize(10, 10, 100, 20), u"Check");
    ASSERT_TRUE(c);
    ASSERT_EQ(c->SetImage(u"check.png", 8), 1);
    Settle();
    // Unlike push buttons, the check box sends no press notification. A click only comes on a
    // release inside, which flips the check and moves the state into the checked half, e.g. 2 + 3
    // = 5.
    Walk({{"move", 15, 15, 1, {}},
          {"down", 15, 15, 2, {}},
          {"up", 15, 15, 5, {NOTIFY_CLICK}}, // checked, hovered
          {"down", 15, 15, 6, {}},           // pressed while checked
          {"move", 200, 100, 6, {}},
          {"up", 200, 100, 4, {}},           // released outside: still checked, no click
          {"move", 15, 15, 5, {}},
          {"move", 200, 100, 4, {}}},
         [&] { return c->GetState(); }, {12, 20}, kEight);
    EXPECT_EQ(c->GetCheck(), 1);
    // Space toggles while it has the focus; it sends the new check.
    host.notes.clear();
    // The focus comes from the earlier clicks on this control.
    Key(VK_SPACE);
    EXPECT_EQ(c->GetCheck(), 0);
    EXPECT_EQ(host.notes, (std::vector<HostDialog::Note>{{3, NOTIFY_TOGGLE, 0, 0}}));
    EXPECT_EQ(c->SetCheck(1), 1);
    c->SetControlEnabled(0);
    Settle();
    // Checked and disabled is frame 4 + 3 = 7.
    EXPECT_EQ(c->GetState(), 7);
    EXPECT_EQ(ScreenAt(12, 20), kEight[7]);
    EXPECT_EQ(c->SetCheck(0), 1) << "disabled: unchanged";
    c->SetControlEnabled(1);
    // Re-enabling restores the checked, unhovered frame 4, because the check stayed at 1 while
    // disabled.
    EXPECT_EQ(c->GetState(), 4);
}

TEST_F(ButtonTest, RadioGroupClearsSiblingsHiddenAndDisabledToo) {
    WriteStrip("check.png", 16, 16, kEight);
    std::vector<CRadioButton*> r;
    for (unsigned i = 0; i < 5; ++i) {
        r.push_back(Make<CRadioButton>(u"CRadioButton", 20 + i, CRect::FromSize(10, 10 + 25 * static_cast<int>(i), 80, 20), u"R"));
        ASSERT_TRUE(r.back());
        r.back()->SetImage(u"check.png", 8);
        // Group names compare case-sensitively, so "G" forms a separate group.
        r.back()->SetGroupName(i < 4 ? u"g" : u"G"); // the last is another group (case matters)
        // SetControlCheck checks all five without touching siblings. This gives the click below
        // something to clear, including the hidden r[2] and the disabled r[3].
        r.back()->SetControlCheck(1);
    }
    r[2]->SetVisible(0);
    r[3]->SetControlEnabled(0);
    Settle();
    host.notes.clear();
    // (15,15) lies in r[0], the first radio at y 10.
    Do("click", 15, 15);
    EXPECT_EQ(Codes(), (std::vector<unsigned>{NOTIFY_CLICK}));
    EXPECT_EQ(r[0]->GetCheck(), 1);
    for (int i : {1, 2, 3}) EXPECT_EQ(r[i]->GetCheck(), 0) << i;
    EXPECT_EQ(r[3]->GetState(), 3) << "disabled look kept";
    EXPECT_EQ(r[4]->GetCheck(), 1) << "other group untouched";
    // Clicking a checked radio keeps it checked.
    Do("click", 15, 15);
    EXPECT_EQ(r[0]->GetCheck(), 1);
    // IsClass also matches the name without the leading C.
    EXPECT_TRUE(r[0]->IsClass(u"RadioButton"));
    // SetCheck goes through the group; SetControlCheck does not.
    r[1]->SetCheck(1);
    EXPECT_EQ(r[0]->GetCheck(), 0);
    r[0]->SetControlCheck(1);
    EXPECT_EQ(r[1]->GetCheck(), 1);
}

TEST_F(ButtonTest, SwitchToggleAndIconGroup) {
    WriteStrip("on.png", 10, 10, {0xFF00FF00, 0xFF00EE00, 0xFF00DD00, 0xFF00CC00});
    WriteStrip("off.png", 10, 10, {0xFFFF0000, 0xFFEE0000, 0xFFDD0000, 0xFFCC0000});
    auto* sw = Make<CSwitchButton>(u"CSwitchButton", 4, CRect::FromSize(10, 10, 30, 20));
    ASSERT_TRUE(sw);
    // The switch takes two strips of four frames. Unchecked, it shows the off strip, so frame 0 is
    // red.
    EXPECT_EQ(sw->SetImage(u"on.png", u"off.png", 4), 1);
    Settle();
    EXPECT_EQ(ScreenAt(12, 20), 0xFFFF0000u);
    // Pressing keeps state 1 rather than moving to a pressed frame. Releasing inside clicks and
    // flips the check.
    Walk({{"move", 12, 15, 1, {}}, {"down", 12, 15, 1, {}}, {"up", 12, 15, 1, {NOTIFY_CLICK}}},
         [&] { return sw->GetState(); });
    EXPECT_EQ(host.notes.back().lParam, 1) << "the new check";
    EXPECT_EQ(ScreenAt(12, 20), 0xFF00EE00u) << "on strip, hover frame";
    // Releasing outside returns to state 0 without a click, so the check stays 1.
    Walk({{"down", 12, 15, 1, {}}, {"up", 200, 100, 0, {}}}, [&] { return sw->GetState(); });
    EXPECT_EQ(sw->GetCheck(), 1);
    sw->SetCheck(0);
    Settle();
    EXPECT_EQ(ScreenAt(12, 20), 0xFFFF0000u);

    WriteStrip("tool.png", 40, 40, kFour);
    std::vector<CIconButton*> tools;
    for (unsigned i = 0; i < 3; ++i) {
        tools.push_back(Make<CIconButton>(u"CIconButton", 40 + i, CRect::FromSize(60 + 45 * static_cast<int>(i), 60, 40, 40), u""));
        tools.back()->SetImage(u"tool.png", 4);
    }
    tools[2]->SetControlEnabled(0);
    // Both other members start down, to show that the click clears one and not the other.
    tools[1]->SetDownState(1);
    tools[2]->SetDownState(1);
    Settle();
    host.notes.clear();
    // (70,70) lies in tools[0], which spans x 60 to 99.
    Do("click", 70, 70);
    EXPECT_EQ(Codes(), (std::vector<unsigned>{NOTIFY_PRESS, NOTIFY_CLICK}));
    EXPECT_EQ(tools[0]->GetDownState(), 1);
    EXPECT_EQ(tools[1]->GetDownState(), 0) << "visible, enabled member cleared";
    EXPECT_EQ(tools[2]->GetDownState(), 1) << "disabled members are not part of the group";
    Do("move", 200, 200);
    // A down button shows frame 1 once the pointer has left.
    EXPECT_EQ(tools[0]->GetShownFrame(), 1) << "down shows frame 1 after the pointer left";
    tools[0]->SetCheck(1);
    Settle();
    // Checked shows frame 3. (80,80) is still inside tools[0].
    EXPECT_EQ(tools[0]->GetShownFrame(), 3);
    EXPECT_EQ(ScreenAt(80, 80), kFour[3]);
}

// Overriding NowMs lets the test set the clock in milliseconds instead of waiting on real time.
class ClockedTimerButton : public CTimerButton {
public:
    using CTimerButton::CTimerButton;
    int64_t now = 0;

protected:
    int64_t NowMs() const override { return now; }
};

TEST_F(ButtonTest, TimerButtonCountsDownAndClicksItself) {
    auto* t = static_cast<ClockedTimerButton*>(pm().AddControl(
        std::make_unique<ClockedTimerButton>(&host, 6, CRect::FromSize(10, 10, 120, 30), u"Retry", 1, 1)));
    host.SetMTimer(10);
    t->SetRun(1);
    // The title gets the remaining seconds in parentheses.
    EXPECT_EQ(t->GetShownText(), u"Retry(10s)");
    t->now = 3500;
    // 10000 − 3500 = 6500 ms is shown as 7s, so part seconds round up.
    EXPECT_EQ(t->GetShownText(), u"Retry(7s)");
    Settle();
    EXPECT_TRUE(host.notes.empty());
    t->now = 10000;
    // At zero the button clicks itself on a timer tick, stops, and restores the bare title.
    ASSERT_TRUE(PumpUntil([&] { return !host.notes.empty(); }));
    EXPECT_EQ(Codes(), (std::vector<unsigned>{NOTIFY_CLICK}));
    EXPECT_EQ(t->IsRun(), 0);
    EXPECT_EQ(t->GetShownText(), u"Retry");
    // A click stops a running countdown.
    t->SetRun(1);
    Do("click", 20, 20);
    EXPECT_EQ(t->IsRun(), 0);
    host.notes.clear();
    t->now = 30000;
    Settle();
    // After the click stopped the countdown, passing the old deadline sends nothing.
    EXPECT_TRUE(host.notes.empty());
    host.KillMTimer();
}

TEST_F(ButtonTest, GifPlaysOnTicksAndASingleFrameIgnoresRunState) {
    WriteGif("anim.gif", 8, 8, 3);
    WriteGif("still.gif", 8, 8, 1);
    auto* gif = Make<CGifPicture>(u"CGifPicture", 7, CRect::FromSize(10, 10, 16, 16));
    auto* still = Make<CGifPicture>(u"CGifPicture", 8, CRect::FromSize(40, 10, 16, 16));
    ASSERT_TRUE(gif && still);
    ASSERT_EQ(gif->SetImage(u"anim.gif", 1), 1);
    ASSERT_EQ(still->SetImage(u"still.gif", 1), 1);
    EXPECT_EQ(gif->GetFrameCount(), 3);
    // A one-frame picture does not animate even when asked to run.
    still->SetRunState(1, 0);
    EXPECT_EQ(still->IsAnimate(), 0);
    // The second argument sets the starting frame, here the last of three. The next advance must
    // therefore wrap to 0.
    gif->SetRunState(1, 2);
    EXPECT_EQ(gif->GetActiveFrame(), 2);
    host.SetMTimer(5);
    ASSERT_TRUE(PumpUntil([&] { return gif->GetActiveFrame() == 0; })) << "wraps after the last frame";
    const int ticks = pm().TickCount();
    ASSERT_TRUE(PumpUntil([&] { return gif->GetActiveFrame() == 1; }));
    // Frames advance no more often than every fifth timer tick.
    EXPECT_GE(pm().TickCount() - ticks, 5) << "every fifth tick";
    gif->SetRunState(0, 0);
    Settle();
    EXPECT_EQ(ScreenAt(14, 14), 0xFFFF0000u) << "frame 0 stretched over the control";
    host.KillMTimer();
    // Mouse-move mode: runs while the pointer is inside, stops at frame 0 when it leaves.
    gif->SetMouseMoveActive(true);
    Do("move", 14, 14);
    EXPECT_EQ(gif->IsAnimate(), 1);
    Do("move", 200, 200);
    EXPECT_EQ(gif->IsAnimate(), 0);
    EXPECT_EQ(gif->GetActiveFrame(), 0);
    // A failed load leaves the picture with no frames.
    EXPECT_EQ(still->SetImage(u"nothing.gif", 1), 0);
    EXPECT_EQ(still->GetFrameCount(), 0);
}

TEST_F(ButtonTest, PictureShowModesAndSlide) {
    // 4 x 4 picture: red left half, blue right half.
    WriteStrip("pic.png", 2, 4, {0xFFFF0000, 0xFF0000FF});
    struct Case {
        int mode;
        unsigned h, v;
        CPoint red, blue, none; // relative to the control (40 x 20); none shows the background
    };
    // h 0, 1 and 2 align left, centre and right, and v 0, 4 and 8 align top, centre and bottom.
    // For example, centred gives x = (40 − 4) / 2 = 18 and y = (20 − 4) / 2 = 8. Tile repeats
    // every 4 pixels, so (4,4) starts a second red half and 39 mod 4 = 3 is blue. A none of −1
    // skips the background check because the picture covers the whole control.
    const Case cases[] = {
        {SHOW_NORMAL, 0, 0, {0, 0}, {3, 3}, {5, 5}},
        {SHOW_NORMAL, 2, 8, {36, 16}, {39, 19}, {0, 0}},
        {SHOW_NORMAL, 1, 4, {18, 8}, {21, 11}, {0, 0}},
        {SHOW_TILE, 0, 0, {4, 4}, {39, 19}, {-1, -1}},
        {SHOW_STRETCH, 0, 0, {0, 0}, {39, 19}, {-1, -1}},
    };
    unsigned id = 50;
    for (const Case& c : cases) {
        auto* p = Make<MPicture>(u"MPicture", id++, CRect::FromSize(100, 100, 40, 20));
        ASSERT_TRUE(p);
        ASSERT_EQ(p->SetImage(u"pic.png", 1), 1);
        p->SetAlignment(c.h, c.v);
        p->SetShowMode(c.mode);
        Settle();
        EXPECT_EQ(ScreenAt(100 + c.red.x, 100 + c.red.y), 0xFFFF0000u) << c.mode << " " << c.h;
        EXPECT_EQ(ScreenAt(100 + c.blue.x, 100 + c.blue.y), 0xFF0000FFu) << c.mode << " " << c.h;
        if (c.none.x >= 0) {
            const ARGB bg = ScreenAt(100 + c.none.x, 100 + c.none.y);
            EXPECT_NE(bg, 0xFFFF0000u);
            EXPECT_NE(bg, 0xFF0000FFu);
        }
        // Each case reuses the same rectangle, so the previous picture is removed first.
        pm().RemoveControl(p);
        Settle();
    }
    auto* missing = Make<MPicture>(u"MPicture", 60, CRect::FromSize(10, 10, 10, 10));
    EXPECT_EQ(missing->SetImage(u"nope.png", 1), 0);
    EXPECT_FALSE(missing->HasPicture());

    auto* slide = Make<CSliderPicture>(u"CSliderPicture", 61, CRect::FromSize(100, 100, 40, 20));
    ASSERT_EQ(slide->SetImage(u"pic.png", 1), 1);
    slide->SetShowMode(SHOW_STRETCH);
    // Going by the checks below, the slide starts with the right edge showing no blue. It runs
    // until IsRun drops to 0, with progress at 100 and the full stretched picture in place.
    slide->SetRun(1, SLIDER_FROM_LEFT);
    Settle();
    EXPECT_NE(ScreenAt(139, 110), 0xFF0000FFu) << "nothing in view yet";
    host.SetMTimer(2);
    ASSERT_TRUE(PumpUntil([&] { return slide->IsRun() == 0; }));
    host.KillMTimer();
    Settle();
    EXPECT_EQ(slide->GetProgress(), 100);
    EXPECT_EQ(ScreenAt(139, 110), 0xFF0000FFu);
    EXPECT_EQ(ScreenAt(100, 110), 0xFFFF0000u);
}

TEST_F(ButtonTest, TextMarksAndAreas) {
    struct Case {
        std::u16string title, mark;
        int start;
        size_t begin, end;
    };
    // FindMark returns the half-open range of the first mark at or after start, e.g. "F1" at 6
    // ends at 8. Absent marks, a start past the end and an empty mark all give npos for both ends.
    const Case cases[] = {
        {u"Press F1 for help", u"F1", 0, 6, 8},
        {u"F1 and F1", u"F1", 1, 7, 9}, // at or after the start index
        {u"nothing", u"F1", 0, std::u16string::npos, std::u16string::npos},
        {u"short", u"s", 99, std::u16string::npos, std::u16string::npos},
        {u"empty mark", u"", 0, std::u16string::npos, std::u16string::npos},
    };
    for (const Case& c : cases) {
        const MText::Split s = MText::FindMark(c.title, c.mark, c.start);
        EXPECT_EQ(s.begin, c.begin);
        EXPECT_EQ(s.end, c.end);
    }
    auto* text = Make<MText>(u"MText", 70, CRect::FromSize(10, 10, 200, 24), u"Press F1 for help");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->IsEnabled(), 0) << "static text takes no input";
    text->SetTextColor(0xFFFFFFFF);
    text->SetMarkText(u"F1", 0xFFFF8000, 0);
    Settle();
    const int paints = pm().PaintCount();
    // Setting the same mark again leaves PaintCount unchanged.
    text->SetMarkText(u"F1", 0xFFFF8000, 0); // the same: no repaint
    Settle();
    EXPECT_EQ(pm().PaintCount(), paints);
    // The mark is drawn in its own colour somewhere after "Press ".
    const int markLeft = 10 + MRender::GetTextBounds(text->GetFontSpec(), u"Press ").cx;
    bool orange = false;
    for (int x = markLeft; x < markLeft + 40; ++x)
        for (int y = 12; y < 32; ++y)
            if (ScreenAt(x, y) == 0xFFFF8000u) orange = true;
    EXPECT_TRUE(orange);

    auto* solid = Make<CArea>(u"CArea", 71, CRect::FromSize(250, 10, 20, 20));
    ASSERT_TRUE(solid);
    // The fill is given as COLORREF 0x0000FF yet checked on screen as ARGB 0xFFFF0000, so the red
    // channel sits in opposite bytes in the two forms.
    solid->SetTransparent(0, 0, 0x0000FF); // COLORREF red
    solid->SetFrame(1, 0xFF00FF00, 1);
    auto* fade = Make<CArea>(u"CArea", 72, CRect::FromSize(250, 40, 20, 21));
    fade->SetTransparent(0, 100, 0xFFFFFF);
    Settle();
    // The one-pixel green frame covers the corner, while the centre at (260,20) shows the fill
    // inside it.
    EXPECT_EQ(ScreenAt(250, 10), 0xFF00FF00u) << "frame";
    EXPECT_EQ(ScreenAt(260, 20), 0xFFFF0000u) << "inset fill";
    // With these arguments the white fill fades down the 21 rows: the top row is fully white and
    // the bottom row is not.
    EXPECT_EQ(ScreenAt(260, 40), 0xFFFFFFFFu) << "opaque first row";
    EXPECT_NE(ScreenAt(260, 60), 0xFFFFFFFFu) << "transparent last row";
}

} // namespace
} // namespace Pelta::testing
