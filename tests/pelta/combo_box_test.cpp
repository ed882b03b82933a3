// Drop-down list box on the headless window system: items, the drop-down's place and its input.
#include "pelta/controls/combo_box.h"
#include "pelta/core/manager.h"
#include "tests/pelta/panels_fixture.h"

namespace Pelta::testing {
namespace {

using Note = HostDialog::Note;

// Each test starts from one combo box with id 12, made by class name on the panel host. SetUp
// returns early when the base fixture already failed fatally, because gtest still runs the rest of
// a derived SetUp after such a failure.
class ComboBoxTest : public PanelsTest {
protected:
    MComboBox* combo = nullptr;
    void SetUp() override {
        PanelsTest::SetUp();
        if (HasFatalFailure()) return;
        // Window client at screen (100, 100); the combo at client (20, 40), 200 x 30.
        combo = static_cast<MComboBox*>(host.CreateControl(u"MComboBox", 12, CRect::FromSize(20, 40, 200, 30), u"", 1, 1));
        ASSERT_NE(combo, nullptr);
    }
    // For i from 0 to 9 the label is "Item " plus the digit i and the data is 100 + i, so the
    // second item reads "Item 1" and carries 101.
    void Fill(int count) {
        for (int i = 0; i < count; ++i)
            combo->AddItem(u"Item " + std::u16string(1, static_cast<char16_t>(u'0' + i)), 100 + i);
    }
    // Zero means no drop-down window exists; the input table compares against zero for its popup
    // column.
    HWND DropDown() const {
        return combo->GetDropDown() ? combo->GetDropDown()->GetSafeHwnd() : 0;
    }
};

// After adding a and b, then c at 0, the list is c, a, b. InsertItem returns the new count minus
// one, not the position, and it refuses 3 and -2 while the count is 3.
TEST_F(ComboBoxTest, ItemOperationsAndBadIndices) {
    EXPECT_EQ(combo->AddItem(u"a", 1), 0);
    EXPECT_EQ(combo->AddItem(u"b", 2), 1);
    EXPECT_EQ(combo->InsertItem(0, u"c", 3), 2); // the new count - 1
    EXPECT_EQ(combo->InsertItem(3, u"x", 9), -1); // only -1 to count - 1
    EXPECT_EQ(combo->InsertItem(-2, u"x", 9), -1);
    EXPECT_EQ(combo->GetItemText(0), u"c");
    EXPECT_EQ(combo->GetItemData(5), 0);
    EXPECT_FALSE(combo->SetItemData(-1, 4));
    EXPECT_FALSE(combo->SetItemText(3, u"y"));
    EXPECT_FALSE(combo->DeleteItem(3));
    EXPECT_FALSE(combo->SetCurSel(3));
    EXPECT_EQ(combo->GetCurSel(), -1);
    EXPECT_EQ(combo->GetCurData(), 0);

    // Data 2 belongs to "b" at index 2. Inserting "d" at 0 gives d, c, a, b, so the selection
    // shifts to 3 and FindData(3) finds "c" at 1.
    EXPECT_TRUE(combo->SelectData(2));
    EXPECT_EQ(combo->GetCurSel(), 2);
    EXPECT_EQ(combo->GetTitle(), u"b");
    EXPECT_TRUE(combo->SetItemText(2, u"B"));
    EXPECT_EQ(combo->GetTitle(), u"B");
    EXPECT_EQ(combo->InsertItem(0, u"d", 4), 3); // the selection follows its item
    EXPECT_EQ(combo->GetCurSel(), 3);
    EXPECT_EQ(combo->GetCurData(), 2);
    EXPECT_FALSE(combo->SelectData(77));
    EXPECT_EQ(combo->FindData(3), 1);

    EXPECT_TRUE(combo->SetCurSel(-1));
    EXPECT_EQ(combo->GetTitle(), u"");
    EXPECT_EQ(combo->GetCurData(), 0);

    // Index 1 is "c"; deleting it leaves d, a, b with nothing selected. Selecting "b" at 2 and
    // then deleting "d" moves the selection to 1.
    combo->SetCurSel(1);
    EXPECT_TRUE(combo->DeleteItem(1)); // the selected one: nothing is shown
    EXPECT_EQ(combo->GetCurSel(), -1);
    EXPECT_EQ(combo->GetTitle(), u"");
    combo->SetCurSel(2);
    EXPECT_TRUE(combo->DeleteItem(0)); // before it: the selection moves along
    EXPECT_EQ(combo->GetCurSel(), 1);
    EXPECT_EQ(combo->GetCurData(), 2);
    combo->DelAllItems();
    EXPECT_EQ(combo->GetCount(), 0);
    EXPECT_EQ(combo->GetCurSel(), -1);
    EXPECT_EQ(combo->GetTitle(), u"");
    EXPECT_TRUE(host.notes.empty());
}

TEST_F(ComboBoxTest, DropDownPlaceAndHeight) {
    struct Row {
        int items;
        CRect workArea;
        CRect expected;
    };
    combo->SetRect(CRect::FromSize(20, 240, 200, 30)); // screen (120, 340) to (320, 370)
    // The drop-down starts 4 pixels inside the combo's left edge (124), ends 6 inside its right
    // edge (314) and sits 2 below it (372). Its height is rows times 30 plus 12, with at most 5
    // rows, so 162.
    const Row rows[] = {
        {3, {0, 0, 1920, 1080}, {124, 372, 314, 372 + 3 * 30 + 12}},
        {5, {0, 0, 1920, 1080}, {124, 372, 314, 372 + 162}},
        {6, {0, 0, 1920, 1080}, {124, 372, 314, 372 + 162}}, // 6 or more: 5 rows
        {40, {0, 0, 1920, 500}, {124, 340 - 162, 314, 340}},  // no room below: above
        {40, {0, 250, 1920, 500}, {124, 372, 314, 500}},      // nor above: the larger side, cut
    };
    // In the fourth row, 372 + 162 = 534 passes 500, so the list ends at the combo's top, 340. In
    // the fifth, below leaves 128 and above 340 - 250 = 90; neither fits 162, so the list goes
    // below and is cut at 500.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.items);
        combo->DelAllItems();
        Fill(r.items);
        headless->SetWorkArea(r.workArea);
        EXPECT_EQ(combo->DropDownRect(), r.expected);
    }
    headless->SetWorkArea({0, 0, 1920, 1080});
    combo->DelAllItems();
    Fill(7);
    ASSERT_TRUE(combo->OpenDropDown());
    EXPECT_EQ(combo->GetDropDown()->GetWindowRect(), (CRect{124, 372, 314, 534}));
    EXPECT_EQ(combo->GetDropDown()->GetWindowTextW(), u"ComboWnd");
    CComboBoxList* list = combo->GetDropDown()->GetList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 7);
    EXPECT_TRUE(list->GetScrollVertical()->IsVisible()); // 7 rows in a 5-row list
    // The wheel scrolls the rows by two steps of the bar.
    headless->Wheel(DropDown(), 50, 50, -1);
    Settle();
    EXPECT_EQ(list->GetScrollVertical()->GetScrollCurrentPos(), 20);
}

