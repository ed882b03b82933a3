// The macro event list and the name list: rows, selection, scrolling, in-place delay editing and
// renaming, drag-out, on the headless window system.
#include "pelta/core/factory.h"
#include "pelta/core/paint_manager.h"
#include "pelta/keyboard/dlist_box.h"
#include "pelta/keyboard/list_edit.h"
#include "pelta/keyboard/record_list.h"
#include "tests/pelta/golden.h"
#include "tests/pelta/pelta_fixture.h"

namespace Pelta::testing {
namespace {

using Note = HostDialog::Note;
// Every list is created with this id, and the expected notes use it.
constexpr unsigned kId = 40;

// Fixture with a 480 x 300 host window and a 15 x 15 probe at (460, 250). Clicks at (465, 255)
// land on the probe and take the focus away from a list.
class ListTest : public PeltaTest {
protected:
    void SetUp() override {
        PeltaTest::SetUp();
        hwnd = host.Open(CRect::FromSize(0, 0, 480, 300));
        ASSERT_NE(hwnd, 0u);
        elsewhere = host.AddProbe(90, CRect::FromSize(460, 250, 15, 15)); // takes the focus when clicked
    }
    // The host window is destroyed before the base teardown runs.
    void TearDown() override {
        host.DestroyWindow();
        PeltaTest::TearDown();
    }
    PaintManager& pm() { return host.GetPaintManager(); }
    // Add builds a T with kId and the given rect and hands ownership to the paint manager. The raw
    // pointer it returns stays usable only while the manager keeps the control.
    template <class T> T* Add(CRect rect) {
        return static_cast<T*>(pm().AddControl(std::make_unique<T>(&host, kId, rect, 1)));
    }
    // Typing: characters arrive as WM_CHAR; \b, \r and \x1b press Backspace, Enter and Escape.
    void Type(std::u16string_view typed) {
        for (char16_t c : typed) {
            const unsigned vk = c == u'\b' ? unsigned{VK_BACK} : c == u'\r' ? unsigned{VK_RETURN} : c == 0x1B ? unsigned{VK_ESCAPE} : 0u;
            // Special keys go through the headless key-down and key-up path rather than WM_CHAR,
            // so they reach the edit's key handling.
            if (vk) {
                headless->KeyDown(hwnd, vk);
                headless->KeyUp(hwnd, vk);
            } else {
                WindowSystem::Current().Post({hwnd, WM_CHAR, c, 0});
            }
        }
        Settle();
    }
    // Keeps only the notes with the given code, in the order they were sent.
    std::vector<Note> Notes(unsigned code) const {
        std::vector<Note> out;
        for (const Note& n : host.notes)
            if (n.code == code) out.push_back(n);
        return out;
    }

