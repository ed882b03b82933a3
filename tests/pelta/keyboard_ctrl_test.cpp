// The keyboard view on the headless window system: pointer gestures and their notifications,
// rubber-band selection, painting in the per-key mode, the light preview, tips, bad input, and the
// pictures of both shipped keyboards.
#include <algorithm>
#include <atomic>
#include <thread>
#include <set>

#include "pelta/core/factory.h"
#include "pelta/core/paint_manager.h"
#include "pelta/keyboard/keyboard_ctrl.h"
#include "pelta/keyboard/keyboard_tips.h"
#include "tests/pelta/golden.h"
#include "tests/pelta/keyboard_test_support.h"
#include "tests/pelta/pelta_fixture.h"

namespace Pelta::testing {
namespace {

using Note = HostDialog::Note;
// The id every notification from the view is expected to carry.
constexpr unsigned kId = 72;

// A 200 x 150 view at (10, 10) whose picture fills it, so key rectangles are moved by (10, 10):
// key 0 covers (30..69, 30..69), key 1 (80..119, 30..69), key 2 (30..69, 80..119), key 3 (80..119, 80..119).
struct SmallKey {
    unsigned value;
    CRect rect;
};
// The names built in SetUp come from value & 7: 0x29 gives "Key1", 0x3A "Key2", 0x3B "Key3" and
// 0x3C "Key4".
constexpr SmallKey kSmall[] = {{0x29, CRect::FromSize(20, 20, 40, 40)},
                               {0x3A, CRect::FromSize(70, 20, 40, 40)},
                               {0x3B, CRect::FromSize(20, 70, 40, 40)},
                               {0x3C, CRect::FromSize(70, 70, 40, 40)}};

class KeyboardViewTest : public PeltaTest {
protected:
    void SetUp() override {
        PeltaTest::SetUp();
        hwnd = host.Open(CRect::FromSize(0, 0, 320, 220));
        ASSERT_NE(hwnd, 0u);
        // A plain 200 x 150 picture, so any pixel the view does not draw over reads 0xFF202020.
        SurfacePtr picture = CreateArgbSurface(200, 150);
        ContextPtr cr(cairo_create(picture.get()));
        MRender::DrawColor(cr.get(), {0, 0, 200, 150}, 0xFF202020);
        cairo_surface_write_to_png(picture.get(), Skin("small.png").c_str());
        view = static_cast<KeyboardCtrl*>(pm().CreateControl(u"KeyboardCtrl", kId, CRect::FromSize(10, 10, 200, 150), u"", 1, 0));
        ASSERT_TRUE(view);
        view->SetTitle(u"Keyboard");
        ASSERT_TRUE(view->SetKeyboardImage(u"small.png"));
        // The same size as the picture, so the image offset stays zero and key rectangles move
        // only by the control's own (10, 10).
        view->SetWidthAndHeight(200, 150);
        for (const SmallKey& k : kSmall) view->AddKeyItem(u"", u"Key" + std::u16string(1, u'0' + char16_t(k.value & 7)), k.value, k.rect, u"");
    }
    void TearDown() override {
        host.DestroyWindow();
        PeltaTest::TearDown();
    }
    PaintManager& pm() { return host.GetPaintManager(); }
    // What the window shows once any paint still pending has run.
    ARGB Screen(int x, int y) {
        // Painting first makes the pixel reflect every change made since the last paint.
        pm().Paint();
        return PixelAt(static_cast<HeadlessWindow*>(host.Native())->Screen(), x, y);
    }
    std::set<int> Checked() const {
        std::set<int> out;
        // The indices of all checked keys, in order, so they compare directly with a std::set.
        for (KEY_INFO* k : view->GetKeyItems())
            if (k->checked) out.insert(k->index);
        return out;
    }
    void Drag(CPoint from, CPoint to, bool right = false) {
        // Moving to the start before pressing gives the view the hover it would see from a real
        // pointer.
        headless->MouseMove(hwnd, from.x, from.y);
        headless->MouseDown(hwnd, from.x, from.y, right);
        headless->MouseMove(hwnd, to.x, to.y);
        Settle();
        // Read before the release, because every release returns the gesture to Idle.
        gestureBeforeRelease = view->GetGesture();
        headless->MouseUp(hwnd, to.x, to.y, right);
        Settle();
    }

