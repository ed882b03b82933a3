// A page of the panel, value, tab and list controls in their states, compared with a reference.
#include "pelta/controls/combo_box.h"
#include "pelta/controls/list_box.h"
#include "pelta/controls/panel.h"
#include "pelta/controls/progress.h"
#include "pelta/controls/slider.h"
#include "pelta/controls/spin_button.h"
#include "pelta/controls/tab.h"
#include "tests/pelta/golden.h"
#include "tests/pelta/panels_fixture.h"

namespace Pelta::testing {
namespace {

class PanelRenderTest : public PeltaTest {};

TEST_F(PanelRenderTest, PageOfControlsInTheirStates) {
    // Icons of four frames (normal, hover, selected, spare) and a combo strip.
    WriteStrip("tab_icon.png", 24, 24, {0xFF808080, 0xFFC0C0C0, 0xFF11A9FD, 0xFF404040});
    WriteStrip("combo.png", 60, 30, {0xFF303840, 0xFF3C4850, 0xFF485868, 0xFF202020});
    WriteStrip("progress.png", 20, 14, {0xFF303030, 0xFF30B050});
    HostDialog page;
    const HWND hwnd = page.Open(CRect::FromSize(0, 0, 420, 300));
    ASSERT_NE(hwnd, 0u);

    // Vertical navigation: three items, the second selected, the third hovered.
    auto* tabs = static_cast<MTabCtrl*>(page.CreateControl(u"MTabCtrl", 1, CRect{0, 0, 80, 300}, u"", 1, 1));
    ASSERT_NE(tabs, nullptr);
    tabs->SetTabType(TAB_TYPE_VERTICAL);
    tabs->SetTabCtrlHeight(80);
    for (unsigned i = 0; i < 3; ++i) tabs->InsertItem(i, i == 0 ? u"Keys" : i == 1 ? u"Light" : u"Macro", u"tab_icon.png", nullptr, 4);
    tabs->SetSelectItem(1);

    // A scrolled panel with two children, the vertical bar a third of the way down.
    auto* panel = static_cast<MPanel*>(
        page.GetPaintManager().AddControl(std::make_unique<MPanel>(&page, 2, CRect{100, 10, 260, 110}, u"", 1, 1)));
    auto* a = static_cast<Probe*>(panel->AddControl(std::make_unique<Probe>(panel, 21, CRect{110, 20, 240, 60}, &page.log)));
    auto* b = static_cast<Probe*>(panel->AddControl(std::make_unique<Probe>(panel, 22, CRect{110, 80, 240, 180}, &page.log)));
    a->colour = 0xFFD04020;
    b->colour = 0xFF2080D0;
    panel->SetVirtualHeight(220);
    panel->GetScrollVertical()->ScrollRow(4);

    auto* slider = static_cast<MSlider*>(page.CreateControl(u"MSlider", 3, CRect::FromSize(100, 120, 200, 60), u"", 1, 1));
    slider->SetTitle(u"Speed ");
    slider->SetProgress(6);
    slider->SetTextColor(0xFFE0E0E0);
    auto* plain = static_cast<MProgress*>(page.CreateControl(u"MProgress", 4, CRect::FromSize(100, 185, 200, 10), u"", 1, 1));
    plain->SetProgress(70);
    auto* strip = static_cast<MProgress*>(page.CreateControl(u"MProgress", 5, CRect::FromSize(100, 200, 200, 14), u"", 1, 1));
    strip->SetImage(u"progress.png", 2);
    strip->SetProgress(35);

    auto* combo = static_cast<MComboBox*>(page.CreateControl(u"MComboBox", 6, CRect::FromSize(100, 225, 150, 30), u"", 1, 1));
    combo->SetImage(u"combo.png", 4);
    combo->AddItem(u"English", 1033);
    combo->AddItem(u"Español", 3082);
    combo->SelectData(3082);
    auto* spin = static_cast<MSpinButton*>(page.CreateControl(u"MSpinButton", 7, CRect::FromSize(270, 225, 70, 30), u"", 1, 1));
    spin->SetCurValue(42);
    auto* bare = static_cast<MComboBox*>(page.CreateControl(u"MComboBox", 8, CRect::FromSize(270, 120, 140, 30), u"", 1, 1));
    bare->AddItem(u"漢字", 1);
    bare->SetCurSel(0);

    // A list of five rows in a view of three: the second selected, the third being renamed.
    auto* list = static_cast<MListBox*>(page.CreateControl(u"MListBox", 9, CRect::FromSize(270, 10, 140, 100), u"", 1, 1));
    for (const char16_t* name : {u"Default", u"Game", u"Office", u"Perfil ñ", u"配置"}) list->AddString(name, 0, -1);
    list->GetScrollVertical()->SetScrollCurrentPos(0);
    list->SetCurSel(1);
    list->EnableShowEdit(1);
    list->SetCurSel(2);
    list->ShowEdit();
    list->SetCurSel(1);

    headless->MouseMove(hwnd, 40, 200); // hover the third tab
    Settle();
    ASSERT_EQ(tabs->GetHoverItem(), 2);
    Settle(); // the first frame is slow under the sanitizers: its paint may still be pending
    cairo_surface_t* screen = static_cast<HeadlessWindow*>(page.Native())->Screen();
    // The selected tab shows its selected icon frame, the hovered one its hover frame.
    EXPECT_EQ(PixelAt(screen, 40, 81 + (80 - 24 - 25) / 2 + 5), 0xFF11A9FDu);
    EXPECT_EQ(PixelAt(screen, 40, 162 + (80 - 24 - 25) / 2 + 5), 0xFFC0C0C0u);
    EXPECT_EQ(PixelAt(screen, 40, (80 - 24 - 25) / 2 + 5), 0xFF808080u);
    // Scrolled by 40: child b shows at 40..140 (clipped at the panel's bottom), a is 20 pixels up.
    EXPECT_EQ(PixelAt(screen, 150, 50), 0xFF2080D0u);
    EXPECT_EQ(PixelAt(screen, 150, 15), 0xFFD04020u);
    EXPECT_NE(PixelAt(screen, 150, 112), 0xFF2080D0u);
    EXPECT_EQ(PixelAt(screen, 105, 205), 0xFF30B050u); // filled part of the strip progress
    EXPECT_EQ(PixelAt(screen, 290, 205), 0xFF303030u);
    EXPECT_EQ(PixelAt(screen, 275, 10 + 32 + 16), 0xFF285055u); // the selected row
    EXPECT_TRUE(MatchesGolden(screen, "panel_controls", 48, 160)); // text may move by a pixel
    page.DestroyWindow();
}

} // namespace
} // namespace Pelta::testing
