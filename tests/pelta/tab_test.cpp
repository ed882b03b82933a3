// Tab control and tab pages on the headless window system.
#include "pelta/controls/tab.h"
#include "tests/pelta/panels_fixture.h"

namespace Pelta::testing {
namespace {

using Note = HostDialog::Note;
using Log = std::vector<std::string>;

// pages holds each item's page in insert order, so ShownPages can report which indices are
// visible.
class TabTest : public PanelsTest {
protected:
    MTabCtrl* tabs = nullptr;
    std::vector<MControl*> pages;
    // A vertical strip of three 80 x 80 items at (0, 0), each with a page to its right.
    void MakeVertical(int count = 3) {
        tabs = static_cast<MTabCtrl*>(host.CreateControl(u"MTabCtrl", 50, CRect{0, 0, 380, 340}, u"", 1, 1));
        ASSERT_NE(tabs, nullptr);
        tabs->SetTabType(TAB_TYPE_VERTICAL);
        // With the vertical type set first, 80 becomes each item's extent along the strip; the
        // items come out 81 apart, one pixel between them.
        tabs->SetTabCtrlHeight(80);
        for (int i = 0; i < count; ++i) {
            // Every page covers the area right of the strip, and its probe (id 70 + i) fills it,
            // so the key test can tell which page received input.
            MControl* page = tabs->CreatePanel(nullptr, 60 + i, CRect{100, 0, 380, 340});
            ASSERT_NE(page, nullptr);
            auto* probe = static_cast<MPanel*>(page)->AddControl(
                std::make_unique<Probe>(page, 70 + i, CRect{100, 0, 380, 340}, &host.log));
            ASSERT_NE(probe, nullptr);
            pages.push_back(page);
            const std::u16string text = u"Tab " + std::u16string(1, static_cast<char16_t>(u'A' + i));
            // Item ids 900 + i are separate from the control ids; GetItemID(1) later answers 901.
            tabs->InsertItem(static_cast<unsigned>(900 + i), text.c_str(), nullptr, page);
        }
        Settle();
    }
    std::vector<int> ShownPages() const {
        std::vector<int> shown;
        for (size_t i = 0; i < pages.size(); ++i)
            if (pages[i]->IsVisible()) shown.push_back(static_cast<int>(i));
        return shown;
    }
};

TEST_F(TabTest, VerticalLayoutAndInputTable) {
    MakeVertical();
    EXPECT_EQ(tabs->GetItemInfo(0)->rect, (CRect{0, 0, 80, 80}));
    EXPECT_EQ(tabs->GetItemInfo(1)->rect, (CRect{0, 81, 80, 161}));
    EXPECT_EQ(tabs->GetItemInfo(2)->rect, (CRect{0, 162, 80, 242}));
    EXPECT_EQ(tabs->GetSelectItem(), 0);
    EXPECT_EQ(ShownPages(), (std::vector<int>{0}));
    struct Step {
        const char* what;
        std::function<void()> act;
        int hover, selected;
        std::vector<Note> notes;
        std::vector<int> shown;
    };
    // Hover follows the pointer and is -1 in the gap at y 80; a press alone does not select, a
    // release outside the item cancels it, and clicking the already selected item sends nothing.
    const Step steps[] = {
        {"move over item 1", [&] { headless->MouseMove(hwnd, 40, 100); }, 1, 0, {}, {0}},
        {"move between items", [&] { headless->MouseMove(hwnd, 40, 80); }, -1, 0, {}, {0}},
        {"press on item 2", [&] { headless->MouseDown(hwnd, 40, 200); }, 2, 0, {}, {0}},
        {"release outside the item", [&] { headless->MouseUp(hwnd, 40, 300); }, -1, 0, {}, {0}},
        {"click item 1", [&] { headless->Click(hwnd, 40, 100); }, 1, 1, {{50, NOTIFY_CLICK, 1, 0}}, {1}},
        {"click item 1 again: nothing", [&] { headless->Click(hwnd, 40, 120); }, 1, 1, {}, {1}},
        {"click item 2", [&] { headless->Click(hwnd, 10, 170); }, 2, 2, {{50, NOTIFY_CLICK, 2, 0}}, {2}},
        {"leave", [&] { headless->MouseLeave(hwnd); }, -1, 2, {}, {2}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        host.notes.clear();
        s.act();
        Settle();
        EXPECT_EQ(tabs->GetHoverItem(), s.hover);
        EXPECT_EQ(tabs->GetSelectItem(), s.selected);
        EXPECT_EQ(host.notes, s.notes);
        EXPECT_EQ(ShownPages(), s.shown);
    }
    // Keys go to the selected page.
    headless->KeyDown(hwnd, VK_SPACE);
    Settle();
    // #72 is the probe on page 2, the page selected last; VK_SPACE is 32.
    EXPECT_EQ(Only(host.log, "key"), (Log{"#72 key 32 mod 0"}));
}

TEST_F(TabTest, SelectionRules) {
    MakeVertical();
    EXPECT_EQ(tabs->SetSelectItem(0), 0); // the current one: nothing sent
    EXPECT_EQ(tabs->SetSelectItem(3), 0); // out of range
    EXPECT_EQ(tabs->SetSelectItem(-1), 0);
    EXPECT_TRUE(host.notes.empty());
    // It answers 0, the item that was selected before the change to 2.
    EXPECT_EQ(tabs->SetSelectItem(2), 0); // returns the previous selection
    EXPECT_EQ(host.notes, (std::vector<Note>{{50, NOTIFY_CLICK, 2, 0}}));

    // Deleting the selected last item moves the selection to the last visible item.
    tabs->SetItemVisible(1, 0);
    // A hidden item keeps its slot but gets an empty rect.
    EXPECT_TRUE(tabs->GetItemInfo(1)->rect.IsRectEmpty());
    // Item 2 is selected and item 1 is hidden, so the selection falls back to item 0.
    tabs->DeleteItem(2);
    EXPECT_EQ(tabs->GetItemCount(), 2);
    // The page is destroyed with its item, so it must leave pages before ShownPages touches it
    // again.
    pages.pop_back(); // deleted with its item
    EXPECT_EQ(tabs->GetSelectItem(), 0);
    EXPECT_EQ(ShownPages(), (std::vector<int>{0}));
    EXPECT_EQ(tabs->GetControls().size(), 2u);

    // Bad indices are answered, not obeyed.
    EXPECT_EQ(tabs->GetItemID(1), 901u);
    EXPECT_EQ(tabs->GetItemID(7), 0u);
    EXPECT_EQ(tabs->GetItemInfo(-1), nullptr);
    EXPECT_EQ(tabs->GetItemVisible(9), 0);
    tabs->DeleteItem(9);
    tabs->SetItemText(9, u"x");
    tabs->SetItemVisible(-3, 1);
    EXPECT_EQ(tabs->GetItemCount(), 2);

    tabs->DeleteItem(0);
    tabs->DeleteItem(0);
    EXPECT_EQ(tabs->GetItemCount(), 0);
    // With no items the selection is -1, and SetSelectItem answers that -1 as the previous
    // selection.
    EXPECT_EQ(tabs->GetSelectItem(), -1);
    EXPECT_EQ(tabs->SetSelectItem(0), -1);
}

TEST_F(TabTest, HorizontalWidthsAndItemButtons) {
    WriteStrip("tab_btn.png", 10, 10, {0xFF404040, 0xFF808080, 0xFFE0E0E0});
    tabs = static_cast<MTabCtrl*>(host.CreateControl(u"MTabCtrl", 50, CRect{10, 10, 310, 50}, u"", 1, 1));
    ASSERT_NE(tabs, nullptr);
    // Without padding the first item starts at the control's left edge, x 10.
    tabs->SetLeftRightPading(0, 0);
    tabs->SetItemWidth(100, 50, 0);
    for (unsigned i = 0; i < 4; ++i) tabs->InsertItem(i, u"T", nullptr, nullptr);
    // 300 / 4 = 75 falls within [50, 100], so item 3 starts at 10 + 3 x 75 = 235.
    EXPECT_EQ(tabs->GetItemInfo(3)->rect, (CRect{235, 10, 310, 50})); // (300 / 4) = 75 within [50, 100]
    tabs->SetItemVisible(1, 0);
    tabs->SetItemVisible(2, 0);
    // With two items hidden, 300 / 2 = 150 is cut to 100, and item 3 is the second visible item,
    // starting at 10 + 100 = 110.
    EXPECT_EQ(tabs->GetItemInfo(3)->rect, (CRect{110, 10, 210, 50})); // 150 limited to 100

    ASSERT_EQ(tabs->SetButtonImage(u"tab_btn.png", 3), 1);
    // Counted from the control's corner (10, 10) the button covers 195..205 across and 15..25
    // down, so (200, 20) lies on it.
    tabs->SetItemButtonRect(3, CRect::FromSize(185, 5, 10, 10));
    Settle();
    EXPECT_EQ(Screen(200, 20), 0xFF404040u);
    headless->MouseDown(hwnd, 200, 20);
    Settle();
    // State 2 selects the strip's third frame, whose colour the next check reads.
    EXPECT_EQ(tabs->GetItemInfo(3)->buttonState, 2.0f);
    EXPECT_EQ(Screen(200, 20), 0xFFE0E0E0u);
    headless->MouseUp(hwnd, 200, 20);
    Settle();
    // A press on the button is a part press, not a selection.
    EXPECT_EQ(host.notes, (std::vector<Note>{{50, NOTIFY_PARTPRESS, 3, 0}}));
    EXPECT_EQ(tabs->GetSelectItem(), 0);
    EXPECT_EQ(tabs->GetItemInfo(3)->buttonState, 0.0f);
}

TEST_F(TabTest, LayoutPageTakesTheMouseOnlyWhereAChildDoes) {
    host.AddProbe(31, {0, 0, 300, 300}); // under the page
    auto* page = static_cast<MTabLayout*>(host.CreateControl(u"MTabLayout", 30, CRect{0, 0, 300, 300}, u"", 1, 1));
    ASSERT_NE(page, nullptr);
    page->AddControl(std::make_unique<Probe>(page, 32, CRect{10, 10, 50, 50}, &host.log));
    headless->Click(hwnd, 20, 20);
    headless->Click(hwnd, 100, 100);
    Settle();
    // The page passes (20, 20) to its child #32, while (100, 100), where no child lies, goes
    // through to #31 underneath.
    EXPECT_EQ(Only(host.log, "down"), (Log{"#32 down 20,20", "#31 down 100,100"}));
}

TEST_F(TabTest, ChangeAnimationRunsOnItsTimerAndEnds) {
    MakeVertical();
    tabs->EnableAnimateChangeTab(1);
    tabs->SetSelectItem(1);
    // Selecting starts the animation at step 1 at once; its timer then carries it back to 0 within
    // two seconds.
    EXPECT_EQ(tabs->GetAnimateStep(), 1);
    EXPECT_TRUE(PumpUntil([&] { return tabs->GetAnimateStep() == 0; }, 2000));
}

} // namespace
} // namespace Pelta::testing