    HostDialog host;
    HWND hwnd = 0;
    KeyboardCtrl* view = nullptr;
    KeyboardCtrl::Gesture gestureBeforeRelease = KeyboardCtrl::Gesture::Idle;
};

// Each row walks one path of the gesture table in keyboard_ctrl.cpp.
struct GestureCase {
    const char* what;
    int mode;
    bool right;
    CPoint from, to;
    KeyboardCtrl::Gesture beforeRelease;
    std::set<int> checked;
    std::vector<Note> notes;
};

// Lets gtest name a failing row by its text.
void PrintTo(const GestureCase& c, std::ostream* os) { *os << c.what; }

class KeyboardGestureTest : public KeyboardViewTest, public ::testing::WithParamInterface<GestureCase> {};

using G = KeyboardCtrl::Gesture;
// Moves of 20 in each direction stay Pressed, while the 5 x 75 drag counts as a band. Left bands
// report the key under the press point: (25, 25) is background, giving 0xFFFFFFFF, while (95, 69)
// lies on key 1's last row and (85, 50) inside key 1, giving index 1 and value 0x3A. Although the
// narrow band from x 50 to 55 crosses keys 0 and 2, the test expects it to check nothing.
const GestureCase kGestures[] = {
    {"click on a key selects it and reports index and value", 101, false, {40, 40}, {40, 40}, G::Pressed, {},
     {{kId, NOTIFY_CLICK, 0, 0x29}}},
    {"click on the background reports no key", 101, false, {20, 140}, {20, 140}, G::Pressed, {},
     {{kId, NOTIFY_CLICK, 0xFFFFFFFF, 0}}},
    {"band over two keys checks exactly those", 101, false, {25, 25}, {85, 50}, G::Band, {0, 1},
     {{kId, NOTIFY_CLICK, 0xFFFFFFFF, 0}}},
    {"band ending on a key's first column touches it", 101, false, {25, 25}, {80, 50}, G::Band, {0, 1},
     {{kId, NOTIFY_CLICK, 0xFFFFFFFF, 0}}},
    {"band ending one pixel before a key misses it", 101, false, {25, 25}, {79, 50}, G::Band, {0},
     {{kId, NOTIFY_CLICK, 0xFFFFFFFF, 0}}},
    {"band starting on a key's last row touches it", 101, false, {95, 69}, {125, 100}, G::Band, {1, 3},
     {{kId, NOTIFY_CLICK, 1, 0x3A}}},
    {"reversed band checks the same keys", 101, false, {85, 50}, {25, 25}, G::Band, {0, 1},
     {{kId, NOTIFY_CLICK, 1, 0x3A}}},
    {"band over all four from the bottom right", 101, false, {125, 125}, {25, 25}, G::Band, {0, 1, 2, 3},
     {{kId, NOTIFY_CLICK, 0xFFFFFFFF, 0}}},
    {"band 5 pixels wide checks nothing", 101, false, {50, 25}, {55, 100}, G::Band, {},
     {{kId, NOTIFY_CLICK, 0xFFFFFFFF, 0}}},
    {"move of 20 pixels is no band", 101, false, {40, 40}, {60, 60}, G::Pressed, {}, {{kId, NOTIFY_CLICK, 0, 0x29}}},
    {"right click reports the key under it", 101, true, {90, 90}, {90, 90}, G::Pressed, {},
     {{kId, NOTIFY_RCLICK, 3, 0x3C}}},
    {"right click on the background reports -1", 101, true, {20, 140}, {20, 140}, G::Pressed, {},
     {{kId, NOTIFY_RCLICK, 0xFFFFFFFF, 0}}},
    {"right band ends with a frame selection", 101, true, {25, 75}, {125, 125}, G::Band, {2, 3},
     {{kId, NOTIFY_FRAMESELECT, 0, 0}}},
    {"band in mode 100 selects too", 100, false, {25, 25}, {50, 125}, G::Band, {0, 2},
     {{kId, NOTIFY_CLICK, 0xFFFFFFFF, 0}}},
};

TEST_P(KeyboardGestureTest, WalksTheGestureTable) {
    const GestureCase& c = GetParam();
    view->SetKeyboardCtrlMode(c.mode);
    view->EnableFrameSelect(1);
    // Key 3 starts checked, so a gesture that keeps it checked is told apart from one that
    // replaces the checks.
    view->SetKeyCheck(0x3C, 1); // a band replaces the checks; a click leaves them
    Drag(c.from, c.to, c.right);
    EXPECT_EQ(gestureBeforeRelease, c.beforeRelease);
    // Whatever the gesture, the release leaves the view Idle.
    EXPECT_EQ(view->GetGesture(), G::Idle);
    std::set<int> expected = c.checked;
    // Only a band clears the earlier checks, so for clicks key 3 stays checked.
    if (c.beforeRelease != G::Band) expected.insert(3);
    EXPECT_EQ(Checked(), expected);
    EXPECT_EQ(host.notes, c.notes);
}

INSTANTIATE_TEST_SUITE_P(Rows, KeyboardGestureTest, ::testing::ValuesIn(kGestures));

TEST_F(KeyboardViewTest, BandLeavingTheControlKeepsItsLastInsideExtentAndSendsNothing) {
    view->SetKeyboardCtrlMode(KB_MODE_CUSTOM);
    view->EnableFrameSelect(1);
    headless->MouseDown(hwnd, 25, 25);
    headless->MouseMove(hwnd, 60, 60); // inside: band over key 0
    headless->MouseMove(hwnd, 300, 200); // outside the view: not followed
    Settle();
    // The band keeps the extent from the last move inside, (60, 60); its right and bottom edges
    // are one past that point.
    EXPECT_EQ(view->GetBandRect(), (CRect{25, 25, 61, 61}));
    headless->MouseUp(hwnd, 300, 200);
    Settle();
    // The band still checks key 0 when released outside, but no notification is sent.
    EXPECT_EQ(Checked(), (std::set<int>{0}));
    EXPECT_TRUE(host.notes.empty());
    EXPECT_EQ(view->GetGesture(), G::Idle);
    EXPECT_TRUE(view->GetBandRect().IsRectEmpty());
}

TEST_F(KeyboardViewTest, BandIsDrawnInTheSelectingAndPaintingModesWhileActive) {
    view->SetKeyboardCtrlMode(KB_MODE_CUSTOM);
    view->EnableFrameSelect(1);
    headless->MouseDown(hwnd, 140, 25);
    headless->MouseMove(hwnd, 190, 140);
    Settle();
    auto bandPixels = [&] {
        int n = 0;
        // x 140 is right of every key, which end at x 119, so only the band's own edge can put its
        // colour in this column of 100 pixels.
        for (int y = 30; y < 130; ++y) n += Screen(140, y) == 0xFF4CFF29u;
        return n;
    };
    EXPECT_GT(bandPixels(), 20) << "left edge of the dotted band";
    EXPECT_LT(bandPixels(), 80) << "dotted, not solid";
    headless->MouseUp(hwnd, 190, 140);
    Settle();
    EXPECT_EQ(bandPixels(), 0) << "band gone with the release";
    // The painting mode shows the same rectangle while the drag lasts.
    view->SetKeyboardCtrlMode(KB_MODE_USERLIGHT);
    headless->MouseDown(hwnd, 140, 25);
    headless->MouseMove(hwnd, 190, 140);
    Settle();
    EXPECT_EQ(view->GetGesture(), G::Band);
    EXPECT_GT(bandPixels(), 20) << "painting by dragging shows the rectangle too";
    headless->MouseUp(hwnd, 190, 140);
    Settle();
    EXPECT_EQ(bandPixels(), 0);
}

TEST_F(KeyboardViewTest, WithoutFrameSelectADragIsAClick) {
    view->SetKeyboardCtrlMode(KB_MODE_CUSTOM);
    // Without frame select, a 60-pixel drag still reports the key under the press point and checks
    // nothing.
    Drag({40, 40}, {100, 100});
    EXPECT_TRUE(Checked().empty());
    EXPECT_EQ(host.notes, (std::vector<Note>{{kId, NOTIFY_CLICK, 0, 0x29}}));
}

TEST_F(KeyboardViewTest, UserLightClicksToggleBetweenTheCustomColourAndBlack) {
    view->SetKeyboardCtrlMode(KB_MODE_USERLIGHT);
    view->SetLightModeColor(0, 0); // as the program does on entering the mode
    view->SetCustomColor(0x00FF00);
    // A COLORREF keeps red in its low byte; 0x00FF00 therefore shows as ARGB 0xFF00FF00.
    headless->Click(hwnd, 40, 40);
    Settle();
    EXPECT_EQ(view->GetKeyColor(0x29), 0x00FF00u);
    EXPECT_EQ(view->GetCurrentKeyValue(), 0x29u);
    // x 30 is key 0's left edge, where its outline is drawn.
    EXPECT_EQ(Screen(30, 50), 0xFF00FF00u) << "outline in the custom colour";
    // A second click on a key in the custom colour sets it to 0, which draws black.
    headless->Click(hwnd, 40, 40);
    Settle();
    EXPECT_EQ(view->GetKeyColor(0x29), 0u);
    EXPECT_EQ(view->GetKeyColor(0x3A), 0u) << "other keys untouched";
    EXPECT_EQ(Screen(80, 50), 0xFF000000u);
    EXPECT_EQ(host.notes, (std::vector<Note>{{kId, NOTIFY_CLICK, 0, 0x29}, {kId, NOTIFY_CLICK, 0, 0x29}}));
    // A key painted in another colour is repainted by a click, not erased.
    view->SetKeyColor(0x29, 0x0000FF);
    headless->Click(hwnd, 40, 40);
    Settle();
    EXPECT_EQ(view->GetKeyColor(0x29), 0x00FF00u);
}

TEST_F(KeyboardViewTest, UserLightBandPaintsTheKeysItTouchesWithTheCustomColour) {
    view->SetKeyboardCtrlMode(KB_MODE_USERLIGHT);
    view->EnableFrameSelect(1);
    // With red in the low byte, 0xFF0000 shows as ARGB 0xFF0000FF, as checked below.
    view->SetCustomColor(0xFF0000); // blue
    view->SetKeyColor(0x3A, 0xFF0000);
    // From (25, 25) to (85, 50) the band touches keys 0 and 1 only.
    Drag({25, 25}, {85, 50});
    EXPECT_EQ(view->GetKeyColor(0x29), 0xFF0000u);
    EXPECT_EQ(view->GetKeyColor(0x3A), 0xFF0000u) << "a band paints, it does not toggle";
    EXPECT_EQ(view->GetKeyColor(0x3B), KeyboardCtrl::kDefaultKeyColour);
    EXPECT_EQ(view->GetKeyColor(0x3C), KeyboardCtrl::kDefaultKeyColour);
    EXPECT_EQ(Screen(30, 50), 0xFF0000FFu);
    EXPECT_EQ(Screen(30, 100), ArgbFromColorref(KeyboardCtrl::kDefaultKeyColour));
    EXPECT_EQ(host.notes.size(), 1u) << "one paint event for the program to store";
}

TEST_F(KeyboardViewTest, HoverOutlinesInTheCustomModeAndLeavingClearsIt) {
    view->SetKeyboardCtrlMode(KB_MODE_CUSTOM);
    headless->MouseMove(hwnd, 90, 40);
    Settle();
    // (90, 40) lies in key 1 (x 80..119).
    EXPECT_EQ(view->GetHoverItem(), 1);
    EXPECT_EQ(Screen(80, 50), 0xFFFF7D00u);
    headless->MouseMove(hwnd, 250, 40); // outside the view
    Settle();
    // A move outside the view clears the hover and the outline, so the key's edge shows the
    // picture again.
    EXPECT_EQ(view->GetHoverItem(), -1);
    EXPECT_EQ(Screen(80, 50), 0xFF202020u);
}

TEST_F(KeyboardViewTest, OverlappingAndOffPictureKeys) {
    view->ClearItem();
    // In window coordinates this key covers 30..89 and the next 50..109 on both axes, so (60, 60)
    // lies in both.
    view->AddKeyItem(u"", u"under", 1, CRect::FromSize(20, 20, 60, 60), u"");
    view->AddKeyItem(u"", u"over", 2, CRect::FromSize(40, 40, 60, 60), u"");
    view->AddKeyItem(u"", u"outside", 3, CRect::FromSize(250, 20, 40, 40), u""); // beyond the 200 px view
    view->AddKeyItem(u"", u"inverted", 4, CRect{100, 100, 90, 90}, u"");
    view->SetKeyboardCtrlMode(KB_MODE_USERLIGHT);
    view->SetLightModeColor(0, 0);
    headless->Click(hwnd, 60, 60); // both overlapping keys contain it: the first in list order wins
    headless->MouseMove(hwnd, 270, 40);
    // (150, 140) is inside the view but on no key, so it reports 0xFFFFFFFF with value 0.
    headless->Click(hwnd, 150, 140);
    Settle();
    EXPECT_EQ(host.notes, (std::vector<Note>{{kId, NOTIFY_CLICK, 0, 1}, {kId, NOTIFY_CLICK, 0xFFFFFFFF, 0}}));
    EXPECT_EQ(view->GetKeyColor(1), 0x0000FFu) << "the default custom colour is red";
    view->EnableFrameSelect(1);
    host.notes.clear();
    // The right drag covers the whole view, yet only the two overlapping keys are checked.
    Drag({25, 25}, {205, 155}, true);
    EXPECT_EQ(Checked(), (std::set<int>{0, 1})) << "neither the key outside the view nor the inverted one";
}

TEST_F(KeyboardViewTest, OperationsByKeyValueActOnTheFirstMatchAndIgnoreUnknownValues) {
    // The fifth key reuses 0x29, so every call by value below must reach only key 0.
    view->AddKeyItem(u"", u"again", 0x29, CRect::FromSize(130, 20, 40, 40), u""); // value used twice
    view->SetKeyDesc(0x29, u"Escape");
    view->SetKeyColor(0x29, 0x123456);
    view->SetKeyCheck(0x29, 1);
    view->SetTipKey(0x29, u"Macro", u"Copy");
    const std::vector<KEY_INFO*> keys = view->GetKeyItems();
    EXPECT_EQ(keys[0]->label, u"Escape");
    // SetKeyDesc changes both the label and the name of the first match.
    EXPECT_EQ(keys[0]->name, u"Escape");
    EXPECT_EQ(keys[4]->name, u"again");
    EXPECT_EQ(keys[4]->colour, KeyboardCtrl::kDefaultKeyColour);
    EXPECT_EQ(keys[4]->checked, 0);
    EXPECT_EQ(keys[4]->tipTitle, u"");
    EXPECT_EQ(view->GetCheckItemCount(), 1);

    // Calls for a value no key has change nothing, and reading its colour gives 0.
    view->SetKeyColor(0x999, 0xABCDEF);
    view->SetKeyCheck(0x999, 1);
    view->SetKeyDesc(0x999, u"none");
    EXPECT_EQ(view->GetKeyColor(0x999), 0u);
    EXPECT_EQ(view->GetCheckItemCount(), 1);

    view->SetSelectItem(1);
    view->SetKeyCheck(0x3C, 1);
    // Both the selected key and every checked key take the colour; other keys keep the default.
    view->SetAllSelectColor(0x0000AA);
    EXPECT_EQ(view->GetKeyColor(0x3A), 0x0000AAu) << "selected";
    EXPECT_EQ(view->GetKeyColor(0x3C), 0x0000AAu) << "checked";
    EXPECT_EQ(view->GetKeyColor(0x3B), KeyboardCtrl::kDefaultKeyColour);
    view->SetSelectItem(99); // out of range: no selection rather than a dangling index
    EXPECT_EQ(view->GetSelectItem(), -1);
    // With 1 every key is checked, duplicates included, which gives 5; with no argument all are
    // cleared.
    view->ResetAllItemCheck(1);
    EXPECT_EQ(view->GetCheckItemCount(), 5);
    view->ResetAllItemCheck();
    EXPECT_EQ(view->GetCheckItemCount(), 0);

    // The test expects mode 1 to set keys to 0xFFFFFF whatever colour is passed, and mode 0 to use
    // the colour given.
    view->SetLightModeColor(1, 0x112233);
    EXPECT_EQ(view->GetKeyColor(0x3B), 0xFFFFFFu);
    view->SetLightModeColor(0, 0x112233);
    EXPECT_EQ(view->GetKeyColor(0x3B), 0x112233u);
    // 255 is expected to leave the colours as they were, while 128 recolours the key as checked
    // below.
    view->SetMusicBrightness(255); // unchanged: nothing happens
    EXPECT_EQ(view->GetKeyColor(0x3B), 0x112233u);
    view->SetMusicBrightness(128);
    EXPECT_EQ(view->GetKeyColor(0x3B), 0xFFFF00u);
    EXPECT_EQ(view->GetMusicBrightness(), 128);
}

struct LightDataCase {
    const char* what;
    int keys;
    int length;
    bool null;
    int frames;
};
void PrintTo(const LightDataCase& c, std::ostream* os) { *os << c.what; }

class KeyboardLightDataTest : public KeyboardViewTest, public ::testing::WithParamInterface<LightDataCase> {};

// One frame holds a byte per key, so frames = length / keys rounded down: 250 / 100 = 2 and 3 / 4
// = 0; with no keys there is no frame size and so no frame.
TEST_P(KeyboardLightDataTest, FrameCountIsWholeFramesOfTheBuffer) {
    const LightDataCase& c = GetParam();
    view->ClearItem();
    for (int i = 0; i < c.keys; ++i) view->AddKeyItem(u"", u"", i, CRect::FromSize(i % 10 * 4, i / 10 * 4, 4, 4), u"");
    // Clamping to 0 keeps the buffer from being asked for a negative size; the negative length
    // still reaches the view.
    std::vector<unsigned char> data(std::max(c.length, 0), 7);
    view->SetLightModeData(c.null ? nullptr : data.data(), c.length);
    EXPECT_EQ(view->GetFrameCount(), c.frames);
    EXPECT_EQ(view->GetFrameIndex(), 0);
    view->SetKeyboardCtrlMode(KB_MODE_LIGHT);
    Settle(); // draws every key's alpha from the buffer
    for (int i = 0; i < 11; ++i) view->OnControlTimer();
    // Each tick at the default speed is expected to advance one frame, so 11 ticks end at 11 % 2 =
    // 1 for two frames and 11 % 3 = 2 for three.
    EXPECT_EQ(view->GetFrameIndex(), c.frames ? 11 % c.frames : 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, KeyboardLightDataTest,
                         ::testing::Values(LightDataCase{"250 bytes for 100 keys: 2 frames", 100, 250, false, 2},
                                           LightDataCase{"exact frames", 4, 12, false, 3},
                                           LightDataCase{"shorter than one frame", 4, 3, false, 0},
                                           LightDataCase{"length 0 removes the data", 4, 0, false, 0},
                                           LightDataCase{"negative length", 4, -5, false, 0},
                                           LightDataCase{"no buffer", 4, 40, true, 0},
                                           LightDataCase{"no keys: no frame size", 0, 40, false, 0}));

TEST_F(KeyboardViewTest, LightFramesAdvanceBySpeedAndShowTheirIntensity) {
    // Frame 0: key 0 dark; frame 1: key 0 full. Speed 1 advances every 4 ticks.
    const unsigned char frames[8] = {0, 255, 255, 255, 255, 255, 255, 255};
    view->SetKeyboardCtrlMode(KB_MODE_LIGHT);
    view->SetLightModeData(frames, 8);
    view->SetLightSpeed(1);
    // Speed 1 gives 4 ticks per frame, so 3 ticks keep frame 0 and the fourth moves to frame 1.
    EXPECT_EQ(view->GetTicksPerFrame(), 4);
    Settle();
    // Key 0's left edge at alpha 0 still shows the picture colour.
    EXPECT_EQ(Screen(30, 50), 0xFF202020u) << "alpha 0 outline";
    for (int i = 0; i < 3; ++i) view->OnControlTimer();
    EXPECT_EQ(view->GetFrameIndex(), 0);
    view->OnControlTimer();
    EXPECT_EQ(view->GetFrameIndex(), 1);
    Settle();
    EXPECT_EQ(Screen(30, 50), 0xFF00FFFFu) << "full cyan";
    // Speeds 0 to 3 need 5 down to 2 ticks; the test expects speed 7 and speed -1 both to need a
    // single tick.
    for (const auto& [speed, ticks] : std::vector<std::pair<int, int>>{{0, 5}, {2, 3}, {3, 2}, {7, 1}, {-1, 1}}) {
        view->SetLightSpeed(speed);
        EXPECT_EQ(view->GetTicksPerFrame(), ticks) << "speed " << speed;
    }
    // Keys added after the data: frames now run past the buffer; those reads show full intensity.
    view->AddKeyItem(u"", u"late", 0x50, CRect::FromSize(130, 20, 40, 40), u"");
    view->OnControlTimer();
    view->OnControlTimer();
    // The frame count stays 2 after the key is added: from frame 1, two single-tick advances give
    // (1 + 2) % 2 = 1.
    EXPECT_EQ(view->GetFrameIndex(), 1);
    Settle();
    // The late key spans window x 140..179, so x 140 is its edge.
    EXPECT_EQ(Screen(130 + 10, 50), 0xFF00FFFFu);
}

TEST_F(KeyboardViewTest, ColourFramesShowLitAndDarkKeysAndAdvanceAtTheSpeedTablesRate) {
    // Frame 0: key 0 red, key 1 dark; frame 1: key 0 dark, key 1 green (keys 2 and 3 blue).
    const uint32_t frames[8] = {0x0000FF, 0, 0xFF0000, 0xFF0000, 0, 0x00FF00, 0xFF0000, 0xFF0000};
    view->SetKeyboardCtrlMode(KB_MODE_LIGHT);
    // Eight colours for four keys make two frames.
    view->SetLightModeColours(frames, 8);
    ASSERT_EQ(view->GetFrameCount(), 2);
    EXPECT_EQ(Screen(30, 50), 0xFFFF0000u) << "a red key's rim";
    // x 50 is inside the lit key 0 and x 100 inside the dark key 1.
    const ARGB lit = Screen(50, 50), dark = Screen(100, 50);
    EXPECT_GT((lit >> 16) & 0xFF, 0x50u) << "a red key glows red";
    EXPECT_LT((dark >> 16) & 0xFF, 0x20u) << "an unlit key is darker than the picture's 0x20";
    EXPECT_EQ(Screen(80, 50), 0xFF202020u) << "no rim around an unlit key: the picture shows";
    for (const auto& [speed, ticks] : std::vector<std::pair<int, int>>{{0, 5}, {1, 4}, {2, 3}, {3, 2}, {4, 1}, {9, 1}}) {
        // Setting the colours again returns to frame 0, so each speed is measured from the same
        // start.
        view->SetLightModeColours(frames, 8); // back to frame 0
        view->SetLightSpeed(speed);
        // While frames are left to show, each tick returns 1.
        for (int i = 1; i < ticks; ++i) ASSERT_EQ(view->OnControlTimer(), 1);
        EXPECT_EQ(view->GetFrameIndex(), 0) << "speed " << speed;
        view->OnControlTimer();
        EXPECT_EQ(view->GetFrameIndex(), 1) << "speed " << speed << " advances after " << ticks << " ticks";
    }
    EXPECT_EQ(view->GetLightColour(1), 0x00FF00u);
    EXPECT_EQ(Screen(80, 50), 0xFF00FF00u);
    // Four colours for four keys make a single frame, so ticks report there is nothing to do.
    view->SetLightModeColours(frames, 4); // a still picture
    EXPECT_EQ(view->GetFrameCount(), 1);
    EXPECT_EQ(view->OnControlTimer(), 0) << "nothing to animate: the tick may rest";
    // Loading intensity data is expected to drop the colour frames, so key 0's colour reads 0.
    const unsigned char alpha[4] = {255, 255, 255, 255};
    view->SetLightModeData(alpha, 4);
    EXPECT_EQ(view->GetLightColour(0), 0u) << "intensity frames replace the colours";
}

TEST_F(KeyboardViewTest, TheWindowsAnimationTickRunsTheFrames) {
    const unsigned char frames[12] = {};
    view->SetKeyboardCtrlMode(KB_MODE_LIGHT);
    // Twelve bytes for four keys make three frames, and speed 7 moves one frame per tick.
    view->SetLightModeData(frames, 12);
    view->SetLightSpeed(7);
    view->SetManager(&pm()); // initialised twice: the tick must still advance one frame per period
    const int ticks = pm().TickCount();
    const int before = view->GetFrameIndex();
    pm().SetMTimer(10);
    // Waits for exactly one window tick; the frame must have moved by one, not two.
    ASSERT_TRUE(PumpUntil([&] { return pm().TickCount() == ticks + 1; }));
    pm().KillMTimer();
    EXPECT_EQ(view->GetFrameIndex(), (before + 1) % 3);
    pm().SetMTimer(10);
    std::set<int> seen;
    // Keeps pumping until all three frames have been seen, which shows the tick keeps cycling.
    EXPECT_TRUE(PumpUntil([&] {
        seen.insert(view->GetFrameIndex());
        return seen.size() == 3;
    }));
    pm().KillMTimer();
    view->SetKeyboardCtrlMode(KB_MODE_CUSTOM);
    // In the custom mode a tick reports work without changing frames; once the view is hidden it
    // returns 0.
    EXPECT_EQ(view->OnControlTimer(), 1) << "other modes report work and change nothing";
    view->SetVisible(0);
    EXPECT_EQ(view->OnControlTimer(), 0);
}

TEST_F(KeyboardViewTest, ColoursChangeFromAnotherThreadWhileTheTickAndPaintsRun) {
    // The program's worker and music thread recolour keys while the window's thread animates and paints.
    const unsigned char frames[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    view->SetLightModeData(frames, 8);
    view->SetLightSpeed(7);
    pm().SetMTimer(10);
    std::atomic<bool> done{false};
    std::thread painter([&] {
        for (unsigned round = 0; round < 300; ++round) {
            // Every key gets a new colour each round; the last round, 299, decides the final
            // colours checked below.
            for (const SmallKey& k : kSmall) view->SetKeyColor(k.value, (round * 0x010203u + k.value) & 0xFFFFFF);
            view->SetKeyCheck(kSmall[round % 4].value, static_cast<int>(round & 1));
            view->SetKeyboardCtrlMode(round % 3 == 0 ? KB_MODE_LIGHT : KB_MODE_MUSIC);
            view->UpdateControl(1, 0);
            if (round % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        done = true;
    });
    // The window thread keeps running the timer and paints the whole time the worker writes; 10000
    // is the wait limit.
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }, 10000));
    painter.join();
    pm().KillMTimer();
    Settle();
    // After the join, each key must hold round 299's colour: (299 x 0x010203 + value) masked to 24
    // bits.
    for (const SmallKey& k : kSmall) EXPECT_EQ(view->GetKeyColor(k.value), (299u * 0x010203u + k.value) & 0xFFFFFF);
    EXPECT_GT(pm().PaintCount(), 1);
}

TEST_F(KeyboardViewTest, TipShowsNameTitleAndTextAndHidesOffTheKeys) {
    view->EnableKBTips(true);
    headless->MouseMove(hwnd, 40, 40);
    headless->MouseMove(hwnd, 41, 41);
    Settle();
    CKeyboardTips* tips = view->GetTipWindow();
    ASSERT_TRUE(tips);
    EXPECT_TRUE(tips->IsWindowVisible());
    EXPECT_EQ(tips->GetName(), u"Key1");
    EXPECT_EQ(tips->GetTipTitle(), u"Keyboard") << "the view's title stands in for an empty tip";
    EXPECT_EQ(tips->GetTipText(), u"Key1");
    // The expected tip is 190 x 100, centred on key 0's horizontal midpoint and placed so its
    // bottom meets the key's top.
    const CRect screen = host.ClientToScreen(CRect::FromSize(30, 30, 40, 40));
    EXPECT_EQ(tips->GetWindowRect(), CRect::FromSize((screen.left + screen.right) / 2 - 95, screen.top - 100, 190, 100));

    view->SetTipKey(0x3A, u"Macro", u"Copy");
    headless->MouseMove(hwnd, 90, 40);
    headless->MouseMove(hwnd, 91, 40);
    Settle();
    EXPECT_EQ(tips->GetName(), u"Key2");
    EXPECT_EQ(tips->GetTipTitle(), u"Macro");
    EXPECT_EQ(tips->GetTipText(), u"Copy");
    // An anchor of left + 95 and the bottom edge reproduces the current position, so the same text
    // there reports no change.
    EXPECT_FALSE(tips->SetAirBladderMsg(u"Key2", u"Macro", u"Copy", tips->GetWindowRect().left + 95,
                                        tips->GetWindowRect().bottom)) << "unchanged: nothing to do";
    // (75, 140) lies on no key, so the tip hides.
    headless->MouseMove(hwnd, 75, 140); // between keys
    Settle();
    EXPECT_FALSE(tips->IsWindowVisible());
}

TEST_F(KeyboardViewTest, PictureIsCentredHorizontallyAndAlignedToTheTop) {
    view->SetWidthAndHeight(150, 100);
    // The 150-pixel picture in the 200-pixel view is centred: (200 - 150) / 2 = 25; in a 300-pixel
    // view it is (300 - 150) / 2 = 75.
    EXPECT_EQ(view->GetImageOffset(), (CPoint{25, 0}));
    view->SetRect(CRect::FromSize(10, 10, 300, 150));
    EXPECT_EQ(view->GetImageOffset(), (CPoint{75, 0}));
    // Key rectangles are shifted by the image offset: x 1 and 3 become 76 and 78, and y stays put.
    EXPECT_EQ(view->GetRealRect(CRect{1, 2, 3, 4}), (CRect{76, 2, 78, 4}));
    EXPECT_FALSE(view->SetKeyboardImage(u"missing.png"));
    view->SetKeyboardCtrlMode(KB_MODE_USERLIGHT);
    Settle();
    // After the failed load the view shows no picture, so a point over the old picture matches one
    // outside the view.
    EXPECT_EQ(Screen(40, 50), Screen(5, 110)) << "without a picture only the background shows";
}

// --- pictures of the shipped keyboards -----------------------------------------------------------

struct GoldenCase {
    const char* model;
    int mode;
};
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.model << " mode " << c.mode; }

// Built on PeltaTest alone, so each case opens its own dialog sized to the layout instead of the
// fixture's small view.
class KeyboardGoldenTest : public PeltaTest, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(KeyboardGoldenTest, ShippedKeyboardWithSelectedAndColouredKeys) {
    const GoldenCase& c = GetParam();
    const KeyLayout layout = ReadKeyLayout(c.model);
    ASSERT_GT(layout.keys.size(), 80u);
    WriteKeyboardPicture(Skin(std::string("keyboard/") + c.model + ".png"), layout);
    HostDialog dialog;
    // 20 is added to each side so the view, placed at (10, 10), has a 10-pixel margin all round.
    dialog.Open(CRect::FromSize(0, 0, layout.width + 20, layout.height + 20));
    auto* view = static_cast<KeyboardCtrl*>(dialog.GetPaintManager().CreateControl(
        u"KeyboardCtrl", kId, CRect::FromSize(10, 10, layout.width, layout.height), u"", 1, 0));
    ASSERT_TRUE(view);
    view->SetKeyboardCtrlMode(c.mode);
    ASSERT_TRUE(view->SetKeyboardImage(u"keyboard\\" + FromUtf8(c.model) + u".png"));
    view->SetWidthAndHeight(layout.width, layout.height);
    for (const LayoutKey& k : layout.keys) view->AddKeyItem(k.name, k.desc, k.code, k.rect, u"");
    // A few keys selected and coloured: Esc selected, W A S D checked, a rainbow along the digits.
    view->SetSelectItem(0);
    for (unsigned code : {0x1Au, 0x04u, 0x16u, 0x07u}) view->SetKeyCheck(code, 1);
    const COLORREF rainbow[] = {0x0000FF, 0x0080FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF};
    // Seven consecutive key values from 0x1E each take one colour in turn.
    for (unsigned i = 0; i < std::size(rainbow); ++i) view->SetKeyColor(0x1E + i, rainbow[i]);
    view->SetKeyColor(0x29, 0); // an unlit key
    view->UpdateControl(1, 0);
    Settle();
    dialog.GetPaintManager().Paint(); // whatever is still pending
    cairo_surface_t* screen = static_cast<HeadlessWindow*>(dialog.Native())->Screen();
    // The stored picture is named after the model and the mode.
    EXPECT_TRUE(MatchesGolden(screen, std::string("keyboard_") + c.model + "_" + std::to_string(c.mode), 48, 400));
    dialog.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Models, KeyboardGoldenTest,
                         ::testing::Values(GoldenCase{"k100", 100}, GoldenCase{"k100", 101}, GoldenCase{"k100", 103},
                                           GoldenCase{"t201", 100}, GoldenCase{"t201", 101}, GoldenCase{"t201", 103}),
                         [](const auto& row) {
                             // Names each case after its model and mode, such as k100_101.
                             return std::string(row.param.model) + "_" + std::to_string(row.param.mode);
                         });

} // namespace
} // namespace Pelta::testing
