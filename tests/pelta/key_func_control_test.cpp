// The function keyboard: its built-in table, picking and marking items, tooltips, and its picture.
#include <set>

#include "pelta/core/paint_manager.h"
#include "pelta/core/tooltip.h"
#include "pelta/keyboard/key_func_control.h"
#include "tests/pelta/golden.h"
#include "tests/pelta/pelta_fixture.h"

namespace Pelta::testing {
namespace {

using Note = HostDialog::Note;
// Every note and every comparison uses this id for the function keyboard.
constexpr unsigned kId = 30;

// Fixture with a 903 x 236 KeyFuncControl at (10, 10) in a 923 x 256 window, using a three-frame
// key image and three icon files. Item rects are in control coordinates, so screen points add 10
// to each axis.
class KeyFuncTest : public PeltaTest {
protected:
    void SetUp() override {
        PeltaTest::SetUp();
        WriteStrip("btn_key.png", 24, 24, {0xFF2A2F36, 0xFF3A6F96, 0xFF1E8C4A});
        for (const char* icon : {"icon_pc.png", "icon_cal.png", "icon_vol_up.png"}) {
            std::filesystem::create_directories(Skin("icon"));
            WriteStrip(std::string("icon/") + icon, 20, 20, {0xFFE0E0E0});
        }
        hwnd = host.Open(CRect::FromSize(0, 0, 923, 256));
        control = static_cast<KeyFuncControl*>(
            pm().AddControl(std::make_unique<KeyFuncControl>(&host, kId, CRect::FromSize(10, 10, 903, 236), 1)));
        ASSERT_EQ(control->SetImage(u"btn_key.png", 3), 1);
        control->InitItemInfo();
    }
    void TearDown() override {
        host.DestroyWindow();
        PeltaTest::TearDown();
    }
    PaintManager& pm() { return host.GetPaintManager(); }
    // Matches both the label and the data, because labels such as Shift, Enter, Ctrl and Alt
    // appear twice. Returns -1 when no item matches.
    int IndexOf(const std::u16string& label, int data) const {
        for (int i = 0; i < control->GetItemCount(); ++i) {
            std::u16string desc;
            int d;
            CRect r;
            bool icon;
            control->GetItem(i, desc, d, r, icon);
            if (desc == label && d == data) return i;
        }
        return -1;
    }
    CRect RectOf(int index) const {
        std::u16string desc;
        int d;
        CRect r;
        bool icon;
        control->GetItem(index, desc, d, r, icon);
        return r;
    }

