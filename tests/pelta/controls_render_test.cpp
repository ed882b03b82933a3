// Pictures of the button family, the static text and the edit box in their states, compared with
// references (a differing picture is written as <name>_err.png).
#include "pelta/controls/button.h"
#include "pelta/controls/check_button.h"
#include "pelta/controls/edit.h"
#include "pelta/controls/image_button.h"
#include "pelta/controls/static_text.h"
#include "pelta/controls/text_button.h"
#include "tests/pelta/controls_fixture.h"
#include "tests/pelta/golden.h"

namespace Pelta::testing {
namespace {

// Adds a way to copy what the window presents, for comparison with stored reference pictures.
class ControlsRenderTest : public ControlsTest {
protected:
    // The window's presented pixels.
    SurfacePtr Snapshot() {
        // Pending paints run first. Then the screen is painted onto a new ARGB surface of the same
        // size, so the comparison uses a copy that later paints cannot change.
        Settle();
        cairo_surface_t* s = Screen();
        SurfacePtr copy = CreateArgbSurface(cairo_image_surface_get_width(s), cairo_image_surface_get_height(s));
        ContextPtr cr(cairo_create(copy.get()));
        cairo_set_source_surface(cr.get(), s, 0, 0);
        cairo_paint(cr.get());
        return copy;
    }
};

TEST_F(ControlsRenderTest, ButtonFamilyInItsStates) {
    // The buttons get image strips of 4 frames and the check and radio get strips of 8, matching
    // the frame counts passed to SetImage.
    WriteStrip("btn.png", 30, 30, {0xFF3A3A3A, 0xFF2A6AB0, 0xFF1A4A80, 0xFF5A5A5A});
    WriteStrip("check.png", 16, 16,
               {0xFF505050, 0xFF707070, 0xFF303030, 0xFF404040, 0xFF10A040, 0xFF20C050, 0xFF108030, 0xFF406040});
    const char16_t* titles[] = {u"Normal", u"Hover", u"Checked", u"Disabled"};
    std::vector<MButton*> buttons;
    for (int i = 0; i < 4; ++i) {
        auto* b = Make<MButton>(u"MButton", 10 + i, CRect::FromSize(10 + 95 * i, 10, 90, 30), titles[i]);
        b->SetImage(u"btn.png", 4);
        b->SetTextColor(0xFFFFFFFF);
        buttons.push_back(b);
    }
    buttons[3]->SetControlEnabled(0);
    auto* image = Make<CImageButton>(u"CImageButton", 20, CRect::FromSize(10, 50, 30, 30));
    image->SetImage(u"btn.png", 4);
    auto* text = Make<CTextButton>(u"CTextButton", 21, CRect::FromSize(50, 50, 120, 30), u"Text button");
    text->SetAlignment(1, 4);
    auto* check = Make<CCheckButton>(u"CCheckButton", 22, CRect::FromSize(180, 50, 100, 24), u"Checked");
    check->SetImage(u"check.png", 8);
    check->SetTextColor(0xFFFFFFFF);
    check->SetCheck(1);
    buttons[2]->SetTextRect(CRect(0, 0, 60, 30)); // title centred in the left part
    auto* radio = Make<CRadioButton>(u"CRadioButton", 23, CRect::FromSize(180, 80, 100, 24), u"Radio");
    radio->SetImage(u"check.png", 8);
    radio->SetTextColor(0xFFFFFFFF);
    auto* mtext = Make<MText>(u"MText", 24, CRect::FromSize(10, 90, 160, 24), u"Press F1 for help");
    mtext->SetTextColor(0xFFFFFFFF);
    mtext->SetMarkText(u"F1", 0xFFED801B, 0);
    mtext->EnableShadow(1);
    // Multi-line with a back colour, so both the wrapping and the filled area appear in the
    // picture.
    auto* wrapped = Make<MText>(u"MText", 25, CRect::FromSize(10, 120, 160, 60), u"A longer text that wraps onto more lines");
    wrapped->SetTextColor(0xFFFFFFFF);
    wrapped->EnableMultiLine(1);
    wrapped->EnableTextBack(1, 0xFF204020);
    Settle();
    // Buttons sit at x = 10 + 95 i and are 90 wide, so (110, 20) is inside the second one (105 to
    // 195), which then reports state 1.
    Do("move", 110, 20); // hover the second (the pressed frame is checked pixel by pixel elsewhere)
    EXPECT_EQ(buttons[1]->GetState(), 1);
    EXPECT_TRUE(MatchesGolden(Snapshot().get(), "button_family", 2, 40));
}

// Edit boxes are 30 tall at y 10, 45, 80, 115 and 150, so the click at (100, 130) starts editing
// the fourth, the mixed-script one.
TEST_F(ControlsRenderTest, EditBoxInItsStates) {
    WriteStrip("edit.png", 30, 30, {0xFF202830, 0xFF283848, 0xFF304860, 0xFF303030});
    auto make = [&](unsigned id, int y, const std::u16string& text) {
        auto* e = Make<MEdit>(u"MEdit", id, CRect::FromSize(10, y, 260, 30), text);
        e->SetImage(u"edit.png", 4);
        e->SetTextColor(0xFFFFFFFF);
        return e;
    };
    make(30, 10, u"Plain text");
    make(31, 45, u"")->SetTipInfo(u"Tip shown when empty");
    auto* secret = make(32, 80, u"secret");
    secret->SetPassWord(1);
    auto* mixed = make(33, 115, u"Señor 漢字 e\u0301");
    auto* disabled = make(34, 150, u"Disabled");
    disabled->SetControlEnabled(0);
    Settle();
    Do("click", 100, 130); // editing, all selected
    Key(0x23);             // End
    // Shift is held across both Left presses, so from the end they extend the selection back over
    // two clusters.
    headless->KeyDown(hwnd, VK_SHIFT);
    Key(VK_LEFT);
    Key(VK_LEFT);
    headless->KeyUp(hwnd, VK_SHIFT);
    pm().KillTimer(mixed); // a steady caret for the picture
    mixed->GetInPlaceEdit().SetCaretShown(true);
    // Repaints the box so the snapshot shows the caret in its forced visible state.
    mixed->UpdateControl(0, 0);
    EXPECT_EQ(mixed->GetInPlaceEdit().editor().SelectedText(), u" e\u0301") << "two clusters, the last of two units";
    EXPECT_TRUE(MatchesGolden(Snapshot().get(), "edit_states", 2, 40));
}

} // namespace
} // namespace Pelta::testing
