// The light page on a headless window over simulated keyboards: what the user clicks must reach
// the keyboard's decoded light state, and the live modes must stream only while the page shows.
#include "app/lighting/light_payloads.h"
#include "app/session/headless_host.h"
#include "app/ui/light_page.h"
#include "pelta/controls/check_button.h"
#include "pelta/controls/combo_box.h"
#include "pelta/controls/slider.h"
#include "pelta/keyboard/dlist_box.h"
#include "pelta/keyboard/circle_palette.h"
#include "pelta/keyboard/keyboard_ctrl.h"
#include "tests/ui/page_fixture.h"

#include <cairo.h>

#include <algorithm>
#include <set>
#include <cstdlib>
#include <string>
#include <thread>

namespace vantrel::ui::testing {
namespace {

using namespace light_ids;
using namespace std::chrono_literals;

// The worker streams only while the window is visible: this host says it is.
class ShownWindowHost : public HeadlessHost {
public:
    using HeadlessHost::HeadlessHost;
    bool IsWindowVisible() const override { return true; }
};

class LightPageTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        if (HasFatalFailure()) return;
        // The same session again, shown by a visible window.
        host.reset();
        session.reset();
        Options options;
        options.simulate = true;
        options.simulated = Keyboards();
        view = std::make_unique<ShownWindowHost>(report, texts.get());
        session = std::make_unique<Session>(folders, options, *texts, report, [] {}, view.get());
        std::string error;
        ASSERT_TRUE(session->Open(&error)) << error;
        session->Start(false);
        ASSERT_TRUE(session->WaitIdle(20s));
        host = std::make_unique<TestHost>(*session, *texts, *settings);
        host->currentTab = kLightTab;
        page = std::make_unique<LightPage>(*host);
        Show(*page);
        page->Layout(Pelta::CRect{0, 0, 1280, 720}); // the window places its pages once it is built
        page->Reload(ReloadReason::kAll);
        session->State().currentPage = kLightTab; // what the window does when the tab is chosen
        page->OnShown(true);
        Settle();
    }
    void TearDown() override {
        if (page) page->OnShown(false);
        if (host) host->DestroyWindow();
        page.reset();
        PageTest::TearDown();
    }

