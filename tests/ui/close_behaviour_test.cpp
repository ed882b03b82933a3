/*
 * Checks what the close button, the tray menu and a session start do under each stored exit
 * choice. It uses a fake main window that records its calls and a tray whose availability is
 * fixed. The fake's ShowCloseTip plays the dialog by writing a choice into the same settings store
 * that the behaviour reads, so the call after "dialog" shows whether the new choice was taken up.
 * CloseTipTest then drives the real dialog on a headless window, clicking at fixed points and
 * reading back the stored setting.
 */
#include "app/core/user_settings.h"
#include "app/ui/close_behaviour.h"
#include "app/ui/close_tip_dlg.h"
#include "pelta/controls/check_button.h"
#include "tests/ui/page_fixture.h"

#include <gtest/gtest.h>

namespace vantrel::ui {
namespace {

// The main window as the close behaviour sees it; the dialog stores what the test says.
class FakeWindow : public ClosableWindow {
public:
    explicit FakeWindow(SettingsStore& settings) : settings_(settings) {}
    void HideWindow() override { calls.push_back("hide"); }
    void MinimiseWindow() override { calls.push_back("minimise"); }
    void RaiseWindow() override { calls.push_back("raise"); }
    void Quit() override { calls.push_back("quit"); }
    void CloseSecondaryWindows() override { calls.push_back("close boxes"); }
    // Writes only when a choice is set, like a dialog closed with Apply; the expected calls show
    // the behaviour acting on what was written here.
    void ShowCloseTip() override {
        calls.push_back("dialog");
        if (!dialogStores.empty()) settings_.WriteSetting(kExitModeSetting, dialogStores);
    }
    void SetCloseTooltip(const std::u16string& text) override { tooltip = text; }

