// The button family on the headless window system: each control's state table walked with real
// input, its notifications, and the edge cases of groups and failing pictures.
#include "pelta/controls/button.h"
#include "pelta/controls/image_button.h"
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

class ButtonTest : public ControlsTest {
protected:
    // Walks rows against a button whose state is read by state(); frames are checked on screen at
    // probe when colours are given (frame k shows colours[k]).
    template <class F> void Walk(const std::vector<Row>& rows, F state, CPoint probe = {-1, -1},
                                 const std::vector<ARGB>& colours = {}) {
        for (const Row& r : rows) {
            host.notes.clear();
            Do(r.action, r.x, r.y);
            EXPECT_EQ(state(), r.state) << r.action << " " << r.x << "," << r.y;
            EXPECT_EQ(Codes(), r.codes) << r.action << " " << r.x << "," << r.y;
            if (!colours.empty()) {
                EXPECT_EQ(ScreenAt(probe.x, probe.y), colours[static_cast<size_t>(r.state)]) << r.action;
            }
        }
    }
};

TEST(PushButtonStepTest, TableRows) {
    struct Case {
        int state;
        bool pressed;
        PushEvent event;
        bool inside;
        PushStep out;
    };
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
    for (const std::u16string cls : {u"MButton", u"CImageButton"}) {
        SCOPED_TRACE(std::string(cls.begin(), cls.end()));
        auto* b = Make<MButton>(cls, 7, CRect::FromSize(10, 10, 20, 20), u"");
        ASSERT_TRUE(b);
        ASSERT_EQ(b->SetImage(u"btn.png", 4), 1);
        Settle();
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
        b->SetControlEnabled(0);
        Settle();
        EXPECT_EQ(ScreenAt(19, 19), kFour[3]);
        Walk({{"click", 15, 15, 3, {}}}, [&] { return b->GetState(); });
        host.GetPaintManager().RemoveControl(b);
        Settle();
    }
}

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
    EXPECT_EQ(ScreenAt(10 + 24, 10 + 13), 0xFFFF0000u);
    EXPECT_NE(ScreenAt(10 + 25, 10 + 14), 0xFFFF0000u);
}

TEST_F(ButtonTest, PicturesThatDoNotLoadLeaveOnlyTheTitle) {
    auto* b = Make<MButton>(u"MButton", 7, CRect::FromSize(10, 10, 80, 30), u"OK");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->SetImage(u"missing.png", 4), 0);
    EXPECT_EQ(b->SetIconImage(u"missing.png", 4), 0);
    std::filesystem::path bad = Skin("bad.png");
    { std::ofstream(bad) << "not a picture"; }
    EXPECT_EQ(b->SetImage(u"bad.png", 4), 0);
    Settle();
    Do("click", 20, 20);
    EXPECT_EQ(Codes(), (std::vector<unsigned>{NOTIFY_PRESS, NOTIFY_CLICK}));
    // Before it has a window a control takes no strip.
    MButton loose(nullptr, 1, CRect::FromSize(0, 0, 10, 10), u"", 1, 1);
    WriteStrip("btn.png", 20, 20, kFour);
    EXPECT_EQ(loose.SetImage(u"btn.png", 4), 0);
}

TEST_F(ButtonTest, ImageButtonBalloonFollowsHover) {
    WriteStrip("btn.png", 20, 20, kFour);
    auto* b = Make<CImageButton>(u"CImageButton", 7, CRect::FromSize(10, 10, 20, 20), u"Help text");
    ASSERT_TRUE(b);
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
    EXPECT_EQ(quiet->GetState(), 1);
}

} // namespace
} // namespace Pelta::testing