    template <typename T = Pelta::MControl>
    T* Control(unsigned id) {
        return dynamic_cast<T*>(host->GetControl(id));
    }
    Pelta::CRect Rect(unsigned id) { return host->GetControl(id)->GetRect(); }
    void ClickCentre(unsigned id) {
        const Pelta::CRect r = Rect(id);
        ASSERT_TRUE(Control(id)->IsVisible()) << "control " << id << " is hidden";
        Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Clicks the mode list's row of `mode` and waits for the job it queues.
    void ChooseMode(int mode) {
        auto* list = Control<Pelta::DListBox>(kModeList);
        ASSERT_NE(list, nullptr);
        const int row = list->FindItemData(mode);
        ASSERT_GE(row, 0) << "no mode " << mode;
        Shot("before-mode-" + std::to_string(mode));
        const Pelta::CRect r = list->GetItemRect(row);
        ASSERT_FALSE(r.IsRectEmpty()) << "row " << row << " is not on screen";
        Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        ASSERT_TRUE(session->WaitIdle(10s));
    }
    // A click at `fraction` of the slider's travel.
    void ClickSlider(unsigned id, double fraction) {
        const Pelta::CRect r = Rect(id);
        Click(r.left + static_cast<int>((r.Width() - 1) * fraction), (r.top + r.bottom) / 2);
        ASSERT_TRUE(session->WaitIdle(10s));
    }
    // A key's centre in window coordinates.
    Pelta::CPoint KeyCentre(const Pelta::KEY_INFO& key) {
        auto* preview = page->Preview();
        const Pelta::CRect c = preview->GetRect();
        const Pelta::CPoint offset = preview->GetImageOffset();
        return {c.left + offset.x + (key.rect.left + key.rect.right) / 2,
                c.top + offset.y + (key.rect.top + key.rect.bottom) / 2};
    }

    // With VANTREL_PAGE_SHOTS set to a folder, the window's picture as NAME.png there (to look at).
    void Shot(const std::string& name) {
        const char* folder = std::getenv("VANTREL_PAGE_SHOTS");
        if (!folder) return;
        Settle();
        auto* native = static_cast<Pelta::HeadlessWindow*>(host->Native());
        cairo_surface_write_to_png(native->Screen(), (std::string(folder) + "/" + name + ".png").c_str());
    }

    std::unique_ptr<ShownWindowHost> view;
    std::unique_ptr<LightPage> page;
};

class FamilyA : public LightPageTest {
    std::vector<SimulatedKeyboardChoice> Keyboards() const override { return {{100, -1}}; }
};
class FamilyB : public LightPageTest {
    std::vector<SimulatedKeyboardChoice> Keyboards() const override { return {{201, -1}}; }
};

TEST_F(FamilyA, ModeBrightnessAndColourByClicksReachTheKeyboard) {
    ChooseMode(1); // static: brightness, free colour, swatch
    const auto mode = Keyboard(0, [](SimKeyboard& k) { return k.A().lightMode; });
    ASSERT_GE(mode.size(), 2u);
    EXPECT_EQ(mode[1], 1) << "a mode change sends the mode number first";
    EXPECT_FALSE(Control(kSpeed)->IsVisible());
    EXPECT_TRUE(Control(kWheel)->IsVisible());

    ClickSlider(kBrightness, 1.0);
    ClickCentre(kQuickFirst + 2); // green
    ASSERT_TRUE(session->WaitIdle(10s));
    const auto parameters = Keyboard(0, [](SimKeyboard& k) { return k.A().lightParameters; });
    ASSERT_GE(parameters.size(), 6u);
    EXPECT_EQ(parameters[0], 0);
    EXPECT_EQ(parameters[2], 0) << "red";
    EXPECT_EQ(parameters[3], 255) << "green";
    EXPECT_EQ(parameters[4], 0) << "blue";
    EXPECT_EQ(parameters[5], 5) << "brightness at the slider's end (the model's maximum)";
    EXPECT_EQ(parameters[1] & 0x40, 0) << "choosing a colour ends the colourful effect";
    // The page shows what was sent.
    EXPECT_EQ(Control<Pelta::MSlider>(kRed + 1)->GetProgress(), 255);
    EXPECT_EQ(page->Model().Selected()->color_value, 0x00FF00);
}

TEST_F(FamilyA, PerKeyPaintingByDragReachesTheColourTable) {
    ChooseMode(6); // per-key colours
    EXPECT_TRUE(Control(kSlot)->IsVisible());
    ClickCentre(kQuickFirst + 3); // blue becomes the painting colour; nothing is sent
    auto* preview = page->Preview();
    ASSERT_NE(preview, nullptr);
    const auto keys = preview->GetKeyItems();
    ASSERT_GT(keys.size(), 20u);

    // Drag from the first key of the top row to the third: a rectangle over three keys.
    std::vector<const Pelta::KEY_INFO*> row;
    for (const Pelta::KEY_INFO* k : keys)
        if (k->rect.top == keys[0]->rect.top) row.push_back(k);
    std::sort(row.begin(), row.end(), [](auto* a, auto* b) { return a->rect.left < b->rect.left; });
    ASSERT_GE(row.size(), 3u);
    const Pelta::KEY_INFO* first = row[0];
    const Pelta::KEY_INFO* third = row[2];
    const Pelta::CPoint from = KeyCentre(*first), to = KeyCentre(*third);
    headless->MouseDown(hwnd, from.x, from.y - 6);
    Settle();
    headless->MouseMove(hwnd, (from.x + to.x) / 2, from.y);
    Settle();
    headless->MouseMove(hwnd, to.x, to.y + 6);
    Settle();
    headless->MouseUp(hwnd, to.x, to.y + 6);
    Settle();
    ASSERT_TRUE(session->WaitIdle(10s));

    const auto& positions = session->Info().Layout().lightPosition;
    const auto table = Keyboard(0, [](SimKeyboard& k) { return k.A().colourTable; });
    auto colourOf = [&](int code) {
        const int p = positions.at(code);
        return std::array<int, 4>{table[4 * p], table[4 * p + 1], table[4 * p + 2], table[4 * p + 3]};
    };
    const std::array<int, 4> blue{0, 0, 255, 0xFF};
    EXPECT_EQ(colourOf(static_cast<int>(first->keyValue)), blue);
    EXPECT_EQ(colourOf(static_cast<int>(third->keyValue)), blue);
    int painted = 0;
    for (const Pelta::KEY_INFO* k : keys)
        if (positions.count(static_cast<int>(k->keyValue)) && colourOf(static_cast<int>(k->keyValue)) == blue) ++painted;
    EXPECT_EQ(painted, 3);
    EXPECT_LT(painted, static_cast<int>(keys.size()) / 2) << "only the keys under the rectangle";
    EXPECT_EQ(preview->GetCheckItemCount(), 0) << "the rectangle's marks are cleared after painting";

    // A second click on a painted key turns it off, and the whole table is sent again.
    const Pelta::CPoint p = KeyCentre(*first);
    Click(p.x, p.y);
    ASSERT_TRUE(session->WaitIdle(10s));
    const auto again = Keyboard(0, [](SimKeyboard& k) { return k.A().colourTable; });
    const int at = positions.at(static_cast<int>(first->keyValue));
    EXPECT_EQ(again[4 * at + 2], 0);
}

// Each mode shows the controls of its capability bits and hides the others.
TEST_F(FamilyA, EveryModeShowsItsControls) {
    struct Case {
        int mode;
        std::vector<unsigned> shown, hidden;
    };
    const Case cases[] = {
        {1, {kBrightness, kWheel, kRedEdit, kSwatch, kColourful, kQuickFirst}, {kSpeed, kLeft, kPreset1First, kSlot}},
        // Breathing's colour is its preset; the report has one colour field, so no second choice.
        {2, {kBrightness, kSpeed, kPreset1First}, {kWheel, kLeft, kUp, kPreset2First, kSwatch, kColourful}},
        // Wave's swatch comes with the wheel that chooses its colour.
        {3, {kBrightness, kSpeed, kLeft, kRight, kSwatch, kWheel}, {kUp, kDown, kPreset1First}},
        {5, {kBrightness, kSpeed, kUp, kDown, kPreset2First}, {kLeft, kPreset1First, kSwatch}},
        {6, {kBrightness, kSlot, kSlotButton, kWheel, kSwatch}, {kSpeed, kColourful, kForeground}},
        {7, {kForeground, kGain, kBackgroundPattern, kBackLight}, {kBrightness, kEffect, kWheel, kSlot}},
        {8, {}, {kBrightness, kForeground, kWheel, kSwatch, kSlot}},
        // Family A's report has no area colours: the page does not offer them.
        {9, {kBrightness}, {kSpeed, kWheel, kPreset1First, kAreaLabelFirst, kAreaFirst, kAreaLast}},
    };
    for (const Case& c : cases) {
        ChooseMode(c.mode);
        Shot("mode-" + std::to_string(c.mode));
        for (unsigned id : c.shown) EXPECT_TRUE(Control(id)->IsVisible()) << "mode " << c.mode << " control " << id;
        for (unsigned id : c.hidden) EXPECT_FALSE(Control(id)->IsVisible()) << "mode " << c.mode << " control " << id;
    }
}

// The preview draws the chosen effect: its frames change with the mode, the colour and the speed.
TEST_F(FamilyA, PreviewFramesFollowModeColourAndSpeed) {
    auto* preview = page->Preview();
    ChooseMode(1); // static red at the default brightness 4 of 5
    EXPECT_EQ(preview->GetKeyboardCtrlMode(), Pelta::KB_MODE_LIGHT);
    EXPECT_EQ(preview->GetFrameCount(), 1) << "a still picture";
    EXPECT_TRUE(Control(kPreviewNote)->IsVisible());
    ClickCentre(kQuickFirst + 1);
    ASSERT_TRUE(session->WaitIdle(10s));
    EXPECT_EQ(preview->GetLightColour(0), 0x0000CCu) << "red at 4 of 5";
    ClickCentre(kQuickFirst + 2);
    ASSERT_TRUE(session->WaitIdle(10s));
    EXPECT_EQ(preview->GetLightColour(0), 0x00CC00u) << "green";
    ClickCentre(kQuickFirst); // black: dark keys
    ASSERT_TRUE(session->WaitIdle(10s));
    EXPECT_EQ(preview->GetLightColour(0), 0u);

    ChooseMode(3); // wave, colourful by default
    const int slow = preview->GetFrameCount();
    EXPECT_GT(slow, 10) << "a moving effect";
    std::set<uint32_t> rainbow;
    for (int i = 0; i < preview->GetKeyCount(); ++i) rainbow.insert(preview->GetLightColour(i));
    EXPECT_GT(rainbow.size(), 8u);
    EXPECT_TRUE(page->Animating());
    ClickSlider(kSpeed, 1.0);
    EXPECT_LT(preview->GetFrameCount(), slow) << "top speed: a shorter loop";
    EXPECT_EQ(preview->GetTicksPerFrame(), 4) << "played at 25 frames a second whatever the effect's speed";

    // Ripple: a click on a key starts the ring there.
    ChooseMode(4);
    const auto keys = preview->GetKeyItems();
    const Pelta::KEY_INFO* far = keys.back();
    const Pelta::CPoint at = KeyCentre(*far);
    Click(at.x, at.y);
    Settle();
    EXPECT_EQ(preview->GetFrameIndex(), 0);
    EXPECT_NE(preview->GetLightColour(far->index), 0u) << "lit where clicked";
    EXPECT_EQ(preview->GetLightColour(keys.front()->index), 0u) << "dark far away";
}

// What the page sends is what it shows: the keyboard's decoded light state after each choice.
TEST_F(FamilyA, TheKeyboardGetsWhatThePageShows) {
    auto parameters = [&] { return Keyboard(0, [](SimKeyboard& k) { return k.A().lightParameters; }); };
    auto mode = [&] { return Keyboard(0, [](SimKeyboard& k) { return k.A().lightMode.at(1); }); };
    // A preset reaches the colour field; the colourful flag is off.
    ChooseMode(4); // ripple
    ClickCentre(kPreset1First + 3); // blue
    ASSERT_TRUE(session->WaitIdle(10s));
    auto p = parameters();
    EXPECT_EQ(std::vector<int>(p.begin() + 1, p.begin() + 5), (std::vector<int>{3, 0, 0, 255}));
    ChooseMode(2); // breathing: sent with its own stored values at once
    p = parameters();
    EXPECT_EQ(mode(), 2);
    EXPECT_EQ(p[1] & 0x40, 0x40) << "breathing's stored preset 0 is colourful";
    EXPECT_EQ(p[5], 4) << "its stored brightness";
    ClickCentre(kPreset1First + 2); // green
    ASSERT_TRUE(session->WaitIdle(10s));
    p = parameters();
    EXPECT_EQ(std::vector<int>(p.begin() + 1, p.begin() + 5), (std::vector<int>{3, 0, 255, 0}));

    // Rain falls up when asked to, is stored so, and shows so again.
    ChooseMode(5);
    ClickCentre(kUp);
    ASSERT_TRUE(session->WaitIdle(10s));
    EXPECT_EQ(parameters()[1] >> 4 & 3, kDirectionUp);
    ChooseMode(1);
    ChooseMode(5);
    EXPECT_TRUE(Control<Pelta::CRadioButton>(kUp)->GetCheck());
    EXPECT_EQ(parameters()[1] >> 4 & 3, kDirectionUp);

    // The swatch of a colourful wave turns it into its one colour; the wheel follows a quick colour.
    ChooseMode(3);
    ASSERT_TRUE(Control<Pelta::CCheckButton>(kColourful)->GetCheck());
    ClickCentre(kSwatch);
    ASSERT_TRUE(session->WaitIdle(10s));
    EXPECT_EQ(parameters()[1] & 0x40, 0);
    EXPECT_FALSE(Control<Pelta::CCheckButton>(kColourful)->GetCheck());
    const Pelta::CRect thumb = Control<Pelta::CirclePalette>(kWheel)->GetThumbRect();
    ClickCentre(kQuickFirst + 3); // blue
    ASSERT_TRUE(session->WaitIdle(10s));
    EXPECT_NE(Control<Pelta::CirclePalette>(kWheel)->GetThumbRect(), thumb);
    p = parameters();
    EXPECT_EQ(std::vector<int>(p.begin() + 2, p.begin() + 5), (std::vector<int>{0, 0, 255}));

    // The live modes are sent as modes too.
    ChooseMode(8);
    EXPECT_EQ(mode(), 8);
}

TEST_F(FamilyA, EachPerKeySlotKeepsItsColoursAndApplySendsIt) {
    ChooseMode(6);
    auto* preview = page->Preview();
    const auto keys = preview->GetKeyItems();
    const auto& positions = session->Info().Layout().lightPosition;
    auto paint = [&](const Pelta::KEY_INFO* key, unsigned quick) {
        ClickCentre(quick);
        const Pelta::CPoint at = KeyCentre(*key);
        Click(at.x, at.y);
        ASSERT_TRUE(session->WaitIdle(10s));
    };
    paint(keys[0], kQuickFirst + 1); // slot 1: the first key red
    auto* slot = Control<Pelta::MComboBox>(kSlot);
    slot->SetCurSel(1);
    long result = 0;
    page->OnMessage(kSlot, Pelta::NOTIFY_CLICK, 0, 0, &result);
    EXPECT_EQ(preview->GetKeyColor(keys[0]->keyValue), 0u) << "slot 2 is its own, empty";
    paint(keys[1], kQuickFirst + 2); // slot 2: the second key green
    EXPECT_EQ(preview->GetKeyColor(keys[0]->keyValue), 0u) << "slot 1's colours do not come back";
    ClickCentre(kSlotButton);
    ASSERT_TRUE(session->WaitIdle(10s));
    const auto state = Keyboard(0, [](SimKeyboard& k) { return std::pair{k.A().customSelect, k.A().colourTable}; });
    ASSERT_EQ(state.first.size(), 5u);
    EXPECT_EQ(state.first[4], 1) << "Apply selects slot 2";
    const int p1 = positions.at(static_cast<int>(keys[1]->keyValue)), p0 = positions.at(static_cast<int>(keys[0]->keyValue));
    EXPECT_EQ(state.second[4 * p1 + 1], 255) << "with slot 2's colours";
    EXPECT_EQ(state.second[4 * p0], 0);
    // Slot 1 still holds its own.
    slot->SetCurSel(0);
    page->OnMessage(kSlot, Pelta::NOTIFY_CLICK, 0, 0, &result);
    EXPECT_EQ(preview->GetKeyColor(keys[0]->keyValue), 0x0000FFu);
    EXPECT_EQ(preview->GetKeyColor(keys[1]->keyValue), 0u);

    // Another profile: the slot starts again from the first, and the keyboard gets that profile's light.
    slot->SetCurSel(2);
    page->OnMessage(kSlot, Pelta::NOTIFY_CLICK, 0, 0, &result);
    const int other = session->GetStore().InsertProfile(u"Other", u"");
    ASSERT_TRUE(session->GetStore().ActivateProfile(other));
    page->Reload(ReloadReason::kProfile);
    ASSERT_TRUE(session->WaitIdle(10s));
    EXPECT_EQ(slot->GetCurSel(), 0);
    EXPECT_EQ(session->Light().perKeySlot.load(), 0);
    EXPECT_EQ(Keyboard(0, [](SimKeyboard& k) { return k.A().lightMode.at(1); }), 3) << "the new profile's wave";
}

// Live frames while the page shows the music mode, none once it is left, again on return.
TEST_F(FamilyA, MusicStreamsOnlyWhileThePageIsShown) {
    ChooseMode(7);
    EXPECT_TRUE(Control(kForeground)->IsVisible());
    EXPECT_FALSE(Control(kEffect)->IsVisible());
    EXPECT_EQ(page->Preview()->GetKeyboardCtrlMode(), 104);
    // Without sound only the background shows: make it white so that frames are lit.
    auto* background = Control<Pelta::MComboBox>(kBackgroundPattern);
    ASSERT_TRUE(background->SelectData(1));
    long result = 0;
    page->OnMessage(kBackgroundPattern, Pelta::NOTIFY_CLICK, 0, 0, &result);
    auto frames = [&] { return Keyboard(0, [](SimKeyboard& k) { return k.A().liveFrames; }); };
    const auto waitFor = [&](auto&& done) {
        const auto end = std::chrono::steady_clock::now() + 60s; // only decides that it never happens
        while (!done() && std::chrono::steady_clock::now() < end) Settle();
        return done();
    };
    ASSERT_TRUE(waitFor([&] { return frames() >= 10; })) << "frames: " << frames();
    EXPECT_TRUE(Keyboard(0, [](SimKeyboard& k) { return k.A().streaming; }));
    // The preview shows the streamed colours.
    ASSERT_TRUE(waitFor([&] { return page->Preview()->GetKeyColor(page->Preview()->GetKeyItems()[0]->keyValue) != 0x00E1FF; }));

    page->OnShown(false);
    // A pass already running may still finish its frame; then the count stays. A stream that
    // goes on never holds still for the wait.
    int stopped = frames();
    EXPECT_TRUE(waitFor([&] {
        const int before = frames();
        std::this_thread::sleep_for(300ms);
        stopped = frames();
        return stopped == before;
    })) << "frames while the page is hidden";

    page->OnShown(true);
    ASSERT_TRUE(waitFor([&] { return frames() >= stopped + 5; }));
}

TEST_F(FamilyB, ModeParametersByClicksReachTheKeyboard) {
    ChooseMode(6); // ripple: brightness, speed, first preset group
    auto feature = [&] { return Keyboard(0, [](SimKeyboard& k) { return k.B().lightFeature; }); };
    ASSERT_EQ(feature().size(), 6u);
    EXPECT_EQ(feature()[0], 5) << "mode - 1";
    ClickSlider(kBrightness, 0.0);
    ClickCentre(kPreset1First + 3);
    ASSERT_TRUE(session->WaitIdle(10s));
    const auto f = feature();
    EXPECT_EQ(f[1], 3) << "preset index";
    EXPECT_EQ(f[4], 0) << "brightness 1 is sent as 0";
    EXPECT_FALSE(Control(kLeft)->IsVisible());
    EXPECT_FALSE(Control(kWheel)->IsVisible());

    ChooseMode(3); // wave: a direction; right is 2 on family B
    EXPECT_EQ(feature()[0], 2);
    EXPECT_TRUE(Control<Pelta::CRadioButton>(kRight)->GetCheck()) << "the default row's direction";
    ClickCentre(kLeft);
    ASSERT_TRUE(session->WaitIdle(10s));
    EXPECT_EQ(feature()[2], 1);
    ClickCentre(kRight);
    ASSERT_TRUE(session->WaitIdle(10s));
    EXPECT_EQ(feature()[2], 2);

    // Areas: a colour of area 5 changes only the high nibble of the colour index, and is sent.
    ChooseMode(9);
    const int before = page->Model().Selected()->colorindex;
    ClickCentre(kAreaFirst + 8 * 4 + 3);
    ASSERT_TRUE(session->WaitIdle(10s));
    EXPECT_EQ(page->Model().Selected()->colorindex, (before & 0x0F) | 3 << 4);
    EXPECT_EQ(feature()[1], (before & 0x0F) | 3 << 4);

}

TEST_F(FamilyB, MusicLevelsOnlyWhileThePageIsShown) {
    ChooseMode(7); // music
    EXPECT_TRUE(Control(kEffect)->IsVisible());
    EXPECT_FALSE(Control(kForeground)->IsVisible());
    ClickCentre(kLevelColourFirst + 2);
    auto levels = [&] { return Keyboard(0, [](SimKeyboard& k) { return k.B().levelFrames.size(); }); };
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (levels() < 5 && std::chrono::steady_clock::now() < end) Settle();
    ASSERT_GE(levels(), 5u);
    const auto last = Keyboard(0, [](SimKeyboard& k) { return k.B().levelFrames.back(); });
    EXPECT_EQ(last[1], 2) << "the colour chosen on the page";

    page->OnShown(false);
    // Held still for 300 ms once a report already on its way has landed; never, if they go on.
    const auto stillEnd = std::chrono::steady_clock::now() + 60s;
    bool still = false;
    while (!still && std::chrono::steady_clock::now() < stillEnd) {
        const size_t before = levels();
        std::this_thread::sleep_for(300ms);
        still = levels() == before;
    }
    EXPECT_TRUE(still) << "level reports while the page is hidden";
}

} // namespace
} // namespace vantrel::ui::testing
