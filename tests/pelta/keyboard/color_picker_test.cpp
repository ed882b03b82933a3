// Colour swatches and their groups, the colour wheel, the HSL palette and the colour combo: input,
// notifications and pictures on the headless window system.
#include <algorithm>
#include <cmath>
#include <functional>

#include "pelta/controls/edit.h"
#include "pelta/controls/spin_button.h"
#include "pelta/core/factory.h"
#include "pelta/core/text.h"
#include "pelta/keyboard/circle_palette.h"
#include "pelta/keyboard/color_button.h"
#include "pelta/keyboard/color_palette.h"
#include "pelta/keyboard/color_select.h"
#include "pelta/keyboard/hsl_palette.h"
#include "tests/pelta/golden.h"
#include "tests/pelta/pelta_fixture.h"

namespace Pelta::testing {
namespace {

using Note = HostDialog::Note;
using Notes = std::vector<Note>;

// Colours drawn at alpha 254 land premultiplied on the window: compare red, green, blue within 2.
bool SameRgb(ARGB got, ARGB want) {
    // The shifts 0, 8 and 16 pick the blue, green and red bytes of an ARGB value. Alpha is not
    // compared.
    for (int shift : {0, 8, 16})
        if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 2) return false;
    return true;
}

// Each test gets a fresh 360 x 260 host window. The helpers create controls through the factory by
// class name, sample pixels after pending work settles, write skin pictures, and collect the
// notifications the host records.
class PickerTest : public PeltaTest {
protected:
    void SetUp() override {
        PeltaTest::SetUp();
        hwnd = host.Open(CRect::FromSize(0, 0, 360, 260));
        ASSERT_NE(hwnd, 0u);
    }
    void TearDown() override {
        host.DestroyWindow();
        PeltaTest::TearDown();
    }
    // dynamic_cast yields nullptr when the factory makes nothing or makes another type. The EXPECT
    // only reports this and the null is still returned, so callers assert before they use the
    // result.
    template <class T> T* Make(const char16_t* className, unsigned id, CRect rect, int enabled = 1) {
        auto* c = dynamic_cast<T*>(host.CreateControl(className, id, rect, u"", 1, enabled));
        EXPECT_NE(c, nullptr) << "the factory makes " << ToUtf8(className);
        return c;
    }
    cairo_surface_t* Screen() { return static_cast<HeadlessWindow*>(host.Native())->Screen(); }
    // Settle first, so that queued painting reaches the headless screen before the pixel is read.
    ARGB At(int x, int y) {
        Settle();
        return PixelAt(Screen(), x, y);
    }
    // The picture is painted into a fresh ARGB surface and saved at Skin(name). Controls can then
    // load it by that file name.
    void WritePicture(const std::string& name, int w, int h, const std::function<void(cairo_t*)>& paint) {
        SurfacePtr s = CreateArgbSurface(w, h);
        ContextPtr cr(cairo_create(s.get()));
        paint(cr.get());
        cairo_surface_write_to_png(s.get(), Skin(name).c_str());
    }
    // Settling lets queued notifications reach host.notes. Clearing them means the next Take sees
    // only what happened after this one.
    Notes Take() {
        Settle();
        Notes out = host.notes;
        host.notes.clear();
        return out;
    }

