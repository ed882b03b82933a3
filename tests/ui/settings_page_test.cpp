/*
 * Tests the settings page on the fixture's headless 1280 × 720 window with one simulated keyboard.
 * Each test builds the page through Build, acts by clicks at fixed points of the laid-out page or
 * by sending a control's notification directly, then settles the message queue. It checks the
 * controls, the settings file, the autostart entry, the store, the simulated keyboard's decoded
 * state and what TestHost recorded: boxes, errors, waits and broadcasts. A message box with no
 * queued answer gets the host's default, which is "no" for two buttons.
 */
#include "app/core/files.h"
#include "app/core/user_settings.h"
#include "app/store/sqlite_db.h"
#include "app/ui/settings_page.h"
#include "pelta/controls/check_button.h"
#include "pelta/controls/combo_box.h"
#include "pelta/controls/progress.h"
#include "pelta/core/messages.h"
#include "pelta/core/render.h"
#include "pelta/keyboard/status_buttons.h"
#include "tests/ui/page_fixture.h"

#include <gtest/gtest.h>

namespace vantrel::ui {
namespace {

// Builds the page as the main window does, lending or withholding the key page's restore, and
// reads controls back by id.
class SettingsPageTest : public testing::PageTest {
protected:
    // One keyboard, so that the one the reset reaches is known.
    std::vector<SimulatedKeyboardChoice> Keyboards() const override { return {{100, 0}}; }
    void SetUp() override {
        PageTest::SetUp();
        settings->ReadLanguageId(); // the store exists, as after a start
        // Writes to the autostart folder succeed from the start; one test later turns the folder
        // into a file so that a write fails.
        std::filesystem::create_directories(folders.autostart);
    }
    // Builds, shows and lays out a fresh page; the tests below call it after arranging any state
    // the page must read when it starts.
    void Build() {
        std::function<int()> restore;
        // The lent restore counts its calls in restoreKeys and returns 1; when it is not lent, an
        // empty function is passed and the page hides its button.
        if (lendRestoreKeys) restore = [this] { return ++restoreKeys, 1; };
        // With the name "Vantrel" and "/usr/bin", the tests expect the entry Vantrel.desktop with
        // the line "Exec=/usr/bin/vantrel --minimized".
        page = std::make_unique<SettingsPage>(*host, *texts, Autostart(folders.autostart, u"Vantrel", "/usr/bin"), restore);
        Show(*page);
        // As the main window does once its pages are built: it is made at its final size.
        page->Layout(Pelta::CRect{0, 0, 1280, 720});
        // Lets the paints caused by the final layout finish before any click or check.
        Settle();
    }
    template <typename T>
    T* Get(unsigned id) {
        // A missing id or a control of another type gives null, so callers that may meet one check
        // it first.
        return dynamic_cast<T*>(host->GetControl(id));
    }
    std::u16string Title(unsigned id) { return Get<Pelta::MControlFont>(id)->GetTitle(); }
    // Any nonzero check state counts as checked.
    bool Checked(unsigned id) { return Get<Pelta::CCheckButton>(id)->GetCheck() != 0; }
    std::filesystem::path Entry() const { return folders.autostart / "Vantrel.desktop"; }

    std::unique_ptr<SettingsPage> page;
    // Cleared by a test before Build to leave the restore unlent.
    bool lendRestoreKeys = true;
    int restoreKeys = 0; // the key page's restore, lent to button 239
};

TEST_F(SettingsPageTest, OffersEveryLanguageByItsOwnNameAndSwitchesEveryTextAtOnce) {
    Build();
    auto* list = Get<Pelta::MComboBox>(kLanguageList);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->GetItemText(0), u"English");
    EXPECT_EQ(list->GetItemText(1), u"Español");
    EXPECT_EQ(list->GetCurData(), kEnglishLanguageId) << "the current language is selected";
    EXPECT_EQ(Title(kLanguageLabel), u"Language");