// The combo spans client x 20 to 220 and y 40 to 70. So (50, 50) is on it, while (50, 100), (50,
// 200) and (300, 300) are off it.
TEST_F(ComboBoxTest, InputTable) {
    Fill(3);
    struct Step {
        const char* what;
        std::function<void()> act;
        int state, open;
        bool popup; // a drop-down window exists
        std::vector<Note> notes;
        int sel;
    };
    // Rows are 30 tall below a 6-pixel edge, so y = 51 lies in row 1 (36 to 66). Picking it sends
    // NOTIFY_CLICK from id 12 with 1, selects index 1 and closes the popup.
    const Step steps[] = {
        {"move over", [&] { headless->MouseMove(hwnd, 50, 50); }, 1, 0, false, {}, -1},
        {"move away", [&] { headless->MouseMove(hwnd, 50, 200); }, 0, 0, false, {}, -1},
        {"press", [&] { headless->MouseDown(hwnd, 50, 50); }, 2, 0, false, {}, -1},
        {"release outside", [&] { headless->MouseUp(hwnd, 50, 100); }, 0, 0, false, {}, -1},
        {"click opens", [&] { headless->Click(hwnd, 50, 50); }, 1, 1, true, {}, -1},
        {"click a row", [&] { headless->Click(DropDown(), 60, 6 + 45); }, 1, 0, false, {{12, NOTIFY_CLICK, 1, 0}}, 1},
        {"click opens again", [&] { headless->Click(hwnd, 50, 50); }, 1, 1, true, {}, 1},
        {"click outside closes", [&] { headless->Click(hwnd, 300, 300); }, 0, 0, false, {}, 1},
        {"click opens once more", [&] { headless->Click(hwnd, 50, 50); }, 1, 1, true, {}, 1},
        {"click on the combo closes", [&] { headless->Click(hwnd, 50, 50); }, 1, 0, false, {}, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        host.notes.clear();
        s.act();
        Settle();
        EXPECT_EQ(combo->GetState(), s.state);
        EXPECT_EQ(combo->IsOpen(), s.open);
        EXPECT_EQ(DropDown() != 0, s.popup);
        EXPECT_EQ(host.notes, s.notes);
        EXPECT_EQ(combo->GetCurSel(), s.sel);
    }
    EXPECT_EQ(combo->GetTitle(), u"Item 1");
}

// The press at y = 21 is in row 0 and the release at y = 81 is in row 2. Because they differ,
// nothing is picked or sent and the popup stays.
TEST_F(ComboBoxTest, RowPressAndReleaseOnDifferentRowsSelectsNothing) {
    Fill(3);
    ASSERT_TRUE(combo->OpenDropDown());
    headless->MouseDown(DropDown(), 60, 6 + 15);
    headless->MouseUp(DropDown(), 60, 6 + 75);
    Settle();
    EXPECT_TRUE(host.notes.empty());
    EXPECT_EQ(combo->GetCurSel(), -1);
    EXPECT_NE(DropDown(), 0u);
}

// A click on a combo with no items opens nothing. Once filled but disabled, it still opens nothing
// and reports state 3.
TEST_F(ComboBoxTest, EmptyOrDisabledComboOpensNothing) {
    headless->Click(hwnd, 50, 50);
    Settle();
    EXPECT_EQ(DropDown(), 0u);
    EXPECT_EQ(combo->IsOpen(), 0);
    Fill(2);
    combo->SetEnabled(0);
    headless->Click(hwnd, 50, 50);
    Settle();
    EXPECT_EQ(DropDown(), 0u);
    EXPECT_EQ(combo->GetState(), 3);
}

} // namespace
} // namespace Pelta::testing
