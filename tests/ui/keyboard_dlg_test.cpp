// The main window's own rules: which page a tab or a chosen device opens, what the close and
// minimise buttons take, and the device list as the connection shows it.
#include "app/ui/light_page.h"
#include "pelta/controls/static_text.h"
#include "pelta/controls/tab.h"
#include "pelta/keyboard/device_ctrl.h"
#include "pelta/keyboard/keyboard_ctrl.h"
#include "tests/ui/window_fixture.h"

namespace vantrel::ui::testing {
namespace {

constexpr int kHomeTabY = 100;   // the first item of the strip (60 to 140)
constexpr int kFirstRowY = 337;  // the device list's first row (318 to 356), its second 50 lower
constexpr int kListX = 646;

class KeyboardDlgTest : public WindowTest {};

TEST_F(KeyboardDlgTest, HomeTabHidesTheStripAndChoosingTheLoadedDeviceOpensItsPageAndQueuesNothing) {
    // Both keyboards on their cables; the T201 (family B) is the loaded model and got its key
    // page from the connection logic.
    ASSERT_EQ(session->Info().Model().deviceType, 201);
    EXPECT_EQ(window->CurrentTab(), kKeysTab);
    EXPECT_TRUE(Shown(kTabStripId));
    EXPECT_TRUE(Shown(kConnectionIconId));
    EXPECT_FALSE(Shown(kBatteryId)) << "a gauge for a keyboard on its cable";
    EXPECT_EQ(Control<Pelta::MText>(kHomeHeadingId)->GetTitle(), texts->GetLanguageText(60));
    ASSERT_EQ(Control<Pelta::CDeviceCtrl>(kDeviceListId)->GetItems().size(), 2u);

    Click(40, kHomeTabY);
    EXPECT_EQ(window->CurrentTab(), kHomeTab);
    EXPECT_EQ(session->State().currentPage, kHomeTab);
    EXPECT_FALSE(Shown(kTabStripId));
    EXPECT_FALSE(Shown(kTabBackgroundId));
    EXPECT_TRUE(Shown(kContainerOfTab[kHomeTab]));
    EXPECT_EQ(Control<Pelta::MText>(kPageTitleId)->GetTitle(), u"");

    const uint64_t before = TasksQueued();
    Click(kListX, kFirstRowY + 50); // the T201, the model loaded now
    EXPECT_EQ(window->CurrentTab(), kKeysTab);
    EXPECT_TRUE(Shown(kTabStripId));
    EXPECT_TRUE(Shown(kContainerOfTab[kKeysTab]));
    EXPECT_FALSE(Shown(kContainerOfTab[kHomeTab]));
    EXPECT_EQ(Control<Pelta::MText>(kPageTitleId)->GetTitle(), texts->GetLanguageText(51));
    EXPECT_EQ(TasksQueued(), before) << "choosing the loaded model queued work";
}

TEST_F(KeyboardDlgTest, ChoosingAnotherModelLoadsItAndQueuesTheModelChange) {
    Click(40, kHomeTabY);
    const uint64_t before = TasksQueued();
    Click(kListX, kFirstRowY); // the K100
    EXPECT_EQ(session->Info().Model().deviceType, 100);
    EXPECT_GT(TasksQueued(), before);
    EXPECT_EQ(window->CurrentTab(), kKeysTab);
    // The connection follows the model now loaded: the K100's description and its page flags.
    EXPECT_EQ(session->State().deviceType, 100);
}

TEST_F(KeyboardDlgTest, ALanguageChangeRedrawsTheFrameTexts) {
    auto* tabs = Control<Pelta::MTabCtrl>(kTabStripId);
    ASSERT_NE(tabs, nullptr);
    const std::u16string english = tabs->GetItemInfo(kKeysTab)->text;
    texts->SetLanguageId(1034);
    window->Broadcast(ReloadReason::kLanguage, nullptr);
    Settle();
    const std::u16string spanish = texts->GetLanguageText(51);
    ASSERT_NE(spanish, english) << "the Spanish file has its own text 51";
    EXPECT_EQ(tabs->GetItemInfo(kKeysTab)->text, spanish);
    EXPECT_EQ(Control<Pelta::MText>(kPageTitleId)->GetTitle(), spanish);
    texts->SetLanguageId(kEnglishLanguageId);
}

TEST_F(KeyboardDlgTest, OrdinaryButtonsTakeOnlyClicks) {
    // A press notice of the close button is not a click: the window stays.
    window->OnMessage(kCloseId, Pelta::NOTIFY_PRESS, 0, 0);
    window->OnMessage(kMinimiseId, Pelta::NOTIFY_PRESS, 0, 0);
    Settle();
    EXPECT_NE(window->GetSafeHwnd(), 0u);
    EXPECT_FALSE(window->IsIconic());
    Click(1280 - 35, 35); // the close button itself
    EXPECT_EQ(window->GetSafeHwnd(), 0u);
}

TEST_F(KeyboardDlgTest, AnimationTickRunsOnlyWhileTheShownPageMoves) {
    EXPECT_FALSE(window->Animating()); // the key page: nothing moves
    Control<Pelta::MTabCtrl>(kTabStripId)->SetSelectItem(kLightTab);
    // An effect's frames play by the tick while the page shows them; a still one needs none.
    auto* preview = Control<Pelta::KeyboardCtrl>(light_ids::kPreview);
    ASSERT_NE(preview, nullptr);
    ASSERT_GT(preview->GetKeyCount(), 0);
    EXPECT_GE(preview->GetFrameCount(), 1) << "the chosen effect is drawn";
    EXPECT_EQ(window->Animating(), preview->GetFrameCount() > 1);
    const std::vector<uint32_t> still(static_cast<size_t>(preview->GetKeyCount()), 0x0000FF);
    preview->SetLightModeColours(still.data(), static_cast<int>(still.size()));
    window->AnimationChanged();
    EXPECT_FALSE(window->Animating()) << "a still preview needs no tick";
    const std::vector<uint32_t> moving(static_cast<size_t>(preview->GetKeyCount()) * 4, 0x00FF00);
    preview->SetLightModeColours(moving.data(), static_cast<int>(moving.size()));
    window->AnimationChanged();
    EXPECT_TRUE(window->Animating());
    Control<Pelta::MTabCtrl>(kTabStripId)->SetSelectItem(kMacrosTab);
    EXPECT_FALSE(window->Animating());
    Control<Pelta::MTabCtrl>(kTabStripId)->SetSelectItem(kSettingsTab);
    EXPECT_FALSE(window->Animating()) << "the download's bar moves by its own updates";
    EXPECT_EQ(session->State().currentPage, kSettingsTab);
}

class WirelessFamilyBTest : public WindowTest {
protected:
    std::vector<SimulatedKeyboardChoice> Keyboards() const override { return {{201, 1}}; }
};

TEST_F(WirelessFamilyBTest, ChoosingAFamilyBKeyboardOnItsReceiverOpensTheLightPage) {
    Click(40, kHomeTabY);
    ASSERT_EQ(window->CurrentTab(), kHomeTab);
    Click(kListX, kFirstRowY); // the connected T201 comes first
    EXPECT_EQ(window->CurrentTab(), kLightTab);
    EXPECT_TRUE(Shown(kContainerOfTab[kLightTab]));
    EXPECT_TRUE(Shown(kBatteryId)); // on its receiver the keyboard reports its charge
}

class NoKeyboardTest : public WindowTest {
protected:
    // A model that is not configured: nothing is plugged.
    std::vector<SimulatedKeyboardChoice> Keyboards() const override { return {{999, 0}}; }
};

TEST_F(NoKeyboardTest, WithoutAKeyboardTheHomePageShowsTheStatusAndNoConnection) {
    EXPECT_EQ(window->CurrentTab(), kHomeTab);
    EXPECT_FALSE(Shown(kTabStripId));
    EXPECT_FALSE(Shown(kConnectionIconId));
    EXPECT_EQ(Control<Pelta::MText>(kHomeHeadingId)->GetTitle(), texts->GetLanguageText(61));
}

} // namespace
} // namespace vantrel::ui::testing