    HostDialog host;
    HWND hwnd = 0;
    KeyFuncControl* control = nullptr;
};

TEST_F(KeyFuncTest, BuiltInTableHasTheTellingKeysWhereTheyBelong) {
    // The table holds 121 items.
    ASSERT_EQ(control->GetItemCount(), 121);
    struct Row {
        const char16_t* label;
        int data;
        CRect rect;
    };
    // The rects are in control coordinates. The "+" key and the numpad Enter each span two key
    // rows.
    const Row rows[] = {
        {u"Esc", 41, {0, 38, 36, 66}},        {u"F1", 58, {78, 38, 114, 66}},      {u"Back", 42, {507, 76, 595, 104}},
        {u"Tab", 43, {0, 109, 75, 137}},      {u"+", 87, {867, 109, 903, 170}},    {u"Caps", 57, {0, 142, 85, 170}},
        {u"Enter", 40, {517, 142, 595, 170}}, {u"Shift", 225, {0, 175, 101, 203}}, {u"Shift", 229, {494, 175, 595, 203}},
        {u"Enter", 88, {867, 175, 903, 236}}, {u"Space", 44, {159, 208, 383, 236}}, {u"0", 98, {750, 208, 786, 236}},
        {u".", 99, {789, 208, 864, 236}},
    };
    for (const Row& r : rows) {
        const int i = IndexOf(r.label, r.data);
        ASSERT_GE(i, 0) << std::string(r.label, r.label + std::char_traits<char16_t>::length(r.label));
        EXPECT_EQ(RectOf(i), r.rect) << i;
    }
    // The bottom-row modifiers must appear in this left-to-right order, all with top 208.
    const std::pair<const char16_t*, int> bottom[] = {{u"Ctrl", 224}, {u"Win", 227}, {u"Alt", 226},
                                                      {u"Alt", 230},  {u"App", 101}, {u"Ctrl", 228}};
    int last = -1;
    for (const auto& [label, data] : bottom) {
        const int i = IndexOf(label, data);
        EXPECT_GT(i, last) << data << ": present, left to right";
        EXPECT_EQ(RectOf(i).top, 208);
        last = i;
    }
    // The first 18 are the icon row; every item lies inside the keyboard and none overlaps another.
    std::set<int> datas;
    for (int i = 0; i < 121; ++i) {
        std::u16string desc;
        int data;
        CRect r;
        bool icon;
        ASSERT_TRUE(control->GetItem(i, desc, data, r, icon));
        EXPECT_EQ(i < 18, desc.empty()) << i;
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= 903 && r.bottom <= 236) << i;
        for (int j = 0; j < i; ++j) EXPECT_FALSE(r.Intersects(RectOf(j))) << i << " overlaps " << j;
        datas.insert(data);
    }
    EXPECT_EQ(datas.size(), 121u) << "every function once";
    std::u16string desc;
    int data;
    CRect r;
    bool icon;
    // Item 1 has data 242, a 43 x 28 rect at (50, 0), and an icon, because its file was written in
    // setup.
    control->GetItem(1, desc, data, r, icon);
    EXPECT_EQ(data, 242);
    EXPECT_EQ(r, CRect::FromSize(50, 0, 43, 28));
    EXPECT_TRUE(icon);
    control->GetItem(2, desc, data, r, icon);
    EXPECT_FALSE(icon) << "a missing icon file leaves the button without icon";
}

TEST_F(KeyFuncTest, PressPicksTheItemAndCheckMarksTheCurrentFunction) {
    // unused starts as the sentinel 77 so the test can show that GetCurItemData never writes it.
    int unused = 77, data = 0, a = 0, b = 0;
    std::u16string desc;
    // Before any press there is no current item, and GetCurItemData returns false.
    EXPECT_FALSE(control->GetCurItemData(unused, data, a, b, desc));
    headless->Click(hwnd, 10 + 90, 10 + 50); // F1
    // Control y 33 lies between the icon row, which ends at 28, and the Esc row, which starts at
    // 38. The press reports -1 and leaves no current item.
    headless->Click(hwnd, 10 + 230, 10 + 33); // the gap between rows
    Settle();
    const int f1 = IndexOf(u"F1", 58);
    EXPECT_EQ(host.notes, (std::vector<Note>{{kId, NOTIFY_PRESS, unsigned(f1), 0}, {kId, NOTIFY_PRESS, 0xFFFFFFFF, 0}}));
    EXPECT_FALSE(control->GetCurItemData(unused, data, a, b, desc));
    headless->Click(hwnd, 10 + 90, 10 + 50);
    Settle();
    ASSERT_TRUE(control->GetCurItemData(unused, data, a, b, desc));
    EXPECT_EQ(unused, 77) << "first output untouched";
    EXPECT_EQ(data, 58);
    EXPECT_EQ(desc, u"F1");

    struct CheckCase {
        int data, a, b, checked;
    };
    // Each case first checks Esc. Data 41 with a = 1 clears the check, so a and b must match too.
    // Data 0 and 999 match nothing. Data 249 checks item 0.
    const CheckCase checks[] = {{41, 0, 0, IndexOf(u"Esc", 41)}, {41, 1, 0, -1}, {0, 0, 0, -1}, {999, 0, 0, -1},
                                {249, 0, 0, 0}};
    for (const CheckCase& c : checks) {
        control->SetItemCheckByItemData(41, 0, 0);
        control->SetItemCheckByItemData(c.data, c.a, c.b);
        EXPECT_EQ(control->GetCheckedItem(), c.checked) << c.data << "," << c.a;
        EXPECT_EQ(control->GetPressedItem(), -1);
    }
}

TEST_F(KeyFuncTest, TooltipOnlyForDescribedMediaButtonsAndHandCursorOverItems) {
    control->SetItemDesc(242, u"Calculator");
    HeadlessWindow* native = static_cast<HeadlessWindow*>(host.Native());
    // The helper returns the tooltip's text only while the tooltip is active, and an empty string
    // otherwise.
    auto tip = [&] {
        TooltipWnd* t = pm().GetToolTipWnd();
        return t && t->IsActive() ? t->GetText() : std::u16string();
    };
    // Over Esc, which has no description, no tip shows, but the cursor becomes a hand.
    headless->MouseMove(hwnd, 10 + 18, 10 + 50); // Esc
    Settle();
    EXPECT_EQ(tip(), u"");
    EXPECT_EQ(native->Cursor(), CursorKind::Hand);
    // Control point (70, 14) is inside item 1 (x 50..93), whose data 242 was described as
    // "Calculator".
    headless->MouseMove(hwnd, 10 + 70, 10 + 14); // calculator
    Settle();
    EXPECT_EQ(tip(), u"Calculator");
    headless->MouseMove(hwnd, 10 + 20, 10 + 14); // computer: no description yet
    Settle();
    EXPECT_EQ(tip(), u"");
    // x 46 lies past item 0's right edge and before item 1 at x 50, so there is no hot item and
    // the cursor is an arrow.
    headless->MouseMove(hwnd, 10 + 46, 10 + 14); // between the icon buttons
    Settle();
    EXPECT_EQ(tip(), u"");
    EXPECT_EQ(native->Cursor(), CursorKind::Arrow);
    EXPECT_EQ(control->GetHotItem(), -1);
}

// Legends wider than their key are made to fit, not clipped: the key's edge columns keep the
// frame colour, and the legend is still drawn inside.
TEST_F(KeyFuncTest, LongLegendsFitTheirKeys) {
    Settle();
    pm().Paint();
    cairo_surface_t* screen = static_cast<HeadlessWindow*>(host.Native())->Screen();
    const std::pair<const char16_t*, int> keys[] = {{u"Scroll Lock", 71}, {u"NumLock", 83}, {u"Pause", 72}, {u"Right", 79}};
    for (auto [label, data] : keys) {
        const int index = IndexOf(label, data);
        ASSERT_GE(index, 0);
        // Shifts the item rect into window coordinates to read the screen.
        const CRect r = RectOf(index).Offset(10, 10);
        int inked = 0;
        for (int y = r.top + 1; y < r.bottom - 1; ++y) {
            // The columns one pixel inside each edge must show frame 0's colour.
            EXPECT_EQ(PixelAt(screen, r.left + 1, y), 0xFF2A2F36u) << "legend " << data << " cut at the left edge, y " << y;
            EXPECT_EQ(PixelAt(screen, r.right - 2, y), 0xFF2A2F36u) << "legend " << data << " cut at the right edge, y " << y;
            // Pixels that differ from the frame colour are counted as ink, and more than 20 means
            // a legend was drawn.
            for (int x = r.left + 2; x < r.right - 2; ++x) inked += PixelAt(screen, x, y) != 0xFF2A2F36u;
        }
        EXPECT_GT(inked, 20) << "no legend drawn on " << data;
    }
}

TEST_F(KeyFuncTest, Picture) {
    // Data 4 with a and b both 0 checks the "A" key.
    control->SetItemCheckByItemData(4, 0, 0); // A: the key's current function
    headless->MouseMove(hwnd, 10 + 90, 10 + 50); // F1 hovered
    // Waits until the hover has reached F1 before painting.
    ASSERT_TRUE(PumpUntil([&] { return control->GetHotItem() == IndexOf(u"F1", 58); }));
    Settle();
    pm().Paint(); // whatever is still pending
    cairo_surface_t* screen = static_cast<HeadlessWindow*>(host.Native())->Screen();
    // (80, 40) is inside F1's rect (78..114, 38..66) and shows frame 1, the hover colour.
    EXPECT_EQ(PixelAt(screen, 10 + 80, 10 + 40), 0xFF3A6F96u) << "hover frame";
    const CRect a = RectOf(IndexOf(u"A", 4));
    // The checked key "A" shows frame 2's colour near its top-left corner.
    EXPECT_EQ(PixelAt(screen, 10 + a.left + 2, 10 + a.top + 2), 0xFF1E8C4Au) << "checked frame";
    EXPECT_TRUE(MatchesGolden(screen, "key_func_control", 48, 400));
}

} // namespace
} // namespace Pelta::testing