    HostDialog host;
    HWND hwnd = 0;
};

TEST_F(PickerTest, CheckingASwatchUnchecksItsVisibleEnabledGroupMates) {
    auto* a = Make<CColorButton>(u"CColorButton", 631, CRect::FromSize(10, 10, 20, 20));
    auto* b = Make<CColorButton>(u"CColorButton", 632, CRect::FromSize(35, 10, 20, 20));
    auto* hidden = Make<CColorButton>(u"CColorButton", 633, CRect::FromSize(60, 10, 20, 20));
    auto* disabled = Make<CColorButton>(u"CColorButton", 634, CRect::FromSize(85, 10, 20, 20), 0);
    auto* other = Make<CColorButton>(u"CColorButton", 635, CRect::FromSize(110, 10, 20, 20));
    auto* unnamed1 = Make<CColorButton>(u"CColorButton", 636, CRect::FromSize(135, 10, 20, 20));
    auto* unnamed2 = Make<CColorButton>(u"CColorButton", 637, CRect::FromSize(160, 10, 20, 20));
    ASSERT_TRUE(a && b && hidden && disabled && other && unnamed1 && unnamed2);
    // Four swatches share one name. 'other' differs only in case, so it forms a group of its own.
    for (CColorButton* c : {a, b, hidden, disabled}) c->SetGroupName(u"IDC_LIGHT_STC_COLORS");
    other->SetGroupName(u"idc_light_stc_colors"); // names compare case-sensitively
    // SetControlCheck sets a check without touching the group. This pre-checks the three swatches
    // whose checks must survive the later presses.
    for (CColorButton* c : {hidden, disabled, other}) c->SetControlCheck(1);
    hidden->SetVisible(0);
    // SetCheck on a disabled swatch leaves its check alone and returns the check it already had.
    EXPECT_EQ(disabled->SetCheck(0), 1) << "SetCheck does nothing while disabled";

    // (15, 15) lies inside a, which spans 10..30 on both axes. A press sends NOTIFY_PRESS and then
    // NOTIFY_CLICK from the swatch's own id.
    headless->Click(hwnd, 15, 15);
    EXPECT_EQ(Take(), (Notes{{631, NOTIFY_PRESS, 0, 0}, {631, NOTIFY_CLICK, 0, 0}}));
    EXPECT_EQ(a->GetCheck(), 1);
    headless->Click(hwnd, 40, 15);
    EXPECT_EQ(Take(), (Notes{{632, NOTIFY_PRESS, 0, 0}, {632, NOTIFY_CLICK, 0, 0}}));
    const struct {
        CColorButton* button;
        int check;
        const char* row;
    } rows[] = {{a, 0, "unchecked by its group mate"}, {b, 1, "pressed"},
                {hidden, 1, "hidden: keeps its check"},  {disabled, 1, "disabled: keeps its check"},
                {other, 1, "another group"}};
    // Pressing b unchecks only group mates that are visible and enabled. Hidden and disabled
    // mates, and the differently named swatch, keep their checks.
    for (const auto& r : rows) EXPECT_EQ(r.button->GetCheck(), r.check) << r.row;

    EXPECT_EQ(a->SetCheck(1), 1);
    EXPECT_EQ(b->GetCheck(), 0) << "SetCheck runs the group too";
    b->SetControlCheck(1);
    EXPECT_EQ(a->GetCheck(), 1) << "SetControlCheck does not";

    // Both swatches have empty names, so they form one group: checking the second unchecks the
    // first, while the named swatch 'other' is untouched.
    unnamed1->SetCheck(1);
    unnamed2->SetCheck(1);
    EXPECT_EQ(unnamed1->GetCheck(), 0) << "empty names make one group";
    EXPECT_EQ(other->GetCheck(), 1);
    // A swatch with no parent has no mates to reset, and ResetGroupCheck returns 0.
    CColorButton orphan(nullptr, 1, {}, u"", 1, 1);
    EXPECT_EQ(orphan.ResetGroupCheck(), 0);
}

// (25, 20) is the centre of the 30 x 20 swatch at (10, 10). COLORREF red lands on the ARGB screen
// as 0xFFFF0000.
TEST_F(PickerTest, SwatchFramesShowColourOutlineAndBorder) {
    auto* swatch = Make<CColorButton>(u"CColorButton", 622, CRect::FromSize(10, 10, 30, 20));
    auto* bordered = Make<CColorButton>(u"CColorButton", 623, CRect::FromSize(50, 10, 30, 20));
    ASSERT_TRUE(swatch && bordered);
    swatch->SetColor(0x0000FF);
    bordered->SetVisibleBorder(true);
    bordered->SetColor(0x00FF00);
    EXPECT_EQ(At(25, 20), 0xFFFF0000u) << "COLORREF 0x0000FF is red";
    const ARGB background = At(10, 10);
    EXPECT_EQ(At(11, 11), background) << "frame 0: no outline, 2-pixel margin";
    // The bordered swatch draws a light outer pixel, then a dark one, then its colour from the
    // third pixel in.
    EXPECT_EQ(At(50, 10), 0xFFEBEBEBu) << "border: outer light";
    EXPECT_EQ(At(51, 11), 0xFF050505u) << "then dark";
    EXPECT_EQ(At(53, 13), 0xFF00FF00u) << "then the colour";

    swatch->SetControlCheck(1);
    EXPECT_EQ(At(11, 11), 0xFFF5F5F5u) << "checked shows frame 2 with its outline";
    swatch->SetControlCheck(0);
    swatch->SetEnabled(0);
    // With the check cleared and the swatch disabled, the outline turns grey and the state reads
    // PUSH_DISABLED. A click then sends nothing.
    EXPECT_EQ(At(11, 11), 0xFF808080u) << "disabled outline";
    EXPECT_EQ(swatch->GetState(), PUSH_DISABLED);
    headless->Click(hwnd, 25, 20);
    EXPECT_TRUE(Take().empty());
}

// A wheel picture of 140 x 140: a disc of radius 60 in four quadrants, transparent outside.
constexpr COLORREF kTopLeft = 0x0000FF, kTopRight = 0x00FF00, kBottomLeft = 0xFF0000, kBottomRight = 0x00FFFF;

// The picture is written before the wheel loads it. The wheel sits at (20, 20), so the disc centre
// (70, 70) of the picture lands at window (90, 90).
class WheelTest : public PickerTest {
protected:
    void SetUp() override {
        PickerTest::SetUp();
        WritePicture("img_circlepalette.png", 140, 140, [](cairo_t* cr) {
            const COLORREF quadrants[4] = {kTopLeft, kTopRight, kBottomLeft, kBottomRight};
            for (int q = 0; q < 4; ++q) {
                cairo_save(cr);
                // q % 2 picks the column and q / 2 the row: 0 is top-left, 1 top-right, 2
                // bottom-left and 3 bottom-right.
                cairo_rectangle(cr, (q % 2) * 70, (q / 2) * 70, 70, 70);
                cairo_clip(cr);
                // This second clip intersects the quadrant with a disc of radius 60. Everything
                // outside the disc stays transparent.
                cairo_arc(cr, 70, 70, 60, 0, 2 * M_PI);
                cairo_clip(cr);
                MRender::DrawColor(cr, {0, 0, 140, 140}, ArgbFromColorref(quadrants[q]));
                cairo_restore(cr);
            }
        });
        wheel = Make<CirclePalette>(u"CirclePalette", 700, CRect::FromSize(20, 20, 140, 140));
        ASSERT_TRUE(wheel);
        ASSERT_EQ(wheel->SetImage(u"img_circlepalette.png", 1), 1);
        Settle();
    }
    CirclePalette* wheel = nullptr;
};

TEST_F(WheelTest, PressPicksTheColourUnderThePointerInsideTheWheelOnly) {
    EXPECT_EQ(wheel->GetSelectColor(), 0x0000FFu) << "initial colour";
    // The thumb is 10 x 10 and centred at (125, 55). GetDistanse returns the truncated Euclidean
    // length: (30, 40) gives exactly 50, and (10, 10) gives 14.14, which becomes 14.
    EXPECT_EQ(wheel->GetThumbRect(), CRect(120, 50, 130, 60));
    EXPECT_EQ(wheel->GetDistanse({90 + 30, 90 + 40}), 50);
    EXPECT_EQ(wheel->GetDistanse({90 + 10, 90 + 10}), 14) << "truncated";
    const struct {
        int x, y;
        Notes notes;
        COLORREF colour;
        const char* row;
    } rows[] = {
        {60, 60, {{700, NOTIFY_COLOR, 0, long(kTopLeft)}}, kTopLeft, "top-left quadrant"},
        {60, 60, {}, kTopLeft, "the same place: the thumb does not move, nothing sent"},
        {130, 120, {{700, NOTIFY_COLOR, 0, long(kBottomRight)}}, kBottomRight, "bottom-right"},
        {25, 25, {}, kBottomRight, "outside the wheel (91 px from the centre)"},
        {156, 90, {}, kBottomRight, "66 px from the centre: outside"},
        {152, 90, {}, kBottomRight, "62 px: within 65 but where the picture shows no wheel"},
        {145, 90, {{700, NOTIFY_COLOR, 0, long(kBottomRight)}}, kBottomRight, "55 px: on the wheel"},
        {60, 100, {{700, NOTIFY_COLOR, 0, long(kBottomLeft)}}, kBottomLeft, "bottom-left"},
    };
    // A press picks only when two things hold: it lies within 65 px of the centre, and the picture
    // is not transparent there. A note is sent only when the thumb moves. The 55 px row repeats
    // the current colour yet notifies, because the thumb moved.
    for (const auto& r : rows) {
        headless->Click(hwnd, r.x, r.y);
        EXPECT_EQ(Take(), r.notes) << r.row;
        EXPECT_EQ(wheel->GetSelectColor(), r.colour) << r.row;
    }
    // The thumb is now centred on the last accepted press, (60, 100).
    EXPECT_EQ(wheel->GetThumbRect(), CRect(55, 95, 65, 105));
}

TEST_F(WheelTest, DraggingTheThumbPicksOnlyAfterMovesOfSixPixels) {
    headless->MouseDown(hwnd, 125, 55); // the thumb's own centre: a drag, but the thumb stays, so no pick
    EXPECT_TRUE(Take().empty());
    headless->MouseUp(hwnd, 125, 55);
    // Wheel-local (104, 35) falls in the picture's right half and top half, so the pick is
    // kTopRight. GetMouseState reads 2 once a press on the thumb starts a drag.
    headless->MouseDown(hwnd, 124, 55); // on the thumb, a pixel off: a drag and a pick
    EXPECT_EQ(Take(), (Notes{{700, NOTIFY_COLOR, 0, long(kTopRight)}}));
    EXPECT_EQ(wheel->GetMouseState(), 2);
    const struct {
        int x, y;
        size_t notes;
        const char* row;
    } moves[] = {
        {128, 59, 0, "4 px in both: too small"},
        {129, 60, 0, "5 px: still too small"},
        {130, 55, 1, "6 px in x"},
        {130, 61, 1, "6 px in y"},
        {60, 61, 1, "a long way"},
        {20, 20, 0, "off the wheel: refused"},
    };
    // A move picks when it is 6 px or more from the last pick on either axis. From (124, 55),
    // (129, 60) is 5 px on each axis, so it is refused. (130, 61) is 6 px below the pick made at
    // (130, 55), so it is taken.
    for (const auto& m : moves) {
        headless->MouseMove(hwnd, m.x, m.y);
        EXPECT_EQ(Take().size(), m.notes) << m.row;
    }
    // The last pick was (60, 61), wheel-local (40, 41), which lies in the top-left quadrant.
    EXPECT_EQ(wheel->GetSelectColor(), kTopLeft);
    // Releasing outside the control still ends the drag, and the state returns to 0.
    headless->MouseUp(hwnd, 200, 200);
    Settle();
    EXPECT_EQ(wheel->GetMouseState(), 0);
    headless->MouseMove(hwnd, 60, 61); // inside the thumb now at (55, 56)-(65, 66)
    Settle();
    // Hovering over the thumb without a press gives state 1.
    EXPECT_EQ(wheel->GetMouseState(), 1);
    headless->MouseMove(hwnd, 100, 61);
    EXPECT_TRUE(Take().empty()) << "moves without a drag pick nothing";

    // A press beside the thumb moves it there but starts no drag.
    headless->MouseDown(hwnd, 120, 120);
    // A press off the thumb moves the thumb there and sends one note, but the state stays 0. The
    // moves and release that follow therefore pick nothing.
    EXPECT_EQ(Take().size(), 1u);
    EXPECT_EQ(wheel->GetMouseState(), 0);
    headless->MouseMove(hwnd, 60, 60);
    headless->MouseUp(hwnd, 60, 60);
    EXPECT_TRUE(Take().empty());
}

class PaletteTest : public PickerTest {
protected:
    void SetUp() override {
        PickerTest::SetUp();
        palette = Make<MPalette>(u"MPalette", 620, CRect::FromSize(10, 10, 300, 170));
        ASSERT_TRUE(palette);
        // SetControlRect lays out the field and the bar inside the control. The geometry below
        // depends on it.
        palette->SetControlRect(CRect::FromSize(10, 10, 300, 170));
        Settle();
    }
    MPalette* palette = nullptr;
};

TEST_F(PaletteTest, GeometryAndComputedPixels) {
    // The field is 262 x 150, the gap is 6 px and the bar is 32 px wide.
    EXPECT_EQ(palette->GetPaletteRect(), CRect(10, 10, 272, 160));
    EXPECT_EQ(palette->GetBarRect(), CRect(278, 10, 310, 160));
    EXPECT_EQ(palette->GetHsl(), (HslUnits{180, 200, 120}));
    // x maps hue 0..360 across 262 px, giving 141. y maps lightness 20..200 down 150 px: (120 -
    // 20) x 150 / 180 = 83, giving 93.
    EXPECT_EQ(palette->GetThumbPoint(), (CPoint{10 + 262 * 180 / 360, 10 + 100 * 150 / 180}));
    // BitmapColorAt takes hue columns 0..359 for the field, with rows as lightness units. Columns
    // from 360 on are the bar, whose rows are saturation units at the current hue and lightness.
    EXPECT_EQ(palette->BitmapColorAt(0, 100), 0x0000FFu) << "hue 0, lightness 0.5";
    EXPECT_EQ(palette->BitmapColorAt(120, 100), 0x00FF00u);
    EXPECT_EQ(palette->BitmapColorAt(5, 0), 0x000001u) << "black is stored as red 1";
    EXPECT_EQ(palette->BitmapColorAt(370, 0), HslToColor(HslUnits{180, 0, 120})) << "bar top: no saturation";
    EXPECT_EQ(palette->BitmapColorAt(385, 199), HslToColor(HslUnits{180, 199, 120}));

    palette->SetSelectColor(0x0000FF);
    EXPECT_EQ(palette->GetHsl(), (HslUnits{0, 200, 100}));
    // Lightness 100 gives 80 x 150 / 180 = 66 px down, so y is 76.
    EXPECT_EQ(palette->GetThumbPoint(), (CPoint{10, 10 + 80 * 150 / 180}));
    EXPECT_EQ(palette->BitmapColorAt(370, 100), HslToColor(HslUnits{0, 100, 100})) << "bar follows the colour";
}

TEST_F(PaletteTest, PressesMapToHueLightnessAndSaturation) {
    const struct {
        int x, y;
        HslUnits hsl;
        bool notifies;
        const char* row;
    } rows[] = {
        {10 + 131, 10 + 75, {180, 200, 110}, true, "the field's middle"},
        {10 + 131, 10 + 75, {180, 200, 110}, false, "the same colour again: nothing sent"},
        {10, 10, {0, 200, 20}, true, "the top-left: lightness never below 20"},
        {271, 159, {358, 200, 198}, true, "the bottom-right pixel: 149 x 180 / 150 + 20"},
        {290, 10, {358, 0, 198}, true, "the bar's top: saturation 0"},
        {290, 10 + 110, {358, 146, 198}, true, "down the bar"},
        {275, 50, {358, 146, 198}, false, "between field and bar: nothing"},
    };
    // Field presses map x to hue as 131 x 360 / 262 = 180, and y to lightness as 75 x 180 / 150 +
    // 20 = 110. Bar presses map y to saturation as 110 x 200 / 150 = 146.67, which becomes 146.
    // Every value is truncated. A field note carries the colour in its third field.
    for (const auto& r : rows) {
        headless->Click(hwnd, r.x, r.y);
        Notes expected = r.notifies ? Notes{{620, NOTIFY_COLOR, HslToColor(r.hsl), 0}} : Notes{};
        // The click's release comes with a move, which a bar drag reports.
        if (palette->GetBarRect().PtInRect({r.x, r.y})) expected.push_back({620, NOTIFY_COLOR, 0, 0});
        EXPECT_EQ(Take(), expected) << r.row;
        EXPECT_EQ(palette->GetHsl(), r.hsl) << r.row;
        EXPECT_EQ(palette->GetSelectColor(), HslToColor(r.hsl)) << r.row;
    }
}

TEST_F(PaletteTest, DraggingTheBarReportsEveryMoveAndSnapsAtItsEnds) {
    // Offset 75 down the 150 px bar gives 75 x 200 / 150 = 100.
    headless->MouseDown(hwnd, 290, 85); // saturation 100
    EXPECT_EQ(Take().size(), 1u);
    const struct {
        int y, saturation;
    } moves[] = {{10, 0}, {11, 1}, {159, 198}, {160, 200}, {179, 200}, {12, 2}};
    // Each move sends one note, even beyond the bar. Saturation is truncated from offset x 200 /
    // 150: offset 149 gives 198.67, which becomes 198. From y 160 down, it snaps to 200.
    for (const auto& m : moves) {
        headless->MouseMove(hwnd, 300, m.y); // (below the bar but inside the control for 160 and 179)
        const int expected = m.saturation;
        EXPECT_EQ(Take(), (Notes{{620, NOTIFY_COLOR, 0, 0}})) << m.y;
        EXPECT_EQ(palette->GetHsl().saturation, expected) << m.y;
    }
    headless->MouseUp(hwnd, 300, 12);
    EXPECT_EQ(Take().size(), 1u) << "the release's own move";
    headless->MouseMove(hwnd, 290, 50);
    EXPECT_TRUE(Take().empty()) << "the drag ended";
    EXPECT_EQ(palette->GetHsl().saturation, 2);
}

TEST_F(PaletteTest, DraggingTheFieldUpdatesSilentlyAndIgnoresPointsOutside) {
    // The press sends one note, but later moves in the field update the colour without any note.
    headless->MouseDown(hwnd, 20, 20);
    EXPECT_EQ(Take().size(), 1u);
    headless->MouseMove(hwnd, 10 + 131, 10 + 75);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(palette->GetHsl(), (HslUnits{180, 200, 110}));
    headless->MouseMove(hwnd, 5, 200); // outside the field: ignored
    Settle();
    EXPECT_EQ(palette->GetHsl(), (HslUnits{180, 200, 110}));
    // The bar's bitmap is rebuilt for the new hue and lightness, so its bottom row holds
    // saturation 199 at lightness 110.
    EXPECT_EQ(palette->BitmapColorAt(370, 199), HslToColor(HslUnits{180, 199, 110})) << "the bar follows";
    headless->MouseUp(hwnd, 5, 200);
    palette->SetEnabled(0);
    headless->Click(hwnd, 20, 20);
    EXPECT_TRUE(Take().empty()) << "disabled";
    EXPECT_EQ(palette->GetHsl(), (HslUnits{180, 200, 110}));
}

TEST_F(PickerTest, ColourComboClicksOnEveryReleaseInside) {
    // The combo is added to the paint manager directly rather than made through the factory.
    // SetAreaColor takes an ARGB value, not a COLORREF.
    auto* combo = static_cast<CColorCombo*>(host.GetPaintManager().AddControl(
        std::make_unique<CColorCombo>(&host, 640, CRect::FromSize(10, 10, 40, 20), u"", 1, 1)));
    combo->SetAreaColor(0xFF2080F0);
    EXPECT_EQ(At(30, 20), 0xFF2080F0u);
    EXPECT_TRUE(SameRgb(At(10, 10), 0xFF050505)) << "outline";
    headless->MouseDown(hwnd, 30, 20);
    headless->MouseUp(hwnd, 30, 20);
    headless->MouseUp(hwnd, 30, 20); // a release with no press before it
    headless->MouseDown(hwnd, 30, 20);
    headless->MouseUp(hwnd, 100, 100);
    // The sequence yields press and click; a click for the release that had no press; and, for the
    // press released outside, a press only.
    EXPECT_EQ(Take(), (Notes{{640, NOTIFY_PRESS, 0, 0}, {640, NOTIFY_CLICK, 0, 0}, {640, NOTIFY_CLICK, 0, 0},
                             {640, NOTIFY_PRESS, 0, 0}}));
    combo->SetEnabled(0);
    EXPECT_TRUE(SameRgb(At(10, 10), 0xFF808080)) << "disabled outline";
    // The 1-pixel anti-aliased line from the bottom-left to the top-right crosses x = 30 near y = 20.
    bool red = false;
    for (int y : {19, 20}) {
        const ARGB p = At(30, y);
        // The pixel counts as red when its red byte exceeds its green byte by more than 40.
        red = red || ((p >> 16) & 0xFF) > ((p >> 8) & 0xFF) + 40;
    }
    EXPECT_TRUE(red) << "and the red diagonal";
    EXPECT_EQ(At(30, 14), 0xFF2080F0u) << "away from it";
}

TEST_F(PickerTest, ColourSelectReportsTheCheckedSwatchAndPassesItsNotesOn) {
    auto* select = Make<CColorSelect>(u"CColorSelect", 660, CRect::FromSize(10, 10, 20, 180));
    ASSERT_TRUE(select);
    // Seven swatches run down the control, 20 px square and 25 px apart, starting 5 px below its
    // top. Only the last shows a border.
    EXPECT_EQ(select->GetSwatch(0)->GetRect(), CRect::FromSize(10, 15, 20, 20));
    EXPECT_EQ(select->GetSwatch(6)->GetRect(), CRect::FromSize(10, 165, 20, 20));
    EXPECT_TRUE(select->GetSwatch(6)->GetVisibleBorder());
    EXPECT_EQ(At(20, 75), 0xFF0000FFu) << "the third swatch is blue (COLORREF 0xFF0000)";

    headless->Click(hwnd, 20, 75);
    // The select reports first, with the swatch index and its colour, and only then are the
    // swatch's own press and click passed on. The third swatch's id is 633.
    EXPECT_EQ(Take(), (Notes{{660, NOTIFY_COLOR, 2, 0xFF0000}, {633, NOTIFY_PRESS, 0, 0}, {633, NOTIFY_CLICK, 0, 0}}));
    headless->Click(hwnd, 20, 25);
    EXPECT_EQ(Take(), (Notes{{660, NOTIFY_COLOR, 0, 0x0000FF}, {631, NOTIFY_PRESS, 0, 0}, {631, NOTIFY_CLICK, 0, 0}}));
    EXPECT_EQ(select->GetSwatch(2)->GetCheck(), 0) << "one group";

    const struct {
        int index;
        std::vector<int> checks;
        const char* row;
    } rows[] = {
        {4, {0, 0, 0, 0, 1, 0, 0}, "checks that swatch, unchecks the rest"},
        {7, {0, 0, 0, 0, 1, 0, 0}, "out of range: nothing"},
        {-2, {0, 0, 0, 0, 1, 0, 0}, "other negatives: nothing"},
        {-1, {0, 0, 0, 0, 0, 0, 0}, "-1 unchecks all"},
        {6, {0, 0, 0, 0, 0, 0, 1}, "the last"},
    };
    // SetColorIndex checks one swatch and unchecks the rest. -1 unchecks all, and any other index
    // outside 0..6 changes nothing.
    for (const auto& r : rows) {
        select->SetColorIndex(r.index);
        std::vector<int> checks;
        for (int k = 0; k < 7; ++k) checks.push_back(select->GetSwatch(k)->GetCheck());
        EXPECT_EQ(checks, r.checks) << r.row;
    }
    EXPECT_EQ(select->GetSelectColor(), 0u);

    // A black swatch first in line is not reported.
    select->GetSwatch(0)->SetColor(0);
    headless->Click(hwnd, 20, 25);
    // Once the first swatch is black, pressing it passes on only the swatch's notes, with no
    // colour report from the select.
    EXPECT_EQ(Take(), (Notes{{631, NOTIFY_PRESS, 0, 0}, {631, NOTIFY_CLICK, 0, 0}}));
}

class ColourPaletteTest : public PickerTest {
protected:
    void SetUp() override {
        PickerTest::SetUp();
        // A four-state strip for the thumb, 8 x 10 per state, must exist before the palette loads
        // its skin.
        WriteStrip("img_palette_thumb.png", 8, 10, {0xFFE0E0E0, 0xFFFFFFFF, 0xFFC0C0C0, 0xFF808080});
        palette = Make<CColorPalette>(u"CColorPalette", 600, CRect::FromSize(10, 10, 330, 210));
        ASSERT_TRUE(palette);
        // SetRect lays out the children. The preset, palette and current-swatch lookups below
        // depend on it.
        palette->SetRect(CRect::FromSize(10, 10, 330, 210));
        ASSERT_TRUE(palette->GetPalette() && palette->GetCurrentSwatch() && palette->GetPreset(7));
        Settle();
    }
    CColorPalette* palette = nullptr;
};

TEST_F(ColourPaletteTest, LayoutAndStartingState) {
    // Presets start at x 10 and sit 25 px apart at y 15, so preset 3 begins at 85.
    EXPECT_EQ(palette->GetPreset(3)->GetRect(), CRect::FromSize(10 + 75, 15, 20, 20));
    EXPECT_EQ(palette->GetPalette()->GetRect(), CRect(10, 37, 243, 216));
    EXPECT_EQ(palette->GetPalette()->GetPalletHeight(), 177);
    EXPECT_EQ(palette->GetCurrentSwatch()->GetRect(), CRect(245, 15, 330, 67));
    EXPECT_EQ(palette->GetCurrentSwatch()->GetColor(), 0x00E1FFu);
    EXPECT_EQ(palette->GetCurrentSwatch()->GetCheck(), 1);
    EXPECT_EQ(palette->GetPreset(5)->GetColor(), 0xFC1517u);
    ASSERT_TRUE(palette->GetAreas().size() >= 4) << "the four labels";
    // Hue 180, full saturation and lightness 0.6 give red 0x33 with green and blue at 0xFF. In
    // COLORREF order that is 0xFFFF33, and in text it is 33FFFF.
    EXPECT_EQ(palette->GetSelectColor(), 0xFFFF33u) << "hue 180, saturation 1, lightness 0.6";
    EXPECT_EQ(palette->GetHexText(), u"33FFFF");
    EXPECT_EQ(palette->GetChannels(), (std::array<int, 3>{0x33, 0xFF, 0xFF}));
}

TEST_F(ColourPaletteTest, HexEntryAppliesSixDigitsAndRefusesTheRest) {
    const struct {
        std::u16string_view text;
        bool applied;
        const char* row;
    } rows[] = {
        {u"#GG0000", false, "seven characters, not hexadecimal"},
        {u"12345", false, "five digits: wait for the sixth"},
        {u"GG0000", false, "six characters, not hexadecimal"},
        {u"", false, "empty"},
        {u"FF8000", true, "orange"},
        {u"0080ff", true, "lower case"},
    };
    COLORREF shown = palette->GetCurrentSwatch()->GetColor();
    for (const auto& r : rows) {
        // Notes are read here without Settle. An accepted text must therefore report before
        // ApplyHexText returns.
        host.notes.clear();
        const std::u16string before = palette->GetHexText();
        EXPECT_EQ(palette->ApplyHexText(r.text), r.applied) << r.row;
        // Refused text must leave the hex text, the swatch colour and the notes exactly as they
        // were.
        if (!r.applied) {
            EXPECT_EQ(palette->GetHexText(), before) << r.row;
            EXPECT_EQ(palette->GetCurrentSwatch()->GetColor(), shown) << r.row;
            EXPECT_TRUE(host.notes.empty()) << r.row;
            continue;
        }
        // Accepted text sets the current swatch, the three channels and the palette's HSL units,
        // and sends one NOTIFY_COLOR with the colour in the fourth field.
        shown = *HexToColor(r.text);
        EXPECT_EQ(palette->GetCurrentSwatch()->GetColor(), shown) << r.row;
        EXPECT_EQ(palette->GetChannels(), (std::array<int, 3>{RedOf(shown), GreenOf(shown), BlueOf(shown)})) << r.row;
        EXPECT_EQ(palette->GetPalette()->GetHsl(), ColorToHslUnits(shown)) << r.row;
        EXPECT_EQ(host.notes, (Notes{{600, NOTIFY_COLOR, 0, long(shown)}})) << r.row;
    }
}

TEST_F(ColourPaletteTest, PresetsAndThePaletteDriveTheCurrentSwatch) {
    // Preset 5 spans x 135..155, and its id is 636. The palette's report comes before the preset's
    // own press and click.
    headless->Click(hwnd, 10 + 125 + 10, 25); // the sixth preset
    EXPECT_EQ(Take(), (Notes{{600, NOTIFY_COLOR, 0, 0xFC1517}, {636, NOTIFY_PRESS, 0, 0}, {636, NOTIFY_CLICK, 0, 0}}));
    EXPECT_EQ(palette->GetCurrentSwatch()->GetColor(), 0xFC1517u);
    // 0xFC1517 has red 17, green 15 and blue FC, so the text reads 1715FC.
    EXPECT_EQ(palette->GetHexText(), u"1715FC");
    EXPECT_EQ(palette->GetPalette()->GetHsl(), ColorToHslUnits(0xFC1517));

    // (30, 60) falls inside the palette field, which spans (10, 37)-(243, 216).
    headless->Click(hwnd, 30, 60); // the palette field: reported as the palette's own colour only
    const Notes notes = Take();
    ASSERT_EQ(notes.size(), 1u);
    const COLORREF picked = palette->GetSelectColor();
    EXPECT_EQ(notes[0], (Note{600, NOTIFY_COLOR, 0, long(picked)}));
    EXPECT_EQ(palette->GetCurrentSwatch()->GetColor(), picked);
    EXPECT_EQ(palette->GetHexText(), ColorToHex(picked));

    // An unchecked current swatch keeps its colour; the choice is still reported.
    palette->GetCurrentSwatch()->SetControlCheck(0);
    // With the current swatch unchecked, the new colour goes out in the note but is not stored in
    // the swatch.
    palette->ApplyHexText(u"00FF00");
    EXPECT_EQ(palette->GetCurrentSwatch()->GetColor(), picked);
    EXPECT_EQ(Take(), (Notes{{600, NOTIFY_COLOR, 0, 0x00FF00}}));

    // Pressing the current swatch brings its colour back everywhere.
    headless->Click(hwnd, 280, 40);
    EXPECT_EQ(Take(), (Notes{{600, NOTIFY_COLOR, 0, long(picked)}, {622, NOTIFY_PRESS, 0, 0}, {622, NOTIFY_CLICK, 0, 0}}));
    EXPECT_EQ(palette->GetHexText(), ColorToHex(picked));

    // Disabling the whole control also disables the presets and the palette field.
    palette->SetControlEnabled(0);
    EXPECT_EQ(palette->GetPreset(0)->IsEnabled(), 0);
    EXPECT_EQ(palette->GetPalette()->IsEnabled(), 0);
}

TEST_F(ColourPaletteTest, SpinnersAndTypedHexStayInStep) {
    // The ids 654, 656 and 657 are the red spinner, the blue spinner and the hex entry.
    auto* red = dynamic_cast<MSpinButton*>(palette->GetControl(654));
    auto* blue = dynamic_cast<MSpinButton*>(palette->GetControl(656));
    auto* edit = dynamic_cast<MEdit*>(palette->GetControl(657));
    ASSERT_TRUE(red && blue && edit);
    EXPECT_EQ(red->GetMaxValue(), 255);
    EXPECT_EQ(red->GetCurValue(), 0x33) << "spinners start at the palette's colour";
    EXPECT_EQ(edit->GetTitle(), u"33FFFF");
    EXPECT_EQ(edit->GetRect(), CRect::FromSize(270, 156, 60, 24));

    // A spinner change: the colour of the three values everywhere, and the spin note passed on.
    host.notes.clear();
    ASSERT_TRUE(red->CalcValue(200));
    // Red 200 (0xC8) with green and blue still 0xFF gives COLORREF 0xFFFFC8. The palette's colour
    // note comes before the spinner's own note, which carries the value 200.
    EXPECT_EQ(Take(), (Notes{{600, NOTIFY_COLOR, 0, 0xFFFFC8}, {654, NOTIFY_SPIN, 200, 0}}));
    EXPECT_EQ(edit->GetTitle(), u"C8FFFF");
    EXPECT_EQ(palette->GetCurrentSwatch()->GetColor(), 0xFFFFC8u);
    EXPECT_EQ(palette->GetPalette()->GetHsl(), ColorToHslUnits(0xFFFFC8));

    // Typing into the entry: five digits change nothing, the sixth applies the colour.
    headless->Click(hwnd, 300, 168);
    Settle();
    ASSERT_TRUE(edit->IsEditing());
    for (unsigned vk : {VK_BACK, VK_DELETE}) // the caret is where the click put it: clear both sides
        for (int i = 0; i < 6; ++i) {
            headless->KeyDown(hwnd, vk);
            headless->KeyUp(hwnd, vk);
        }
    Settle();
    ASSERT_EQ(edit->GetEditText(), u"");
    host.notes.clear();
    // Characters are posted as WM_CHAR straight to the window, bypassing key-down handling.
    for (char16_t c : std::u16string(u"1E90F")) WindowSystem::Current().Post({hwnd, WM_CHAR, c, 0});
    Settle();
    EXPECT_EQ(palette->GetCurrentSwatch()->GetColor(), 0xFFFFC8u) << "five digits";
    EXPECT_EQ(red->GetCurValue(), 200);
    for (const Note& n : host.notes) EXPECT_NE(n.code, unsigned(NOTIFY_COLOR));
    WindowSystem::Current().Post({hwnd, WM_CHAR, u'F', 0});
    Settle();
    // 1E90FF is red 1E, green 90 and blue FF, which is COLORREF 0xFF901E. It updates the spinners
    // and the palette's HSL units as well.
    EXPECT_EQ(palette->GetCurrentSwatch()->GetColor(), 0xFF901Eu) << "the sixth: dodger blue";
    EXPECT_EQ(red->GetCurValue(), 0x1E);
    EXPECT_EQ(blue->GetCurValue(), 0xFF);
    EXPECT_EQ(palette->GetPalette()->GetHsl(), ColorToHslUnits(0xFF901E));
    ASSERT_FALSE(host.notes.empty());
    EXPECT_EQ(host.notes.back(), (Note{657, NOTIFY_TEXTCHANGE, 0, 0}));
    // The colour note comes just before the entry's NOTIFY_TEXTCHANGE, which is the last note.
    EXPECT_EQ(host.notes[host.notes.size() - 2], (Note{600, NOTIFY_COLOR, 0, 0xFF901E}));
}

TEST_F(ColourPaletteTest, Picture) {
    // Skin strips for the entry and both spin arrows are written before SetImage loads four states
    // from img_entry.png.
    WriteStrip("img_entry.png", 20, 24, {0xFFDADADA, 0xFFE8E8E8, 0xFFC8C8C8, 0xFF909090});
    WriteStrip("img_spin_up.png", 12, 12, {0xFF606060, 0xFF707070, 0xFF505050, 0xFF404040});
    WriteStrip("img_spin_down.png", 12, 12, {0xFF606060, 0xFF707070, 0xFF505050, 0xFF404040});
    EXPECT_EQ(palette->SetImage(u"img_entry.png", 4), 1);
    palette->SetSelectColor(0x3366CC);
    palette->GetPreset(2)->SetControlCheck(1);
    Settle();
    // The settled screen is compared with the stored golden picture kb_colour_palette.
    EXPECT_TRUE(MatchesGolden(Screen(), "kb_colour_palette", 48, 80));
}

} // namespace
} // namespace Pelta::testing