    std::u16string dialogStores; // empty: closed without Apply
    std::vector<std::string> calls;
    std::u16string tooltip;

private:
    SettingsStore& settings_;
};

// Availability is fixed at construction; the connection state and the texts are ignored.
class FixedTray : public Tray {
public:
    explicit FixedTray(bool available) : available_(available) {}
    bool Available() const override { return available_; }
    void SetConnected(bool) override {}
    void SetTexts(const std::u16string&, const std::u16string&, const std::u16string&) override {}

private:
    bool available_;
};

TEST(CloseBehaviour, TheCloseButtonFollowsTheStoredChoice) {
    // Each row holds the stored setting, the dialog's answer, the tray flag and the expected
    // calls. Choice 1 hides with a tray and minimises without one, 2 and 5 quit, "x" and no value
    // bring up the dialog, and an empty answer still quits.
    const struct {
        const char16_t* stored;    // nullptr: nothing stored
        const char16_t* dialog;    // what the dialog stores when it is shown
        bool tray;
        std::vector<std::string> calls;
    } cases[] = {
        {u"1", u"", true, {"hide"}},
        {u"1", u"", false, {"minimise"}}, // no tray: a hidden window could never come back
        {u"2", u"", true, {"quit"}},
        {u"5", u"", true, {"quit"}},
        {u"x", u"1", true, {"dialog", "hide"}},
        {nullptr, u"1", true, {"dialog", "hide"}},
        {nullptr, u"2", false, {"dialog", "quit"}},
        {nullptr, u"1", false, {"dialog", "minimise"}},
        {nullptr, u"", true, {"dialog", "quit"}}, // closed without a choice: the close goes on
    };
    // A fresh directory for each row, so no row's stored choice reaches the next.
    for (const auto& c : cases) {
        vantrel::testing::TempDir dir;
        SettingsStore settings(dir / "settings.ini");
        settings.ReadSetting(kExitModeSetting); // the store exists
        if (c.stored) settings.WriteSetting(kExitModeSetting, c.stored);
        // Loads the real language files from the program directory, so text lookups give the
        // program's own strings.
        LanguageTexts texts(std::filesystem::path(VANTREL_PROGRAM_DIR) / "language");
        FakeWindow window(settings);
        window.dialogStores = c.dialog;
        FixedTray tray(c.tray);
        CloseBehaviour behaviour(settings, texts, window, &tray);
        behaviour.OnCloseButton();
        EXPECT_EQ(window.calls, c.calls) << (c.stored ? WideToUtf8(c.stored) : "none") << " tray " << c.tray;
    }
}

TEST(CloseBehaviour, TrayCommandsAndTheTooltip) {
    vantrel::testing::TempDir dir;
    SettingsStore settings(dir / "settings.ini");
    settings.ReadSetting(kExitModeSetting);
    LanguageTexts texts(std::filesystem::path(VANTREL_PROGRAM_DIR) / "language");
    FakeWindow window(settings);
    FixedTray tray(true);
    CloseBehaviour behaviour(settings, texts, window, &tray);

    behaviour.UpdateTooltip();
    // With nothing stored, the tooltip is text 171; after the tray command stores 2, it becomes
    // 172.
    EXPECT_EQ(window.tooltip, texts.GetLanguageText(171));
    window.dialogStores = u"2";
    // The tray command closes the secondary windows before showing the dialog, as the expected
    // calls show.
    EXPECT_TRUE(behaviour.OnTrayCommand(kTrayCloseBehaviourCommand));
    EXPECT_EQ(window.calls, (std::vector<std::string>{"close boxes", "dialog"}));
    EXPECT_EQ(window.tooltip, texts.GetLanguageText(172)) << "the tooltip follows the new choice";
    EXPECT_FALSE(texts.GetLanguageText(172).empty());

    window.calls.clear();
    // An unknown command is not handled and records no call.
    EXPECT_FALSE(behaviour.OnTrayCommand(300));
    behaviour.OnTrayActivate();
    EXPECT_TRUE(behaviour.OnTrayCommand(kTrayExitCommand));
    EXPECT_EQ(window.calls, (std::vector<std::string>{"raise", "quit"}));

    // Started with the session: into the tray, or minimised without one.
    window.calls.clear();
    behaviour.StartMinimised();
    FixedTray none(false);
    // These temporaries share the one window, so their calls add to the same list.
    CloseBehaviour(settings, texts, window, &none).StartMinimised();
    CloseBehaviour(settings, texts, window, nullptr).StartMinimised();
    EXPECT_EQ(window.calls, (std::vector<std::string>{"hide", "minimise", "minimise"}));
}

// The dialog itself, on a headless window.
class CloseTipTest : public testing::PageTest {
protected:
    // The window height depends on whether a tray is present, matching the two layouts.
    void Open(bool tray) {
        dialog = std::make_unique<CloseWindowTipDlg>(*settings, *texts, tray);
        dialogWindow = dialog->Create(0, u"CloseWindowTipDlg", 0x96020000, 0,
                                      Pelta::CRect{0, 0, kCloseTipWidth, tray ? kCloseTipHeight : kCloseTipNoTrayHeight});
        ASSERT_NE(dialogWindow, 0u);
        dialog->ShowWindow(Pelta::SW_SHOW);
        Settle();
    }
    void ClickDialog(int x, int y) {
        headless->Click(dialogWindow, x, y);
        Settle();
    }
    // 1 means hide is checked, 2 quit, 3 both, and 0 neither.
    int Checked() {
        auto* hide = static_cast<Pelta::CRadioButton*>(dialog->GetControl(kCloseTipHide));
        auto* quit = static_cast<Pelta::CRadioButton*>(dialog->GetControl(kCloseTipQuit));
        return (hide->GetCheck() ? 1 : 0) + (quit->GetCheck() ? 2 : 0);
    }
    // The window is destroyed while the dialog object still exists, and then the fixture's own
    // teardown runs.
    void TearDown() override {
        if (dialog) dialog->DestroyWindow();
        dialog.reset();
        PageTest::TearDown();
    }
    std::unique_ptr<CloseWindowTipDlg> dialog;
    Pelta::HWND dialogWindow = 0;
};

TEST_F(CloseTipTest, ApplyStoresTheCheckedChoice) {
    Open(true);
    EXPECT_EQ(Checked(), 1) << "hiding is offered first";
    EXPECT_EQ(dialog->GetControl(kCloseTipNoTray), nullptr);
    ClickDialog(45, 110); // "exit"
    EXPECT_EQ(Checked(), 2);
    EXPECT_EQ(settings->ReadSetting(kExitModeSetting), 0) << "nothing is stored before Apply";
    // This click writes the choice, so it lands on Apply.
    ClickDialog(290, 165);
    EXPECT_EQ(settings->ReadSetting(kExitModeSetting), 2);
}

TEST_F(CloseTipTest, TheStoredChoiceIsPreselectedAndWithoutATrayTheDialogSaysWhy) {
    settings->ReadLanguageId(); // the store exists, as after a start
    settings->WriteSetting(kExitModeSetting, u"2");
    Open(false);
    EXPECT_EQ(Checked(), 2);
    auto* note = dynamic_cast<Pelta::MControlFont*>(dialog->GetControl(kCloseTipNoTray));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->GetTitle(), texts->GetLanguageText(173));
    EXPECT_FALSE(note->GetTitle().empty());
    ClickDialog(45, 75); // "hide"
    // In the shorter dialog, Apply sits 35 pixels above the bottom.
    ClickDialog(290, kCloseTipNoTrayHeight - 35);
    EXPECT_EQ(settings->ReadSetting(kExitModeSetting), 1);
}

} // namespace
} // namespace vantrel::ui
