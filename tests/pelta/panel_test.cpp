// Panels and scroll bars on the headless window system: geometry, the bars' input table, scrolled
// routing and drawing of a panel's children.
#include "pelta/controls/panel.h"
#include "tests/pelta/panels_fixture.h"

namespace Pelta::testing {
namespace {

using Log = std::vector<std::string>;

TEST(ScrollGeometryTest, ViewThumbAndVisibility) {
    struct Row {
        int length, range, view;
        bool visible;
        int thumb, maxPos;
    };
    const Row rows[] = {
        {200, 1000, 0, true, 100, 800},    // view = length; proportional 40 lengthened to 100
        {50, 1000, 0, true, 6, 900},       // length x 10 below range: view = range / 10; tiny track
        {400, 1000, 300, true, 120, 700},  // proportional thumb of 120 stays
        {300, 500, 200, true, 120, 300},   // proportional 120 is kept
        {200, 200, 0, false, 200, 0},      // view not smaller than range: hidden
        {200, 150, 300, false, 200, 0},    // view larger than range: hidden
        {200, 0, 0, false, 0, 0},          // no content
        {80, 400, 40, true, 30, 360},      // short track: track - 50 = 30 beats proportional 8
    };
    for (const Row& r : rows) {
        CScrollVertical bar(nullptr, 1, CRect::FromSize(0, 0, 7, r.length));
        bar.SetScrollInfo(r.range, 0, r.view, 10);
        SCOPED_TRACE(::testing::Message() << "length " << r.length << " range " << r.range << " view " << r.view);
        EXPECT_EQ(bar.IsVisible() != 0, r.visible);
        EXPECT_EQ(bar.GetThumbRect().Height(), r.thumb);
        EXPECT_EQ(bar.GetMaxPos(), r.maxPos);
        // The thumb stays inside the track at both ends.
        bar.SetScrollFinalPos();
        EXPECT_LE(bar.GetThumbRect().bottom, bar.GetTrackRect().bottom);
        bar.SetScrollCurrentPos(-50);
        EXPECT_EQ(bar.GetScrollCurrentPos(), 0);
        EXPECT_EQ(bar.GetThumbRect().top, bar.GetTrackRect().top);
    }
}

TEST(ScrollGeometryTest, RowsAndPositionsAreClampedAndHorizontalRunsAlongX) {
    CScrollHorizontal bar(nullptr, 2, CRect::FromSize(10, 50, 300, 7));
    bar.SetScrollInfo(900, 0, 300, 25);
    EXPECT_TRUE(bar.IsVisible());
    EXPECT_EQ(bar.ScrollRow(2), 50);
    EXPECT_EQ(bar.ScrollRow(-5), 0);
    EXPECT_EQ(bar.ScrollRow(1000), 600);
    EXPECT_EQ(bar.GetThumbRect().right, 310); // at the end of the track
    EXPECT_EQ(bar.GetThumbRect().Height(), 7);
    bar.SetScrollMaxRange(200); // now the content fits: hidden, position back to 0
    EXPECT_FALSE(bar.IsVisible());
    EXPECT_EQ(bar.GetScrollCurrentPos(), 0);
}

class PanelTest : public PanelsTest {
protected:
    MPanel* AddPanel(CRect rect) {
        return static_cast<MPanel*>(pm().AddControl(std::make_unique<MPanel>(&host, 40, rect, u"", 1, 1)));
    }
    Probe* AddChild(MPanel* panel, unsigned id, CRect rect) {
        return static_cast<Probe*>(panel->AddControl(std::make_unique<Probe>(panel, id, rect, &host.log)));
    }
};

TEST_F(PanelTest, BarsStartHiddenAndShowOnlyWhileContentExceedsThePanel) {
    MPanel* panel = AddPanel({20, 20, 220, 170});
    CScrollVertical* v = panel->GetScrollVertical();
    CScrollHorizontal* h = panel->GetScrollHorizontal();
    ASSERT_TRUE(v && h);
    EXPECT_EQ(v->GetRect(), (CRect{213, 20, 220, 170}));
    EXPECT_EQ(h->GetRect(), (CRect{20, 163, 220, 170}));
    EXPECT_FALSE(v->IsVisible());
    EXPECT_FALSE(h->IsVisible());
    panel->SetVirtualHeight(400);
    EXPECT_TRUE(v->IsVisible());
    EXPECT_FALSE(h->IsVisible());
    EXPECT_EQ(v->GetMaxPos(), 250);
    panel->SetEnableScroll(0);
    EXPECT_FALSE(v->IsVisible());
    panel->SetEnableScroll(1);
    // A new rect resets the content sizes: both bars hidden again.
    panel->SetRect({20, 20, 220, 170});
    EXPECT_FALSE(v->IsVisible());
    EXPECT_EQ(panel->GetVirtualHeight(), 0);
}

// The bar's mouse table, walked row by row on a panel's vertical bar with a visible thumb.
TEST_F(PanelTest, ScrollBarInputTable) {
    MPanel* panel = AddPanel({0, 0, 200, 200});
    panel->SetVirtualHeight(1000); // view 200: thumb 100 (lengthened), track 200, max position 800
    CScrollVertical* v = panel->GetScrollVertical();
    ASSERT_EQ(v->GetThumbRect(), (CRect{193, 0, 200, 100}));
    struct Step {
        const char* what;
        std::function<void()> act;
        MScroll::State state;
        int pos;
        std::vector<unsigned> positions; // reports the bar sent during the row
    };
    const Step steps[] = {
        {"move onto the thumb", [&] { headless->MouseMove(hwnd, 196, 50); }, MScroll::Hot, 0, {}},
        {"move off the thumb", [&] { headless->MouseMove(hwnd, 196, 150); }, MScroll::Idle, 0, {}},
        {"press below the thumb pages once", [&] { headless->MouseDown(hwnd, 196, 150); }, MScroll::Idle, 320, {320}},
        {"release over the thumb", [&] { headless->MouseUp(hwnd, 196, 100); }, MScroll::Hot, 320, {}},
        {"press above the thumb pages back", [&] { headless->Click(hwnd, 196, 5); }, MScroll::Hot, 0, {0}},
        {"press on the thumb", [&] { headless->MouseDown(hwnd, 196, 40); }, MScroll::Dragging, 0, {}},
        {"drag down 50", [&] { headless->MouseMove(hwnd, 196, 90); }, MScroll::Dragging, 400, {400}},
        {"drag off the bar sideways", [&] { headless->MouseMove(hwnd, 150, 115); }, MScroll::Dragging, 600, {600}},
        {"drag past the end", [&] { headless->MouseMove(hwnd, 196, 199); }, MScroll::Dragging, 800, {800}},
        {"release off the thumb", [&] { headless->MouseUp(hwnd, 150, 199); }, MScroll::Idle, 800, {}},
    };
    PositionWatch watch;
    watch.inner = panel;
    v->SetParent(&watch);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        watch.positions.clear();
        s.act();
        Settle();
        EXPECT_EQ(v->GetState(), s.state);
        EXPECT_EQ(v->GetScrollCurrentPos(), s.pos);
        EXPECT_EQ(watch.positions, s.positions);
        const CRect thumb = v->GetThumbRect(), track = v->GetTrackRect();
        EXPECT_GE(thumb.top, track.top);
        EXPECT_LE(thumb.bottom, track.bottom);
    }
    // The bar's reports never reach the host.
    EXPECT_TRUE(host.notes.empty());
}

TEST_F(PanelTest, HiddenBarIgnoresTheMouse) {
    MPanel* panel = AddPanel({0, 0, 200, 200});
    Probe* under = AddChild(panel, 7, {150, 0, 200, 200});
    panel->SetVirtualHeight(200); // not larger than the panel
    CScrollVertical* v = panel->GetScrollVertical();
    headless->Click(hwnd, 196, 150);
    Settle();
    EXPECT_EQ(v->GetScrollCurrentPos(), 0);
    EXPECT_EQ(v->GetState(), MScroll::Idle);
    // The press went to what lies under the bar's place.
    EXPECT_EQ(Only(host.log, "down"), (Log{"#7 down 196,150"}));
    (void)under;
}

TEST_F(PanelTest, ScrolledChildrenGetContentPointsAndAreDrawnShiftedAndClipped) {
    MPanel* panel = AddPanel({20, 20, 220, 170});
    Probe* top = AddChild(panel, 5, {30, 30, 120, 60});
    Probe* low = AddChild(panel, 6, {30, 300, 120, 340});
    top->colour = 0xFFE04010;
    low->colour = 0xFF10A0E0;
    low->notifyClick = true;
    panel->SetVirtualHeight(450);
    Settle();
    EXPECT_EQ(Screen(50, 40), 0xFFE04010u);
    const ARGB beside = Screen(150, 160);
    EXPECT_NE(Screen(50, 320), 0xFF10A0E0u); // content below the panel does not show

    EXPECT_EQ(panel->GetScrollVertical()->ScrollRow(25), 250);
    Settle();
    EXPECT_EQ(Screen(50, 60), 0xFF10A0E0u); // content y 310 at screen y 60
    EXPECT_NE(Screen(50, 40), 0xFFE04010u); // scrolled out of view
    EXPECT_EQ(Screen(150, 160), beside);    // background under the panel unchanged

    headless->Click(hwnd, 50, 60);
    Settle();
    EXPECT_EQ(Only(host.log, {"down", "up"}), (Log{"#6 down 50,310", "#6 up 50,310"}));
    EXPECT_EQ(host.notes, (std::vector<HostDialog::Note>{{6, NOTIFY_CLICK, 0, 0}}));

    // The wheel scrolls by two rows of the bar.
    headless->Wheel(hwnd, 150, 100, 1);
    Settle();
    EXPECT_EQ(panel->GetScrollVertical()->GetScrollCurrentPos(), 230);
}

TEST_F(PanelTest, ChildCreatedByNameJoinsThePanelAndBarsStayOnTop) {
    MPanel* panel = AddPanel({0, 0, 200, 200});
    EXPECT_EQ(panel->CreateControl(u"NoSuchClass", 9, {0, 0, 10, 10}, u"", 1, 1), nullptr);
    EXPECT_EQ(panel->CreateControl(2, panel, u"CArea", 9, {0, 0, 10, 10}, u"", 1, 1), nullptr);
    auto* probe = AddChild(panel, 8, {0, 0, 200, 200});
    const std::vector<MControl*> list = panel->GetControls();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], probe);
    EXPECT_EQ(list[1]->GetControlID(), 1u);
    EXPECT_EQ(list[2]->GetControlID(), 2u);
    EXPECT_EQ(panel->GetControl(8), probe);
    EXPECT_EQ(probe->GetManager(), &pm());
}

} // namespace
} // namespace Pelta::testing