    HostDialog host;
    HWND hwnd = 0;
    Probe* elsewhere = nullptr;
};

// --- CRecordList -------------------------------------------------------------------------------------

// The list sits at (10, 10), 440 x 200: row r spans y 10 + 41 r .. 10 + 41 (r + 1); the delay
// column is x 310 .. 430.
enum class End { Enter, Escape, FocusLoss, PressOtherRow, PressOtherColumn };

// One row of the delay-editing table. Each case types its keys into row 1's delay box and then
// ends editing in the way the case gives.
struct DelayCase {
    const char* what;
    std::u16string_view keys;
    End end;
    int delay;      // row 1 afterwards (it starts at 50)
    bool notified;  // NOTIFY_EDITEND with lParam 1
};
// Lets gtest name a failing case by its description instead of dumping its bytes.
void PrintTo(const DelayCase& c, std::ostream* os) { *os << c.what; }

class DelayEditTest : public ListTest, public ::testing::WithParamInterface<DelayCase> {};

// Traces: "A4Z" keeps only "4". "1234567" stops at five digits, 12345. "\b" empties the box, which
// stores 10. "50" equals the old delay, so nothing is sent. Escape restores 50.
const DelayCase kDelays[] = {
    {"typing replaces the selected delay; Enter stores it", u"250", End::Enter, 250, true},
    {"focus loss stores it", u"7", End::FocusLoss, 7, true},
    {"a press on another row stores it", u"80", End::PressOtherRow, 80, true},
    {"a press outside the delay column stores it", u"9", End::PressOtherColumn, 9, true},
    {"cleared text stores 10", u"\b", End::FocusLoss, 10, true},
    {"the same value sends nothing", u"50", End::Enter, 50, false},
    {"Escape keeps the old delay", u"12", End::Escape, 50, false},
    {"letters are refused", u"A4Z", End::Enter, 4, true},
    {"at most five digits", u"1234567", End::Enter, 12345, true},
    {"leading zeros are a number", u"003", End::Enter, 3, true},
    {"backspace after typing", u"12\b", End::Enter, 1, true},
};

TEST_P(DelayEditTest, AcceptsDigitsAndStoresOnCommit) {
    const DelayCase& c = GetParam();
    auto* list = Add<CRecordList>(CRect::FromSize(10, 10, 440, 200));
    // Three rows with delays 30, 50 and 70. Row 1 is edited, and row 0 is checked to stay
    // unchanged.
    list->AddString(u"A", 2, 4, 30);
    list->AddString(u"A", 3, 4, 50);
    list->AddString(u"B", 2, 5, 70);
    // x 350 is inside the delay column (310..430), and y 71 is inside row 1 (51..92).
    headless->Click(hwnd, 350, 10 + 41 + 20); // row 1, delay column
    Settle();
    ASSERT_TRUE(list->IsEditing());
    EXPECT_EQ(list->GetEdit()->GetText(), u"50");
    // The whole text is selected, so the first typed digit replaces "50".
    EXPECT_TRUE(list->GetEdit()->HasSelection());
    EXPECT_EQ(list->GetCurSel(), 1);
    Type(c.keys);
    switch (c.end) {
    case End::Enter: Type(u"\r"); break;
    case End::Escape: Type(u"\x1b"); break;
    case End::FocusLoss: headless->Click(hwnd, 465, 255); break;
    // y 112 falls in row 2 (92..133).
    case End::PressOtherRow: headless->Click(hwnd, 50, 10 + 82 + 20); break;
    // x 200 is in row 1 but outside the delay column.
    case End::PressOtherColumn: headless->Click(hwnd, 200, 10 + 41 + 20); break;
    }
    Settle();
    EXPECT_FALSE(list->IsEditing());
    EXPECT_EQ(list->GetRecordItems()[1]->delay, c.delay);
    EXPECT_EQ(list->GetRecordItems()[0]->delay, 30);
    // The EDITEND note carries wParam 0 and lParam 1.
    const std::vector<Note> edited{{kId, NOTIFY_EDITEND, 0, 1}};
    EXPECT_EQ(Notes(NOTIFY_EDITEND), c.notified ? edited : std::vector<Note>{});
}

INSTANTIATE_TEST_SUITE_P(Rows, DelayEditTest, ::testing::ValuesIn(kDelays));

TEST_F(ListTest, RecordListRowsSelectionAndNotifications) {
    auto* list = Add<CRecordList>(CRect::FromSize(10, 10, 440, 200));
    // UpdateDelayTime returns false when the list has no rows.
    EXPECT_FALSE(list->UpdateDelayTime(5)) << "empty list";
    // Rows K0, K1 and K2 get delays 0, 10 and 20. In this state UpdateDelayTime writes row 2.
    for (int i = 0; i < 3; ++i) list->AddString(u"K" + std::u16string(1, char16_t(u'0' + i)), 2 + i % 2, i, i * 10);
    EXPECT_TRUE(list->UpdateDelayTime(99));
    EXPECT_EQ(list->GetRecordItems()[2]->delay, 99);

    // Each case gives the index passed to SetCurSel, its return value, and GetCurSel afterwards.
    // -1 clears the selection and returns 1. Indices past either end return 0.
    struct SelCase {
        int index, result, selected;
    };
    for (const SelCase& s : {SelCase{2, 1, 2}, SelCase{-1, 1, -1}, SelCase{3, 0, -1}, SelCase{-2, 0, -1},
                             SelCase{0, 1, 0}}) {
        EXPECT_EQ(list->SetCurSel(s.index), s.result) << s.index;
        EXPECT_EQ(list->GetCurSel(), s.selected) << s.index;
    }

    // A swap with the same index twice, or with an index past the end, changes nothing. Swapping 0
    // and 2 exchanges K0 and K2.
    list->SwapItem(2, 2);
    list->SwapItem(0, 7);
    EXPECT_EQ(list->GetRecordItems()[0]->text, u"K0");
    list->SwapItem(0, 2);
    EXPECT_EQ(list->GetRecordItems()[0]->text, u"K2");

    // A press at y 56 in row 1's name column reports a press but opens no box. y 190 lies below
    // the three rows, which end at 133, and reports index -1 as 0xFFFFFFFF. The right click at y
    // 97 hits row 2.
    headless->Click(hwnd, 100, 10 + 41 + 5); // row 1, name column: no editing
    headless->Click(hwnd, 100, 190); // below the rows
    headless->Click(hwnd, 100, 10 + 82 + 5, true);
    Settle();
    EXPECT_FALSE(list->IsEditing());
    EXPECT_EQ(host.notes, (std::vector<Note>{{kId, NOTIFY_PRESS, 1, 0},
                                             {kId, NOTIFY_PRESS, 0xFFFFFFFF, 0},
                                             {kId, NOTIFY_RCLICK, 2, 0}}));
    EXPECT_EQ(list->GetCurSel(), 2);

    // DeleteItem returns 0 for an index outside the rows. Deleting row 0 while row 2 is selected
    // leaves no selection.
    EXPECT_EQ(list->DeleteItem(3), 0);
    EXPECT_EQ(list->DeleteItem(-1), 0);
    EXPECT_EQ(list->DeleteItem(0), 1);
    EXPECT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetCurSel(), -1);
    list->SetCurSel(1);
    list->ShowEdit();
    EXPECT_TRUE(list->IsEditing());
    list->DeleteAllItems(); // the box closes without storing anything
    EXPECT_FALSE(list->IsEditing());
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_TRUE(Notes(NOTIFY_EDITEND).empty());
    // Disabling the list makes ShowEdit refuse, even with a row selected.
    list->SetEnabled(0);
    list->AddString(u"x", 2, 0, 1);
    list->SetCurSel(0);
    list->ShowEdit();
    EXPECT_FALSE(list->IsEditing()) << "a disabled list does not edit";
}

TEST_F(ListTest, RecordListScrollsToTheEndAndTheWheelCommitsEditing) {
    auto* list = Add<CRecordList>(CRect::FromSize(10, 10, 440, 200));
    for (int i = 0; i < 4; ++i) list->AddString(u"K", 2, 0, 10 + i);
    // Four rows take 164 pixels, which is within 200. Twelve rows take 492, so the bar appears,
    // and its position is 492 - 200 = 292 at the end.
    EXPECT_FALSE(list->GetScrollVertical()->IsVisible()) << "4 rows of 41 fit in 200";
    for (int i = 4; i < 12; ++i) list->AddString(u"K", 2, 0, 10 + i);
    CScrollVertical* bar = list->GetScrollVertical();
    ASSERT_TRUE(bar->IsVisible());
    EXPECT_EQ(bar->GetScrollCurrentPos(), 12 * 41 - 200) << "scrolled to the end";
    // Row 11 is the last: it shows at the bottom; pressing its delay opens the box there.
    headless->Click(hwnd, 350, 10 + 200 - 10);
    Settle();
    ASSERT_TRUE(list->IsEditing());
    EXPECT_EQ(list->GetCurSel(), 11);
    CRect box;
    ASSERT_TRUE(list->GetTextRect(box));
    // The box must lie within the last row's 41 pixels, y 169..210.
    EXPECT_TRUE(box.top >= 10 + 200 - 41 && box.bottom <= 10 + 200) << box.top;
    Type(u"4");
    headless->Wheel(hwnd, 100, 100, 1); // one notch up: 10 steps of 4 pixels
    Settle();
    EXPECT_EQ(bar->GetScrollCurrentPos(), 12 * 41 - 200 - 40);
    EXPECT_FALSE(list->IsEditing());
    EXPECT_EQ(list->GetRecordItems()[11]->delay, 4);
    // Twenty notches would move 800 pixels up from 252, but the position stops at 0.
    headless->Wheel(hwnd, 100, 100, 20);
    Settle();
    EXPECT_EQ(bar->GetScrollCurrentPos(), 0) << "clamped at the top";
}

// --- DListBox -----------------------------------------------------------------------------------------

// The list sits at (10, 10), 300 x 150: row r spans y 10 + 32 r .. 10 + 32 (r + 1).
struct RenameCase {
    const char* what;
    std::u16string_view keys;
    End end;
    std::u16string name;
    bool notified;
};
// Lets gtest name a failing case by its description.
void PrintTo(const RenameCase& c, std::ostream* os) { *os << c.what; }

class RenameTest : public ListTest, public ::testing::WithParamInterface<RenameCase> {};

// Traces: "\b2" turns Game1 into Game2, and " b" appends. "\b1" restores Game1, so nothing is
// sent. Five Backspaces empty the name, so the old one is kept and nothing is sent.
const RenameCase kRenames[] = {
    {"Enter commits", u"\b2", End::Enter, u"Game2", true},
    {"focus loss commits", u"x", End::FocusLoss, u"Game1x", true},
    {"a press on another row commits", u" b", End::PressOtherRow, u"Game1 b", true},
    {"Escape cancels", u"xy", End::Escape, u"Game1", false},
    {"unchanged text sends nothing", u"\b1", End::Enter, u"Game1", false},
    {"an emptied name keeps the old one", u"\b\b\b\b\b", End::Enter, u"Game1", false},
};

TEST_P(RenameTest, CommitsOnEnterAndFocusLossAndCancelsOnEscape) {
    const RenameCase& c = GetParam();
    auto* list = Add<DListBox>(CRect::FromSize(10, 10, 300, 150));
    list->AddString(u"Office", 11);
    list->AddString(u"Game1", 12);
    list->AddString(u"Movie", 13);
    // Renaming must be enabled first, because ShowEdit does nothing until then.
    list->EnableShowEdit(1);
    // y 52 falls in row 1 (42..74), which selects "Game1".
    headless->Click(hwnd, 100, 10 + 32 + 10);
    Settle();
    list->ShowEdit();
    ASSERT_TRUE(list->IsEditing());
    EXPECT_EQ(list->GetEdit()->GetText(), u"Game1");
    // The caret sits at the end with no selection, so typed keys append to the name.
    EXPECT_FALSE(list->GetEdit()->HasSelection()) << "caret at the end";
    host.notes.clear();
    Type(c.keys);
    switch (c.end) {
    case End::Enter: Type(u"\r"); break;
    case End::Escape: Type(u"\x1b"); break;
    case End::FocusLoss: headless->Click(hwnd, 465, 255); break;
    // y 84 falls in row 2 (74..106).
    case End::PressOtherRow: headless->Click(hwnd, 100, 10 + 64 + 10); break;
    // No rename case ends this way, and this list has no separate column to press.
    case End::PressOtherColumn: break;
    }
    Settle();
    EXPECT_FALSE(list->IsEditing());
    EXPECT_EQ(list->GetItemText(1), c.name);
    EXPECT_EQ(list->GetItemText(0), u"Office");
    const std::vector<Note> edited{{kId, NOTIFY_EDITEND, 0, 1}};
    EXPECT_EQ(Notes(NOTIFY_EDITEND), c.notified ? edited : std::vector<Note>{});
}

INSTANTIATE_TEST_SUITE_P(Rows, RenameTest, ::testing::ValuesIn(kRenames));

TEST_F(ListTest, DListBoxItemsSelectionAndLookups) {
    auto* list = Add<DListBox>(CRect::FromSize(10, 10, 300, 200));
    // AddString returns the index of the row it appended.
    EXPECT_EQ(list->AddString(L"Office", 0), 0);
    EXPECT_EQ(list->AddString(L"Game", 7L, 0), 1);
    struct InsertCase {
        int index;
        int result;
    };
    // -1 appends "n1", and 0 inserts "n2" first. 3 inserts "n5" when there are four rows. 5 is
    // refused once there are five rows, and -2 is refused. The data is 100 + index, so n5 holds
    // 103.
    for (const InsertCase& c : {InsertCase{-1, 2}, InsertCase{0, 0}, InsertCase{3, 3}, InsertCase{5, -1},
                                InsertCase{-2, -1}})
        EXPECT_EQ(list->InsertString(c.index, u"n" + std::u16string(1, char16_t(u'0' + c.index + 2)), 0, 100 + c.index),
                  c.result)
            << c.index;
    // n2 Office Game n5 n1
    EXPECT_EQ(list->GetItemCount(), 5);
    EXPECT_EQ(list->GetItemText(1), u"Office");
    EXPECT_EQ(list->GetItemText(3), u"n5");
    EXPECT_EQ(list->GetItemData(3), 103);
    // FindString matches case-sensitively, so "game" is not found.
    EXPECT_EQ(list->FindString(u"Game"), 2);
    EXPECT_EQ(list->FindString(u"game"), -1);
    EXPECT_EQ(list->FindString(u"n1"), 4);
    EXPECT_EQ(list->FindItemData(7), 2);
    // An index past the rows reads as data 0, and SetItemData on it returns 0.
    EXPECT_EQ(list->GetItemData(9), 0);
    EXPECT_EQ(list->SetItemData(9, 1), 0);

    // SetCurData selects the row that holds the data and returns its index. Unknown data returns
    // -1.
    EXPECT_EQ(list->SetCurData(7), 2);
    EXPECT_EQ(list->GetCurData(), 7);
    EXPECT_EQ(list->SetCurData(12345), -1);
    EXPECT_EQ(list->GetCurSel(), 2) << "unknown data keeps the selection";
    list->SwapItem(2, 2);
    EXPECT_EQ(list->GetItemText(2), u"Game");

    list->ShowEdit();
    EXPECT_FALSE(list->IsEditing()) << "renaming is off until enabled";

    host.notes.clear();
    // Row 3 spans y 106..138 and gets a press and a click. A left click below the five rows, which
    // end at 170, sends nothing. A right click there reports -1, and a right click on row 0
    // selects it.
    headless->Click(hwnd, 100, 10 + 32 * 3 + 10);
    headless->Click(hwnd, 100, 10 + 32 * 5 + 20); // below the rows
    headless->Click(hwnd, 100, 10 + 32 * 5 + 20, true);
    headless->Click(hwnd, 100, 20, true);
    Settle();
    EXPECT_EQ(host.notes, (std::vector<Note>{{kId, NOTIFY_PRESS, 3, 0},
                                             {kId, NOTIFY_CLICK, 3, 0},
                                             {kId, NOTIFY_RCLICK, 0xFFFFFFFF, 0},
                                             {kId, NOTIFY_RCLICK, 0, 0}}));
    EXPECT_EQ(list->GetCurSel(), 0);
    // Index 5 is past the rows. Deleting the selected row 0 clears the selection.
    EXPECT_EQ(list->DeleteItem(5), 0);
    EXPECT_EQ(list->DeleteItem(0), 1);
    EXPECT_EQ(list->GetCurSel(), -1);
}

TEST_F(ListTest, DListBoxPassesItsBarsReportsOnAndDragsTheHoveredRow) {
    auto* list = Add<DListBox>(CRect::FromSize(10, 10, 300, 150));
    // Nine rows of 32 take 288 pixels in 150, so the bar ends at 138.
    for (int i = 0; i < 8; ++i) list->AddString(u"Profile " + std::u16string(1, char16_t(u'1' + i)), i, 0);
    list->AddString(u"A profile name long enough to need more than three hundred pixels when dragged", 8, 0);
    ASSERT_TRUE(list->GetScrollVertical()->IsVisible());
    const int end = list->GetScrollVertical()->GetScrollCurrentPos();
    EXPECT_EQ(end, 9 * 32 - 150);
    // y 155 shows the last row, index 8, after scrolling to the end.
    headless->MouseMove(hwnd, 100, 10 + 150 - 5); // the last row
    Settle();
    ASSERT_EQ(list->GetHotItem(), 8);
    // The long name makes the picture as wide as kDragMaxWidth, and it is one row, 32 pixels,
    // tall. Taking the picture also selects the row.
    SurfacePtr picture = list->GetDropBitmap();
    ASSERT_TRUE(picture);
    EXPECT_EQ(cairo_image_surface_get_width(picture.get()), DListBox::kDragMaxWidth);
    EXPECT_EQ(cairo_image_surface_get_height(picture.get()), 32);
    EXPECT_EQ(list->GetCurSel(), 8) << "the dragged row becomes selected";
    // Scrolled by 138, row 7 is drawn at y 96..128, so y 125 hovers it.
    headless->MouseMove(hwnd, 100, 10 + 150 - 40);
    Settle();
    ASSERT_EQ(list->GetHotItem(), 7);
    picture = list->GetDropBitmap();
    ASSERT_TRUE(picture);
    EXPECT_LT(cairo_image_surface_get_width(picture.get()), 150) << "a short name gives a narrow picture";
    // A point outside the list leaves no hovered row, and GetDropBitmap returns nothing.
    headless->MouseMove(hwnd, 400, 280);
    Settle();
    EXPECT_FALSE(list->GetDropBitmap()) << "no hovered row, nothing to drag";

    host.notes.clear();
    headless->Wheel(hwnd, 100, 100, 1);
    Settle();
    // The single note carries id 1 rather than kId, with the position moved 30 pixels up, from 138
    // to 108.
    EXPECT_EQ(host.notes, (std::vector<Note>{{1, NOTIFY_POSITION, unsigned(end - 30), 0}}));
}

TEST_F(ListTest, Picture) {
    // A two-frame icon strip for the name list and a four-frame strip for its edit image.
    WriteStrip("list_icon.png", 20, 20, {0xFF707070, 0xFF40C0FF});
    WriteStrip("list_edit.png", 16, 16, {0xFF101010, 0xFF2060A0, 0xFF101010, 0xFF101010});
    auto* events = Add<CRecordList>(CRect::FromSize(10, 10, 440, 130));
    events->AddString(u"A", 2, 4, 30);
    events->AddString(u"A", 3, 4, 50);
    events->AddString(u"Enter", 2, 40, 120);
    events->SetCurSel(0);
    // y 71 hovers row 1 of the event list.
    headless->MouseMove(hwnd, 100, 10 + 41 + 20); // row 1 hovered
    auto* names = Add<DListBox>(CRect::FromSize(10, 150, 300, 100));
    ASSERT_EQ(names->SetImage(u"list_icon.png", 2), 1);
    ASSERT_EQ(names->SetEditImage(u"list_edit.png", 1), 1);
    names->AddString(u"Office", 1L, 0);
    names->AddString(u"Game", 2L, 0);
    names->AddString(u"Movie", 3L, 0);
    names->EnableShowEdit(1);
    names->SetCurSel(1);
    names->ShowEdit(); // row 1 renamed in place
    Settle();
    pm().Paint();
    cairo_surface_t* screen = static_cast<HeadlessWindow*>(host.Native())->Screen();
    EXPECT_EQ(PixelAt(screen, 10, 10 + 20), 0xFF285055u) << "selected row outlined";
    // Row 0 draws icon frame 0, and the selected row 1 draws frame 1.
    EXPECT_EQ(PixelAt(screen, 10 + 25, 150 + 16), 0xFF707070u) << "normal icon";
    EXPECT_EQ(PixelAt(screen, 10 + 25, 150 + 32 + 16), 0xFF40C0FFu) << "selected icon";
    EXPECT_TRUE(MatchesGolden(screen, "event_lists", 48, 200));
}

TEST_F(ListTest, FactoryMakesTheListsInsidePanels) {
    // Each of the three lists is made by name as a panel child, and each reports its own class
    // name back.
    for (const char16_t* name : {u"CRecordList", u"DListBox", u"KeyFuncControl"}) {
        std::unique_ptr<MControl> made =
            ControlFactory::Create(name, ControlFactory::Panel, &host, 5, CRect::FromSize(0, 0, 100, 100), u"", 1, 0);
        ASSERT_TRUE(made) << std::string(name, name + std::char_traits<char16_t>::length(name));
        EXPECT_EQ(std::u16string(made->GetClassNameW()), name);
    }
    // KeyboardCtrl is requested as a dialog.
    EXPECT_TRUE(ControlFactory::Create(u"KeyboardCtrl", ControlFactory::Dialog, &host, 5, CRect{}, u"", 1, 0));
}

} // namespace
} // namespace Pelta::testing
