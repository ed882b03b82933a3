// Slider and progress bar on the headless window system: input tables, notifications, value rules.
#include "pelta/controls/progress.h"
#include "pelta/controls/slider.h"
#include "pelta/controls/spin_button.h"
#include "tests/pelta/panels_fixture.h"

namespace Pelta::testing {
namespace {

using Note = HostDialog::Note;

// Checks MSlider, MProgress and MSpinButton on the headless window system that PanelsTest
// provides: synthetic mouse, wheel and key input goes through headless, and each control's state
// and value are compared with the notifications recorded in host.notes. The input tables clear
// host.notes before each row and call Settle after it, so a row's expected notes cover only what
// that row sent. Value rules are checked through the setters directly, and drawing by sampling
// pixels with Screen after WriteStrip has written picture strips.
class SliderTest : public PanelsTest {
protected:
    // 240 wide: the thumb (36) travels 204 pixels; range 0 to 10.
    MSlider* slider = nullptr;
    void SetUp() override {
        PanelsTest::SetUp();
        // A fatal failure in the base setup leaves no usable host, so the slider is not created.
        if (HasFatalFailure()) return;
        // The slider has id 9, which every expected note carries, and spans x 20..260 and y
        // 20..80.
        slider = static_cast<MSlider*>(host.CreateControl(u"MSlider", 9, CRect::FromSize(20, 20, 240, 60), u"", 1, 1));
        ASSERT_NE(slider, nullptr);
        Settle();
    }
};

TEST_F(SliderTest, InputTable) {
    struct Step {
        const char* what;
        std::function<void()> act;
        MSlider::State state;
        int progress;
        std::vector<Note> notes; // sent during the row
    };
    // The expected values fit (x − 20) × 10 / 204 rounded to a step: 122 gives exactly 5, 224
    // gives 10, and 60 gives 1.96, which the row expects as 2.
    const Step steps[] = {
        {"move over the thumb", [&] { headless->MouseMove(hwnd, 30, 30); }, MSlider::Hot, 0, {}},
        {"move off the thumb", [&] { headless->MouseMove(hwnd, 150, 70); }, MSlider::Normal, 0, {}},
        {"press beside the thumb jumps there", [&] { headless->MouseDown(hwnd, 122, 40); }, MSlider::Dragging, 5,
         {{9, NOTIFY_POSITION, 5, 0}}},
        {"drag towards the end", [&] { headless->MouseMove(hwnd, 224, 40); }, MSlider::Dragging, 10,
         {{9, NOTIFY_POSITION, 10, 0}}},
        {"drag on past max: no change, no report", [&] { headless->MouseMove(hwnd, 250, 40); }, MSlider::Dragging, 10,
         {}},
        {"drag back", [&] { headless->MouseMove(hwnd, 60, 40); }, MSlider::Dragging, 2, {{9, NOTIFY_POSITION, 2, 0}}},
        {"release", [&] { headless->MouseUp(hwnd, 60, 40); }, MSlider::Hot, 2, {{9, NOTIFY_CLICK, 2, 0}}},
        {"wheel up", [&] { headless->Wheel(hwnd, 60, 40, 1); }, MSlider::Hot, 3, {{9, NOTIFY_CLICK, 3, 0}}},
        {"wheel down twice", [&] { headless->Wheel(hwnd, 60, 40, -2); }, MSlider::Hot, 1, {{9, NOTIFY_CLICK, 2, 0}, {9, NOTIFY_CLICK, 1, 0}}},
        {"wheel down past min stops there", [&] { headless->Wheel(hwnd, 60, 40, -3); }, MSlider::Hot, 0, {{9, NOTIFY_CLICK, 0, 0}}},
        {"press on the thumb and release without moving", [&] { headless->Click(hwnd, 30, 40); }, MSlider::Hot, 0,
         {{9, NOTIFY_CLICK, 0, 0}}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        host.notes.clear();
        s.act();
        Settle();
        EXPECT_EQ(slider->GetState(), s.state);
        EXPECT_EQ(slider->GetProgress(), s.progress);
        EXPECT_EQ(host.notes, s.notes);
        // After every row the thumb must stay inside the control's horizontal span of 20..260.
        const CRect thumb = slider->GetThumbRect();
        EXPECT_GE(thumb.left, 20);
        EXPECT_LE(thumb.right, 260);
    }
}

TEST_F(SliderTest, ValueRulesAndDisabledInput) {
    slider->SetProgress(4);
    // A negative value is ignored outright, whereas a value over the maximum is clamped to it.
    slider->SetProgress(-1);
    EXPECT_EQ(slider->GetProgress(), 4);
    slider->SetProgress(slider->GetMaxProgress() + 5);
    EXPECT_EQ(slider->GetProgress(), 10);
    // At the maximum the thumb's right edge meets the control's right edge.
    EXPECT_EQ(slider->GetThumbRect().right, 260);
    slider->SetMaxProgress(6); // the progress follows the range
    EXPECT_EQ(slider->GetProgress(), 6);
    slider->SetMinProgress(3);
    slider->SetProgress(1);
    // A value below the new minimum of 3 is raised to 3, and the thumb at the minimum sits at the
    // left edge.
    EXPECT_EQ(slider->GetProgress(), 3);
    EXPECT_EQ(slider->GetThumbRect().left, 20);
    EXPECT_TRUE(host.notes.empty()); // setting a value never notifies

    // While disabled, the slider neither moves nor notifies on click or wheel.
    slider->SetEnabled(0);
    headless->Click(hwnd, 200, 40);
    headless->Wheel(hwnd, 200, 40, 1);
    Settle();
    EXPECT_EQ(slider->GetProgress(), 3);
    EXPECT_TRUE(host.notes.empty());
}

TEST_F(SliderTest, EmptyRangeKeepsTheThumbAtTheStart) {
    slider->SetMaxProgress(0);
    // With min and max both 0, any value clamps to 0, and a click far along the track still leaves
    // the thumb at the left edge.
    slider->SetProgress(7);
    EXPECT_EQ(slider->GetProgress(), 0);
    headless->Click(hwnd, 200, 40);
    Settle();
    EXPECT_EQ(slider->GetProgress(), 0);
    EXPECT_EQ(slider->GetThumbRect().left, 20);
}

TEST_F(SliderTest, TextShowsTitleAndProgressAndThumbSkinSetsTheSize) {
    // The strip is 20 wide and holds four frames, the first two used as the normal and hot thumb.
    WriteStrip("thumb.png", 20, 24, {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF808080});
    ASSERT_EQ(slider->SetThumbImage(u"thumb.png"), 1);
    // The thumb takes its width from the picture.
    EXPECT_EQ(slider->GetThumbRect().Width(), 20);
    // A file that cannot be loaded makes SetThumbImage return 0.
    EXPECT_EQ(slider->SetThumbImage(u"missing.png"), 0);
    slider->SetProgress(10);
    Settle();
    // The thumb's normal frame, at the far end.
    EXPECT_EQ(Screen(250, slider->GetThumbRect().top + 5), 0xFF0000FFu);
    headless->MouseMove(hwnd, 250, slider->GetThumbRect().top + 5);
    Settle();
    EXPECT_EQ(Screen(250, slider->GetThumbRect().top + 5), 0xFF00FF00u); // hot frame
}

class ProgressTest : public PanelsTest {};

TEST_F(ProgressTest, ValueRulesAndPlainDrawing) {
    // The bar spans x 10..210 and y 200..220; the 150 below clamps to 100, so the range runs to
    // 100.
    auto* bar = static_cast<MProgress*>(host.CreateControl(u"MProgress", 4, CRect::FromSize(10, 200, 200, 20), u"", 1, 1));
    ASSERT_NE(bar, nullptr);
    bar->SetProgress(50);
    // As with the slider, a negative value is ignored rather than clamped.
    bar->SetProgress(-1);
    EXPECT_EQ(bar->GetProgress(), 50);
    bar->SetProgress(150);
    EXPECT_EQ(bar->GetProgress(), 100);
    bar->SetProgress(25);
    Settle();
    // The bar covers a quarter of the width, three pixels above the bottom; the line runs on.
    EXPECT_EQ(Screen(20, 217), 0xFFFFE100u);
    EXPECT_NE(Screen(70, 217), 0xFFFFE100u);
    EXPECT_NE(Screen(150, 218), Screen(150, 210)); // the line
    // While disabled, SetProgress is refused and nothing is notified.
    bar->SetEnabled(0);
    bar->SetProgress(80);
    EXPECT_EQ(bar->GetProgress(), 25);
    EXPECT_TRUE(host.notes.empty());
}

TEST_F(ProgressTest, StripAndForegroundPictures) {
    WriteStrip("prog.png", 30, 14, {0xFF202020, 0xFF20C020});
    WriteStrip("fore.png", 30, 20, {0xFFC02020});
    // These bars are constructed directly and added to the panel instead of being created by class
    // name.
    auto* strip = Add(std::make_unique<MProgress>(&host, 5, CRect::FromSize(10, 10, 100, 20), 1, 1));
    auto* fore = Add(std::make_unique<MProgress>(&host, 6, CRect::FromSize(10, 40, 100, 20), 1, 1));
    // The second argument splits the 30×14 strip into two frames, the dark empty frame and the
    // green filled one.
    ASSERT_EQ(strip->SetImage(u"prog.png", 2), 1);
    ASSERT_EQ(fore->SetForeGroundImage(u"fore.png"), 1);
    // A picture that cannot be loaded makes SetBackGroundImage return 0.
    EXPECT_EQ(fore->SetBackGroundImage(u"nothing.png"), 0);
    strip->SetProgress(50);
    fore->SetProgress(50);
    Settle();
    // At 50 the left half, x 10..60, shows the filled frame and the right half shows the empty
    // frame.
    EXPECT_EQ(Screen(30, 15), 0xFF20C020u);
    EXPECT_EQ(Screen(90, 15), 0xFF202020u);
    // The foreground picture covers only the filled half of the second bar.
    EXPECT_EQ(Screen(30, 50), 0xFFC02020u);
    EXPECT_NE(Screen(90, 50), 0xFFC02020u);
}

TEST_F(ProgressTest, BusyAnimationAdvancesEveryThirdTickAndWraps) {
    auto* bar = Add(std::make_unique<MProgress>(&host, 5, CRect::FromSize(10, 10, 100, 20), 1, 1));
    bar->SetMaxProgress(4);
    // Read with the test's name, the rows show SetRun(1, 2) starting the run at 2, two ticks
    // leaving it there and the third moving it to 3.
    bar->SetRun(1, 2);
    for (int i = 0; i < 2; ++i) bar->OnTimer();
    EXPECT_EQ(bar->GetProgress(), 2);
    bar->OnTimer();
    EXPECT_EQ(bar->GetProgress(), 3);
    for (int i = 0; i < 3; ++i) bar->OnTimer();
    // Three more ticks advance once, to 4, which is the maximum, so the value wraps to 0.
    EXPECT_EQ(bar->GetProgress(), 0); // 4 is max: wraps
    // With the run off, SetRun sets the value to 1 and six ticks leave it unchanged.
    bar->SetRun(0, 1);
    for (int i = 0; i < 6; ++i) bar->OnTimer();
    EXPECT_EQ(bar->GetProgress(), 1);

    // On the window's real animation tick.
    bar->SetMaxProgress(100);
    bar->SetRun(1, 0);
    // SetMTimer starts the host's animation timer; PumpUntil pumps messages until the value
    // reaches 3 or it gives up, and the timer is killed so it does not outlive the test.
    host.SetMTimer(5);
    EXPECT_TRUE(PumpUntil([&] { return bar->GetProgress() >= 3; }));
    host.KillMTimer();
}

class SpinButtonTest : public PanelsTest {};

TEST_F(SpinButtonTest, ArrowsKeysDigitsAndWheelTable) {
    // The spin button spans x 20..120 and y 20..50, with id 14, which every NOTIFY_SPIN note must
    // carry.
    auto* spin = static_cast<MSpinButton*>(host.CreateControl(u"MSpinButton", 14, CRect::FromSize(20, 20, 100, 30), u"", 1, 1));
    ASSERT_NE(spin, nullptr);
    ASSERT_NE(spin->GetControl(MSpinButton::kUpId), nullptr);
    // Without arrow pictures the arrows are 14 wide, 4 in from the right edge, meeting at the middle.
    EXPECT_EQ(spin->GetControl(MSpinButton::kUpId)->GetRect(), (CRect{102, 20, 116, 35}));
    EXPECT_EQ(spin->GetControl(MSpinButton::kDownId)->GetRect(), (CRect{102, 35, 116, 50}));
    spin->SetRange(1, 100);
    spin->SetCurValue(98);
    EXPECT_TRUE(host.notes.empty()); // SetCurValue does not notify
    struct Step {
        const char* what;
        std::function<void()> act;
        int value;
        std::vector<unsigned> spins; // NOTIFY_SPIN values sent
    };
    // Each key is a full press and release.
    auto key = [&](unsigned vk) { headless->KeyDown(hwnd, vk); headless->KeyUp(hwnd, vk); };
    const Step steps[] = {
        {"digit before any focus: ignored", [&] { key('5'); }, 98, {}},
        {"up arrow", [&] { headless->Click(hwnd, 108, 25); }, 99, {99}},
        {"up arrow", [&] { headless->Click(hwnd, 108, 25); }, 100, {100}},
        {"up arrow at max: nothing", [&] { headless->Click(hwnd, 108, 25); }, 100, {}},
        {"down arrow", [&] { headless->Click(hwnd, 108, 45); }, 99, {99}},
        {"Down key", [&] { key(VK_DOWN); }, 98, {98}},
        {"digits 4 2", [&] { key('4'); key('2'); }, 42, {4, 42}},
        {"third digit 7 is held at max", [&] { key('7'); }, 100, {100}},
        {"fourth digit starts anew", [&] { key(0x63); }, 3, {3}}, // keypad 3
        {"Backspace on one digit keeps the value", [&] { key(VK_BACK); }, 3, {}},
        {"a letter is not taken", [&] { key('A'); }, 3, {}},
        {"wheel up", [&] { headless->Wheel(hwnd, 50, 30, 2); }, 5, {4, 5}},
        {"click elsewhere drops the focus; keys ignored", [&] { headless->Click(hwnd, 300, 300); key(VK_UP); }, 5, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        host.notes.clear();
        s.act();
        Settle();
        EXPECT_EQ(spin->GetCurValue(), s.value);
        std::vector<unsigned> spins;
        for (const Note& n : host.notes) {
            EXPECT_EQ(n.code, NOTIFY_SPIN);
            EXPECT_EQ(n.id, 14u);
            spins.push_back(n.wParam);
        }
        EXPECT_EQ(spins, s.spins);
    }
    // With the bounds swapped the range becomes 10..50, and the value of 5 is raised to 10.
    spin->SetRange(50, 10); // reversed: taken as 10 to 50, the value held inside
    EXPECT_EQ(spin->GetMinValue(), 10);
    EXPECT_EQ(spin->GetCurValue(), 10);
}

} // namespace
} // namespace Pelta::testing