    list->SetCurSel(1);
    // SetCurSel alone sends nothing, so the choice is delivered to the page by hand.
    host->OnMessage(kLanguageList, Pelta::NOTIFY_CLICK, 1, 0); // what the list sends on a choice
    Settle();
    // The Español item carries 1034 as its data, so choosing it sets that id.
    EXPECT_EQ(texts->LanguageId(), 1034);
    // A second store made from the file checks what was written, not what the first store holds in
    // memory.
    EXPECT_EQ(SettingsStore(folders.config / "settings.ini").ReadLanguageId(), 1034) << "stored for the next start";
    EXPECT_EQ(Title(kLanguageLabel), u"Idioma");
    // Compared with the loaded text, so the check holds whatever text 153 reads in Spanish.
    EXPECT_EQ(Title(kRestoreDefaultsButton), texts->GetLanguageText(153));
    EXPECT_EQ(host->broadcasts, std::vector<ReloadReason>{ReloadReason::kLanguage}) << "the other pages redraw too";
}

TEST_F(SettingsPageTest, StartWithTheSystemWritesAndRemovesTheAutostartEntry) {
    Build();
    EXPECT_FALSE(Checked(kAutostartBox));
    // At the final layout, (95, 219) lies on the autostart box; a second click clears it.
    Click(95, 219);
    EXPECT_TRUE(Checked(kAutostartBox));
    std::string entry;
    ASSERT_TRUE(ReadFileBytes(Entry(), &entry));
    EXPECT_NE(entry.find("Exec=/usr/bin/vantrel --minimized"), std::string::npos) << entry;
    Click(95, 219);
    EXPECT_FALSE(Checked(kAutostartBox));
    EXPECT_FALSE(std::filesystem::exists(Entry()));
}

TEST_F(SettingsPageTest, AnEntryPresentAtStartShowsCheckedAndAFailedWriteIsReported) {
    ASSERT_TRUE(WriteFileAtomically(Entry(), "[Desktop Entry]\nType=Application\nExec=vantrel\n"));
    Build();
    EXPECT_TRUE(Checked(kAutostartBox));
    Click(95, 219);
    EXPECT_FALSE(std::filesystem::exists(Entry()));

    // The folder cannot be made: the box stays clear and the user is told which file failed.
    std::filesystem::remove_all(folders.autostart);
    // A plain file where the folder should be, so the folder cannot be made.
    ASSERT_TRUE(WriteFileAtomically(folders.autostart, "not a folder"));
    Click(95, 219);
    EXPECT_FALSE(Checked(kAutostartBox));
    ASSERT_EQ(host->errors.size(), 1u);
    EXPECT_NE(host->errors[0].message().find(folders.autostart.string()), std::string::npos) << host->errors[0].message();
}

TEST_F(SettingsPageTest, KeepLiveLightingIsStoredAndReachesTheWorker) {
    Build();
    EXPECT_FALSE(Checked(kKeepLiveBox)) << "off by default";
    EXPECT_FALSE(session->State().keepLiveLighting);
    // (95, 269) lies on the live lighting box.
    Click(95, 269);
    EXPECT_TRUE(Checked(kKeepLiveBox));
    EXPECT_TRUE(session->State().keepLiveLighting);
    // A second store made from the file, checked after each click; the test expects it to see both
    // writes.
    SettingsStore restarted(folders.config / "settings.ini");
    EXPECT_TRUE(ReadKeepLiveLighting(restarted)) << "kept for the next start";
    Click(95, 269);
    EXPECT_FALSE(session->State().keepLiveLighting);
    EXPECT_FALSE(ReadKeepLiveLighting(restarted));
}

TEST_F(SettingsPageTest, RestoreDefaultKeysIsTheKeyPagesOwn) {
    Build();
    EXPECT_TRUE(Get<Pelta::MControl>(kRestoreKeysButton)->IsVisible());
    // (200, 324) lies on the restore keys button, which only counts the call here.
    Click(200, 324);
    EXPECT_EQ(restoreKeys, 1);
}

TEST_F(SettingsPageTest, WithoutTheKeyPageThereIsNoRestoreKeysButton) {
    lendRestoreKeys = false;
    Build();
    EXPECT_FALSE(Get<Pelta::MControl>(kRestoreKeysButton)->IsVisible());
}

TEST_F(SettingsPageTest, DecliningRestoreDefaultsChangesNothing) {
    settings->WriteSetting(kExitModeSetting, u"1");
    ASSERT_TRUE(WriteFileAtomically(Entry(), "[Desktop Entry]\nType=Application\nExec=vantrel\n"));
    ASSERT_GT(session->GetStore().InsertMacro(u"Keep me"), 0);
    Build();
    // No answer is queued, so the two-button box returns the negative answer.
    Click(200, 379); // answered "no"
    ASSERT_EQ(host->boxes.size(), 1u);
    EXPECT_EQ(host->boxes[0].caption, texts->GetLanguageText(168));
    EXPECT_EQ(host->boxes[0].buttons, kTwoButtons);
    EXPECT_EQ(settings->ReadSetting(kExitModeSetting), 1);
    EXPECT_TRUE(std::filesystem::exists(Entry()));
    std::vector<MacroRecord> macros;
    EXPECT_EQ(session->GetStore().ListMacros(&macros), 1);
    // Declining must queue no task for the worker.
    EXPECT_TRUE(host->waits.empty());
}

TEST_F(SettingsPageTest, RestoreDefaultsResetsWhatItCoversAndNothingElse) {
    settings->WriteSetting(kExitModeSetting, u"1");
    settings->WriteSetting(kKeepLiveLightingSetting, u"1");
    settings->WriteLanguageId(1034);
    texts->SetLanguageId(1034);
    ASSERT_TRUE(WriteFileAtomically(Entry(), "[Desktop Entry]\nType=Application\nExec=vantrel\n"));
    ASSERT_GT(session->GetStore().InsertMacro(u"Gone after the reset"), 0);
    // Another model's file beside this model's database; the reset must leave it as it is.
    const auto other = SQLiteDB::ModelFile(folders.data, u"Another model");
    ASSERT_TRUE(WriteFileAtomically(other, "another model's profiles"));
    // Read before Build, so only the reset adds to the count compared below.
    const int resetsBefore = Keyboard(0, [](SimKeyboard& k) { return k.A().resets; });
    Build();
    EXPECT_TRUE(Checked(kAutostartBox));

    // Accepts the confirmation at (200, 379), so the reset runs.
    host->answers.push_back(kAnswerYes);
    Click(200, 379);
    EXPECT_EQ(settings->ReadSetting(kExitModeSetting), 0) << "the next close asks again";
    EXPECT_FALSE(std::filesystem::exists(Entry()));
    EXPECT_FALSE(Checked(kAutostartBox));
    std::vector<MacroRecord> macros;
    EXPECT_EQ(session->GetStore().ListMacros(&macros), 0) << "the model's database starts empty";
    // The reset is the only task waited for.
    EXPECT_EQ(host->waits, std::vector<int>{kFactoryReset});
    EXPECT_EQ(Keyboard(0, [](SimKeyboard& k) { return k.A().resets; }), resetsBefore + 1) << "the keyboard was reset";
    EXPECT_TRUE(host->errors.empty());
    EXPECT_FALSE(host->broadcasts.empty());
    EXPECT_EQ(host->broadcasts.back(), ReloadReason::kAll);
    EXPECT_EQ(restoreKeys, 0) << "the key page's own restore is another button";

    // Not covered by the reset: the language, live lighting in the background, other models.
    EXPECT_EQ(settings->ReadLanguageId(), 1034);
    EXPECT_EQ(texts->LanguageId(), 1034);
    EXPECT_TRUE(ReadKeepLiveLighting(*settings));
    std::string kept;
    ASSERT_TRUE(ReadFileBytes(other, &kept));
    EXPECT_EQ(kept, "another model's profiles");
}

TEST_F(SettingsPageTest, UpdateButtonsShowTheBadgeAndTheDownloadProgress) {
    Build();
    auto* software = Get<Pelta::UpgradeButton>(kSoftwareUpdateButton);
    auto* bar = Get<Pelta::MProgress>(kDownloadProgress);
    ASSERT_TRUE(software && bar);
    EXPECT_EQ(software->GetUpgradeStatus(), 0);
    EXPECT_FALSE(bar->IsVisible());

    // From the worker's thread, as the update checks call them.
    std::thread worker([&] {
        // Called off the window's thread; the page is expected to hand the work to the window's
        // thread through the host's UiThread, which runs once the window pumps.
        page->SetUpgradeStatus(kSoftwareButton);
        page->Progress(40);
    });
    worker.join();
    // Runs the work posted by the worker before the controls are read.
    Settle();
    EXPECT_EQ(software->GetUpgradeStatus(), 1);
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_EQ(bar->GetProgress(), 40);
    // Called on the window's thread, the change is seen without a Settle.
    page->Progress(100);
    EXPECT_FALSE(bar->IsVisible()) << "gone when the download ended";
    // Shows the bar again first, so that hiding it on -1 is observed.
    page->Progress(30);
    page->Progress(-1);
    EXPECT_FALSE(bar->IsVisible()) << "gone when the download failed";

    // The worker's question waits for the answer given on the window's thread.
    host->answers.push_back(kAnswerYes);
    int answer = 0;
    // The asking thread blocks until the window's thread shows the box, so the loop keeps pumping,
    // up to 100 times, until a box is recorded before the join.
    std::thread asking([&] { answer = page->ShowMessageBox(176, 157, kTwoButtons); });
    for (int i = 0; i < 100 && host->boxes.empty(); ++i) Settle();
    asking.join();
    EXPECT_EQ(answer, kAnswerYes);
    EXPECT_EQ(host->boxes.back().caption, texts->GetLanguageText(157));
}

// Every label fits its control in every language, so nothing is cut off; the picture of the
// page is kept for a person to look at.
TEST_F(SettingsPageTest, EveryTextFitsInEveryLanguage) {
    Build();
    // Each language is loaded and the page reloaded, so every label is measured in that language.
    for (int language : {kEnglishLanguageId, 1034}) {
        texts->SetLanguageId(language);
        page->Reload(ReloadReason::kLanguage);
        Settle();
        for (unsigned id : {kLanguageLabel, kAutostartBox, kKeepLiveBox, kRestoreKeysButton, kRestoreDefaultsButton,
                            kSoftwareUpdateButton, kFirmwareUpdateButton}) {
            auto* c = Get<Pelta::MControlFont>(id);
            ASSERT_NE(c, nullptr) << id;
            // Check boxes draw their box before the text.
            const int room = c->GetRect().Width() - (id == kAutostartBox || id == kKeepLiveBox ? 30 : 16);
            const Pelta::CSize size = Pelta::MRender::GetTextBounds(c->GetFontSpec(), c->GetTitle());
            EXPECT_FALSE(c->GetTitle().empty()) << id << " in " << language;
            EXPECT_LE(size.cx, room) << WideToUtf8(c->GetTitle()) << " (" << id << ") does not fit in " << language;
        }
        // A picture of each language is saved only when the variable names a folder.
        if (const char* folder = std::getenv("VANTREL_SCREENSHOT_DIR"))
            Pelta::MRender::SaveSurfaceToPng(static_cast<Pelta::HeadlessWindow*>(host->Native())->Screen(), std::filesystem::path(folder) /
                                                                     ("settings_page_" + std::to_string(language) + ".png"));
    }
}

} // namespace
} // namespace vantrel::ui
