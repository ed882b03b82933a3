// List box on the headless window system: items, the input table, renaming in place.
#include "pelta/controls/list_box.h"
#include "tests/pelta/panels_fixture.h"

namespace Pelta::testing {
namespace {

using Note = HostDialog::Note;

// Fixture that adds list box 16 at 20,20 (200 by 128) to the host dialog of PanelsTest. It also
// gives helpers that feed text, keys and rows to that box. Every row is 32 pixels high, so a y of
// 20 + 32·n + k falls on row n while the view is not scrolled.
class ListBoxTest : public PanelsTest {
protected:
    // Set by SetUp; when the control is not created, the assert stops the test before any test
    // body uses it.
    MListBox* list = nullptr;
    void SetUp() override {
        PanelsTest::SetUp();
        // Returns before creating the control when the base fixture's setup already failed
        // fatally.
        if (HasFatalFailure()) return;
        // Four 32-pixel rows in view.
        list = static_cast<MListBox*>(host.CreateControl(u"MListBox", 16, CRect::FromSize(20, 20, 200, 128), u"", 1, 1));
        ASSERT_NE(list, nullptr);
    }
    // Rows are named by one character after '1', with data 500 + i: Fill(3) gives "Profile
    // 1".."Profile 3" with data 500..502.
    void Fill(int count) {
        for (int i = 0; i < count; ++i)
            list->AddString(u"Profile " + std::u16string(1, static_cast<char16_t>(u'1' + i)), 500 + i, 0);
    }
    // Each character is posted as WM_CHAR to the dialog's window, so it reaches the focused
    // control only when the queue runs, as under Settle.
    void Type(const std::u16string& text) {
        for (char16_t c : text) WindowSystem::Current().Post({hwnd, WM_CHAR, c, 0});
    }
    // A whole press and release, so no key stays down between steps.
    void Key(unsigned vk) {
        headless->KeyDown(hwnd, vk);
        headless->KeyUp(hwnd, vk);
    }
};

TEST_F(ListBoxTest, ItemOperationsAndBadIndices) {
    EXPECT_EQ(list->GetCurSel(), -1);
    EXPECT_EQ(list->GetCurData(), 0);
    EXPECT_EQ(list->DeleteItem(0), 0); // empty list
    EXPECT_EQ(list->SetCurSel(0), 0);
    EXPECT_EQ(list->AddString(u"a", 1, 0), 0);
    EXPECT_EQ(list->AddString(u"b"), 1);
    // With a and b present, c goes first and the count becomes 3, so 2 is returned; an index equal
    // to the count is refused, while -1 appends.
    EXPECT_EQ(list->InsertString(0, u"c", 0, 3), 2); // the new count - 1
    EXPECT_EQ(list->InsertString(3, u"x", 0, 9), -1);
    EXPECT_EQ(list->InsertString(-1, u"d", 0, 4), 3);
    EXPECT_EQ(list->GetItemText(0), u"c");
    // The list is now c, a, b, d, and the search is case sensitive.
    EXPECT_EQ(list->FindString(u"b"), 2);
    EXPECT_EQ(list->FindString(u"B"), -1);
    EXPECT_EQ(list->FindItemData(4), 3);
    EXPECT_EQ(list->GetItemData(9), 0);
    EXPECT_EQ(list->GetItemText(-1), u"");
    EXPECT_EQ(list->SetCurData(1), 1);
    EXPECT_EQ(list->GetCurData(), 1);
    EXPECT_EQ(list->SetCurData(77), -1);
    // Index 4 is past the four rows, so it is refused and row 1 stays selected.
    EXPECT_EQ(list->SetCurSel(4), 0);
    EXPECT_EQ(list->GetCurSel(), 1);
    list->SwapItem(0, 3);
    // Index 9 is out of range, so this swap is ignored and the order stays d, a, b, c.
    list->SwapItem(1, 9);
    EXPECT_EQ(list->GetItemText(0), u"d");
    EXPECT_EQ(list->GetItemText(3), u"c");
    EXPECT_TRUE(list->ModifyItemString(3, u"C"));
    EXPECT_FALSE(list->ModifyItemString(4, u"x"));
    EXPECT_EQ(list->DeleteItem(1), 1); // hover and selection are reset
    EXPECT_EQ(list->GetCurSel(), -1);
    EXPECT_EQ(list->GetItemCount(), 3);
    list->DeleteAllItems();
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_TRUE(list->GetItemRect(0).IsRectEmpty());
    // None of the calls above sends a notification to the host.
    EXPECT_TRUE(host.notes.empty());
}

TEST_F(ListBoxTest, InputTable) {
    Fill(6); // 192 pixels of rows in 128: scrolled to the end on every add
    CScrollVertical* bar = list->GetScrollVertical();
    ASSERT_TRUE(bar->IsVisible());
    // Six rows of 32 make 192 pixels in a view of 128, so the end position is 192 − 128 = 64.
    EXPECT_EQ(bar->GetScrollCurrentPos(), 64);
    bar->SetScrollCurrentPos(0);
    list->UpdateControl(1, 0);
    struct Step {
        const char* what;
        std::function<void()> act;
        int hover, selected;
        std::vector<Note> notes;
    };
    // Example of the mapping: y 60 is row 1, y 90 row 2, y 120 row 3. After the wheel scrolls by
    // 64, y 138 lies 182 pixels into the rows, which is row 5. The last step keeps rows 0..2, 96
    // pixels high, so y 140 hits no row and the row is reported as 0xFFFFFFFF.
    const Step steps[] = {
        {"move over row 1", [&] { headless->MouseMove(hwnd, 80, 20 + 40); }, 1, -1, {}},
        {"press row 2", [&] { headless->MouseDown(hwnd, 80, 20 + 70); }, 2, 2, {{16, NOTIFY_PRESS, 2, 0}}},
        {"release on row 2", [&] { headless->MouseUp(hwnd, 80, 20 + 70); }, 2, 2, {{16, NOTIFY_CLICK, 2, 0}}},
        {"double click row 0", [&] { headless->DoubleClick(hwnd, 80, 25); }, 0, 0,
         {{16, NOTIFY_PRESS, 0, 0}, {16, NOTIFY_CLICK, 0, 0}, {16, NOTIFY_DBLCLICK, 0, 0}, {16, NOTIFY_CLICK, 0, 0}}},
        {"right click row 3", [&] { headless->Click(hwnd, 80, 20 + 100, true); }, 3, 3, {{16, NOTIFY_RCLICK, 3, 0}}},
        {"wheel down scrolls to the end", [&] { headless->Wheel(hwnd, 80, 60, -1); }, 3, 3, {}},
        {"click row 5 after scrolling", [&] { headless->Click(hwnd, 80, 20 + 128 - 10); }, 5, 5,
         {{16, NOTIFY_PRESS, 5, 0}, {16, NOTIFY_CLICK, 5, 0}}},
        {"right click below the rows inside: none", [&] { for (int i = 5; i >= 3; --i) list->DeleteItem(i); headless->Click(hwnd, 80, 140, true); },
         -1, -1, {{16, NOTIFY_RCLICK, 0xFFFFFFFF, 0}}},
    };
    // Notes are cleared before each step, so every step is checked only against what it raised
    // itself.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        host.notes.clear();
        s.act();
        Settle();
        EXPECT_EQ(list->GetHoverRow(), s.hover);
        EXPECT_EQ(list->GetCurSel(), s.selected);
        EXPECT_EQ(host.notes, s.notes);
    }
}

TEST_F(ListBoxTest, RenamingInPlace) {
    Fill(3);
    list->SetCurSel(1);
    list->ShowEdit(); // renaming not allowed yet
    EXPECT_FALSE(list->IsEditing());
    list->EnableShowEdit(1);
    list->ShowEdit();
    ASSERT_TRUE(list->IsEditing());
    EXPECT_EQ(list->GetEditedRow(), 1);
    // Typed characters are appended to the row's existing text, including ones outside ASCII.
    Type(u" ñ漢");
    Key(VK_RETURN);
    Settle();
    EXPECT_FALSE(list->IsEditing());
    EXPECT_EQ(list->GetItemText(1), u"Profile 2 ñ漢");
    // The renamed row's index travels in the last field of the note.
    EXPECT_EQ(host.notes, (std::vector<Note>{{16, NOTIFY_EDITEND, 0, 1}}));

    // Escape keeps the old text and reports nothing; an unchanged text reports nothing either.
    host.notes.clear();
    list->ShowEdit();
    Type(u"xyz");
    Key(VK_ESCAPE);
    Settle();
    EXPECT_EQ(list->GetItemText(1), u"Profile 2 ñ漢");
    list->ShowEdit();
    list->HideEdit();
    EXPECT_TRUE(host.notes.empty());

    // A press on another row commits the renaming first.
    list->ShowEdit();
    Type(u"!");
    Settle();
    // y 25 is on row 0; the pending renaming of row 1 ends before the press is reported.
    headless->Click(hwnd, 80, 25);
    Settle();
    EXPECT_EQ(list->GetItemText(1), u"Profile 2 ñ漢!");
    EXPECT_EQ(host.notes, (std::vector<Note>{{16, NOTIFY_EDITEND, 0, 1}, {16, NOTIFY_PRESS, 0, 0}, {16, NOTIFY_CLICK, 0, 0}}));

    // Nothing selected, or disabled: no renaming.
    list->SetCurSel(-1);
    list->ShowEdit();
    EXPECT_FALSE(list->IsEditing());
    list->SetCurSel(0);
    list->SetEnabled(0);
    list->ShowEdit();
    EXPECT_FALSE(list->IsEditing());
}

// Typed characters must reach a list box that is a child of a panel, not of the dialog directly.
TEST_F(ListBoxTest, RenamingInsideAPanelGetsTypedCharacters) {
    auto* panel = static_cast<MPanel*>(pm().AddControl(std::make_unique<MPanel>(&host, 40, CRect{230, 20, 390, 200}, u"", 1, 1)));
    auto* inner = static_cast<MListBox*>(panel->CreateControl(u"MListBox", 17, CRect{230, 20, 390, 200}, u"", 1, 1));
    ASSERT_NE(inner, nullptr);
    inner->AddString(u"Macro", 1, -1);
    inner->SetCurSel(0);
    inner->EnableShowEdit(1);
    inner->ShowEdit();
    Type(u" 2");
    Key(VK_RETURN);
    Settle();
    EXPECT_EQ(inner->GetItemText(0), u"Macro 2");
    EXPECT_EQ(host.notes, (std::vector<Note>{{17, NOTIFY_EDITEND, 0, 0}}));
}

TEST_F(ListBoxTest, DragImageIsTheHoveredRowAtMostThreeHundredWide) {
    list->AddString(u"short", 1, 0);
    list->AddString(std::u16string(80, u'W'), 2, 0);
    // With no hovered row, there is no picture to drag.
    EXPECT_EQ(list->GetDropBitmap(), nullptr); // nothing hovered
    headless->MouseMove(hwnd, 80, 25);
    Settle();
    SurfacePtr small = list->GetDropBitmap();
    ASSERT_NE(small, nullptr);
    EXPECT_LT(cairo_image_surface_get_width(small.get()), 300);
    // Height 32 is one row; the short text gives a width below the cap.
    EXPECT_EQ(cairo_image_surface_get_height(small.get()), 32);
    EXPECT_EQ(list->GetCurSel(), 0); // the dragged row becomes selected
    // y 60 is row 1, whose 80 wide characters push the picture to the 300-pixel cap.
    headless->MouseMove(hwnd, 80, 60);
    Settle();
    SurfacePtr wide = list->GetDropBitmap();
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(wide.get()), 300);
}

} // namespace
} // namespace Pelta::testing
