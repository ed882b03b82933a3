// The key assignment page on a headless window over simulated keyboards: clicks on its controls
// reach the keyboard (read back from the simulator's decoded state), the store and the view.
#include "app/keys/key_function.h"
#include "app/store/profile_exchange.h"
#include "app/ui/custom_key_dlg.h"
#include "app/ui/key_page.h"
#include "pelta/controls/combo_box.h"
#include "pelta/keyboard/dlist_box.h"
#include "pelta/keyboard/key_func_control.h"
#include "pelta/keyboard/keyboard_ctrl.h"
#include "tests/ui/page_fixture.h"

#include <fstream>

namespace vantrel::ui::testing {
namespace {

// Key codes as the view's KEY_INFO::keyValue uses them, and function values as the function list's
// item data holds them; ClickKey and ClickFunction match on these.
constexpr int kCapsLock = 0x39, kEscape = 0x29, kEscapeUsage = 41, kVolumeUp = 234;

class KeyPageTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        // If the base fixture failed fatally, no page is built, and the tests then stop on the
        // same fatal failure.
        if (HasFatalFailure()) return;
        page = std::make_unique<KeyPage>(*host);
        Show(*page);
    }
    // host can be null when the base SetUp stopped early. The host window is destroyed while the
    // page object still exists, and only then is the page freed.
    void TearDown() override {
        if (host) host->DestroyWindow();
        page.reset();
        PageTest::TearDown();
    }

    Store& store() { return session->GetStore(); }

    // Window coordinates of a key on the view.
    Pelta::CPoint KeyPoint(int code) {
        // A key's centre in window coordinates is the view's position, plus the image offset
        // inside the view, plus the key rectangle's centre. If no key matches, the test is marked
        // failed and (0,0) is returned.
        Pelta::KeyboardCtrl* view = page->View();
        const Pelta::CPoint off = view->GetImageOffset();
        const Pelta::CRect at = view->GetRect();
        for (Pelta::KEY_INFO* k : view->GetKeyItems())
            if (k->keyValue == static_cast<uint32_t>(code))
                return {at.left + off.x + k->rect.left + k->rect.Width() / 2, at.top + off.y + k->rect.top + k->rect.Height() / 2};
        ADD_FAILURE() << "no key " << code << " on the view";
        return {};
    }
    // The mouse is moved first so hover state matches the click. right opens the key's context
    // menu. Settle lets the resulting messages run before the test checks anything.
    void ClickKey(int code, bool right = false) {
        const Pelta::CPoint p = KeyPoint(code);
        headless->MouseMove(hwnd, p.x, p.y);
        headless->Click(hwnd, p.x, p.y, right);
        Settle();
    }
    // Finds the item whose data equals value; item rectangles are relative to the list, so the
    // list's origin is added.
    void ClickFunction(int value) {
        Pelta::KeyFuncControl* list = page->Functions();
        const Pelta::CRect at = list->GetRect();
        for (int i = 0; i < list->GetItemCount(); ++i) {
            std::u16string desc;
            int data = 0;
            Pelta::CRect r;
            bool icon = false;
            if (list->GetItem(i, desc, data, r, icon) && data == value) {
                const int x = at.left + r.left + r.Width() / 2, y = at.top + r.top + r.Height() / 2;
                headless->MouseMove(hwnd, x, y);
                Click(x, y);
                return;
            }
        }
        ADD_FAILURE() << "no function " << value;
    }
    void ClickButton(unsigned id) {
        const Pelta::CRect r = host->GetControl(id)->GetRect();
        headless->MouseMove(hwnd, r.left + r.Width() / 2, r.top + r.Height() / 2);
        Click(r.left + r.Width() / 2, r.top + r.Height() / 2);
    }
    // Clicks 60 pixels into the row, at its vertical centre.
    void ClickProfileRow(int row) {
        const Pelta::CRect r = page->ProfileList()->GetItemRect(row);
        headless->MouseMove(hwnd, r.left + 60, r.top + r.Height() / 2);
        Click(r.left + 60, r.top + r.Height() / 2);
    }
    // Typing: characters arrive as WM_CHAR; \b and \r press Backspace and Enter.
    void Type(std::u16string_view typed) {
        // Only \b and \r go through key down and up; every other character is posted straight to
        // the window as WM_CHAR.
        for (char16_t c : typed) {
            const unsigned vk = c == u'\b' ? unsigned{Pelta::VK_BACK} : c == u'\r' ? unsigned{Pelta::VK_RETURN} : 0u;
            if (vk) {
                headless->KeyDown(hwnd, vk);
                headless->KeyUp(hwnd, vk);
            } else {
                Pelta::WindowSystem::Current().Post({hwnd, Pelta::WM_CHAR, c, 0});
            }
        }
        Settle();
    }
    // The active profile's stored key functions, as the page wrote them to the store.
    std::vector<KeyFunctionRecord> Rows() {
        std::vector<KeyFunctionRecord> rows;
        store().ListKeyFunctions(page->ProfileModel().ActiveProfile(), 0, &rows);
        return rows;
    }
    // .at throws if the layout has no position for that code.
    int Position(int code) { return session->Info().Layout().keyPosition.at(code); }
    Pelta::KEY_INFO* Key(int code) {
        for (Pelta::KEY_INFO* k : page->View()->GetKeyItems())
            if (k->keyValue == static_cast<uint32_t>(code)) return k;
        return nullptr;
    }
    // Runs `step` inside the modal loop of the dialog that the message posted just before opens.
    void WhenDialogOpens(std::function<void(CustomKeyDlg&)> step) {
        // Queued after the message that opens the dialog, so it runs from inside the dialog's
        // modal loop. An ASSERT here ends only this step, not the test.
        host->Ui().Post([this, step] {
            ASSERT_NE(page->ActiveDialog(), nullptr) << "no dialog open";
            step(*page->ActiveDialog());
        });
    }
    // Adds the macro and its events. Events alternate press and release by index: 4 actions give
    // press, release, press, release at indexes 0 to 3. 0 actions give an empty macro.
    int MacroWithActions(const std::u16string& name, int actions) {
        MacroRecord m;
        m.name = name;
        m.play_times = 1;
        const int id = store().InsertMacroRecord(m);
        for (int i = 0; i < actions; ++i) {
            MacroEventRecord e;
            e.macro_id = id;
            e.record_index = i;
            e.type = i % 2 == 0 ? kMacroPress : kMacroRelease;
            e.value = 0x41;
            e.desc = u"A";
            e.delay_time = 10;
            store().InsertMacroEvent(e);
        }
        return id;
    }

    std::unique_ptr<KeyPage> page;
};

// One keyboard of a model, so the page shows that model.
class K100Page : public KeyPageTest {
    // The page shows the model of the single simulated keyboard: 100 here, 201 below.
    std::vector<SimulatedKeyboardChoice> Keyboards() const override { return {{100, -1}}; }
};
class T201Page : public KeyPageTest {
    std::vector<SimulatedKeyboardChoice> Keyboards() const override { return {{201, -1}}; }
};

TEST_F(K100Page, ClickingAKeyThenAFunctionRemapsItOnTheKeyboard) {
    ClickKey(kCapsLock);
    ClickFunction(kEscapeUsage);
    const int at = Position(kCapsLock);
    Keyboard(0, [&](SimKeyboard& k) {
        // Each key has two entries in keyTable, at 2 × position: the code, then its kind.
        EXPECT_EQ(k.A().keyTable[2 * at], kEscapeUsage);
        EXPECT_EQ(k.A().keyTable[2 * at + 1], 0x20); // a single code
    });
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].key_code, kCapsLock);
    EXPECT_EQ(rows[0].macro_type, kListCode);
    EXPECT_EQ(page->Functions()->GetCheckedItem() >= 0, true);
    ASSERT_NE(Key(kCapsLock), nullptr);
    EXPECT_EQ(Key(kCapsLock)->checked, 1);
    EXPECT_EQ(Key(kCapsLock)->tipText, u"Esc");
    // One wait on the key write means the remap went to the keyboard exactly once.
    EXPECT_EQ(host->waits, std::vector<int>{kWriteKeys});

    // A media function on another key: the icon's name is the tip, the code reaches the keyboard.
    ClickKey(kEscape);
    // Volume up is a media function; the test checks its code in the same slot layout.
    ClickFunction(kVolumeUp);
    Keyboard(0, [&](SimKeyboard& k) { EXPECT_EQ(k.A().keyTable[2 * Position(kEscape)], kVolumeUp); });
    EXPECT_FALSE(Key(kEscape)->tipText.empty());
}

TEST_F(T201Page, ClickingAKeyThenAFunctionRemapsItOnTheKeyboard) {
    ClickKey(kCapsLock);
    ClickFunction(kEscapeUsage);
    Keyboard(0, [&](SimKeyboard& k) {
        int found = 0;
        // The B family keeps simple remaps in slots 1 to 10. The slot holding CapsLock is found
        // and its code read.
        for (int slot = 1; slot <= 10; ++slot)
            if (k.B().simpleKeys[slot] == kCapsLock) found = k.B().simpleCodes[slot];
        EXPECT_EQ(found, kEscapeUsage);
    });
}

TEST_F(K100Page, AFunctionWithoutAKeyIsRefusedAndWritesNothing) {
    ClickFunction(kEscapeUsage);
    // With no key chosen, the page shows one message box and neither stores nor writes anything.
    ASSERT_EQ(host->boxes.size(), 1u);
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(host->waits.empty());
}

TEST_F(K100Page, ContextMenuCommandsChangeTheKey) {
    // The menu opens on a right click at the key; its fourth command disables the key.
    ClickKey(kCapsLock, true);
    const Pelta::HWND menu = page->KeyMenu();
    ASSERT_NE(Pelta::Manager::FindWnd(menu), nullptr) << "no menu window";
    // Coordinates in the menu window. Stepping past three 35-pixel entries lands in the fourth
    // command; the sum is 128.
    const int y = 6 + 35 * 3 + 17;
    headless->MouseMove(menu, 40, y);
    headless->Click(menu, 40, y);
    Settle();
    EXPECT_EQ(Pelta::Manager::FindWnd(menu), nullptr);
    const int at = Position(kCapsLock);
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows()[0].macro_type, kDisabled);
    Keyboard(0, [&](SimKeyboard& k) { EXPECT_EQ(k.A().keyTable[2 * at + 1], 0x20); });
    EXPECT_EQ(Key(kCapsLock)->checked, 1);

    // Posted straight to the host rather than clicked. Own function removes the key's row and
    // zeroes both of its table entries.
    host->PostMessageW(kKeyMenuMessage, 0, kMenuOwnFunction);
    Settle();
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(Key(kCapsLock)->checked, 0);
    EXPECT_TRUE(Key(kCapsLock)->tipTitle.empty());
    Keyboard(0, [&](SimKeyboard& k) { EXPECT_EQ(k.A().keyTable[2 * at] | k.A().keyTable[2 * at + 1], 0); });
}

// Opens the shortcut dialog for the key chosen by the click above.
TEST_F(K100Page, ShortcutThroughTheDialogReachesTheKeyboard) {
    ClickKey(kCapsLock);
    host->PostMessageW(kKeyMenuMessage, 0, kMenuShortcut);
    WhenDialogOpens([](CustomKeyDlg& dlg) {
        EXPECT_EQ(dlg.Values()->GetCount(), 15);
        EXPECT_EQ(dlg.KeyCapText(), u"CAPS");
        // Choosing index 2 is stored as macro_value 3, as checked below.
        dlg.Values()->SetCurSel(2);
        EXPECT_TRUE(dlg.Confirm());
    });
    Settle();
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].macro_type, kShortcut);
    EXPECT_EQ(rows[0].macro_value, 3);
    Keyboard(0, [&](SimKeyboard& k) {
        // A kind of 0x40 points the key at a macro slot, where the shortcut is kept.
        EXPECT_EQ(k.A().keyTable[2 * Position(kCapsLock) + 1], 0x40); // bound to a macro slot
        ASSERT_FALSE(k.A().macros.empty());
    });
    EXPECT_EQ(Key(kCapsLock)->checked, 1);
}

// Two macros exist, and "Empty" is listed first. Confirming it must be refused with one box and
// nothing stored; then "Greeting" at index 1 is bound through the real OK button.
TEST_F(K100Page, MacroDialogRefusesAnEmptyMacroAndBindsOneWithActions) {
    MacroWithActions(u"Empty", 0);
    const int full = MacroWithActions(u"Greeting", 4);
    ClickKey(kCapsLock);
    host->PostMessageW(kKeyMenuMessage, 0, kMenuMacro);
    WhenDialogOpens([&](CustomKeyDlg& dlg) {
        ASSERT_EQ(dlg.Values()->GetCount(), 2);
        EXPECT_EQ(dlg.Values()->GetItemText(0), u"Empty");
        EXPECT_FALSE(dlg.Confirm()); // stays open, stores nothing
        EXPECT_TRUE(Rows().empty());
        EXPECT_EQ(host->boxes.size(), 1u);
        dlg.Values()->SetCurSel(1);
        // The OK button itself, clicked as a user would.
        const Pelta::CRect ok = CustomKeyDlg::OkRect();
        headless->MouseMove(dlg.GetSafeHwnd(), ok.left + 10, ok.top + 10);
        headless->Click(dlg.GetSafeHwnd(), ok.left + 10, ok.top + 10);
    });
    Settle();
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].macro_type, kMacro);
    EXPECT_EQ(rows[0].macro_value, full);
    EXPECT_EQ(rows[0].macro_desc, u"Greeting");
    Keyboard(0, [&](SimKeyboard& k) { EXPECT_EQ(k.A().macros.size(), 1u); });
    EXPECT_EQ(Key(kCapsLock)->tipText, u"Greeting");
}

// Clicking the dialog's close box must leave no row, no keyboard write and no open dialog.
TEST_F(K100Page, ClosingTheDialogStoresAndWritesNothing) {
    MacroWithActions(u"Greeting", 2);
    ClickKey(kCapsLock);
    host->PostMessageW(kKeyMenuMessage, 0, kMenuMacro);
    WhenDialogOpens([&](CustomKeyDlg& dlg) {
        const Pelta::CRect close = CustomKeyDlg::CloseRect();
        headless->MouseMove(dlg.GetSafeHwnd(), close.left + 5, close.top + 5);
        headless->Click(dlg.GetSafeHwnd(), close.left + 5, close.top + 5);
    });
    Settle();
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(host->waits.empty());
    EXPECT_EQ(page->ActiveDialog(), nullptr);
}

// Starts from three profiles. New adds "Profile 4" at index 3 and makes it active in the store,
// which other pages hear about as a profile reload.
TEST_F(K100Page, NewRenameSwitchAndDeleteProfiles) {
    ASSERT_EQ(page->ProfileList()->GetItemCount(), 3);
    ClickButton(kNewProfileId);
    ASSERT_EQ(page->ProfileList()->GetItemCount(), 4);
    EXPECT_EQ(page->ProfileList()->GetCurSel(), 3);
    EXPECT_EQ(page->ProfileList()->GetItemText(3), u"Profile 4");
    EXPECT_EQ(store().GetActiveProfile(), page->ProfileModel().Entries()[3].id);
    EXPECT_EQ(host->broadcasts.back(), ReloadReason::kProfile);

    // Rename by typing into the list.
    ClickButton(kRenameProfileId);
    ASSERT_TRUE(page->ProfileList()->IsEditing());
    // Nine backspaces clear the nine characters of "Profile 4"; Enter then commits "Gaming".
    Type(u"\b\b\b\b\b\b\b\b\bGaming\r");
    std::u16string name;
    store().GetProfileName(page->ProfileModel().Entries()[3].id, &name);
    EXPECT_EQ(name, u"Gaming");
    EXPECT_EQ(page->ProfileList()->GetItemText(3), u"Gaming");

    // A name the filter refuses keeps the stored one.
    const size_t boxes = host->boxes.size();
    ClickButton(kRenameProfileId);
    // Six backspaces clear "Gaming". "Profile 1" already names another profile, so one more box
    // appears and the old name stays.
    Type(u"\b\b\b\b\b\bProfile 1\r");
    EXPECT_EQ(host->boxes.size(), boxes + 1); // taken by another profile
    EXPECT_EQ(page->ProfileList()->GetItemText(3), u"Gaming");

    // Switch: a key set on the first profile is written when it becomes active again.
    ClickProfileRow(0);
    // The key is set while profile 0 is active, so only that profile gets the row.
    EXPECT_EQ(store().GetActiveProfile(), page->ProfileModel().Entries()[0].id);
    ClickKey(kCapsLock);
    ClickFunction(kEscapeUsage);
    ClickProfileRow(3);
    // Switching to profile 3 writes its own table, which has no CapsLock entry.
    Keyboard(0, [&](SimKeyboard& k) { EXPECT_EQ(k.A().keyTable[2 * Position(kCapsLock)], 0); });
    EXPECT_EQ(Key(kCapsLock)->checked, 0);
    ClickProfileRow(0);
    Keyboard(0, [&](SimKeyboard& k) { EXPECT_EQ(k.A().keyTable[2 * Position(kCapsLock)], kEscapeUsage); });
    EXPECT_EQ(Key(kCapsLock)->checked, 1);

    // Delete asks first; "no" keeps it.
    ClickProfileRow(3);
    // Message box answers are taken in order: "no" keeps the profile, and the next delete gets
    // "yes".
    host->answers = {kAnswerNo};
    ClickButton(kDeleteProfileId);
    EXPECT_EQ(page->ProfileList()->GetItemCount(), 4);
    host->answers = {kAnswerYes};
    ClickButton(kDeleteProfileId);
    ASSERT_EQ(page->ProfileList()->GetItemCount(), 3);
    EXPECT_EQ(page->ProfileList()->FindString(u"Gaming"), -1);
    // After deleting index 3, the selection moves to the entry before it, index 2.
    EXPECT_EQ(page->ProfileList()->GetCurSel(), 2); // the entry before it
    std::vector<ProfileRecord> stored;
    store().ListProfiles(&stored);
    EXPECT_EQ(stored.size(), 3u);
    EXPECT_EQ(host->boxes.back().buttons, kTwoButtons);
}

// Three imports that must each fail: one truncated, one of the wrong kind, one with an unknown
// function kind. Each must raise one error naming the file and the cause, and must add no profile
// and write nothing.
TEST_F(K100Page, BrokenOrHostileImportsAreNamedAndChangeNothing) {
    const auto dir = home.path();
    struct Case {
        const char* file;
        std::string text;
        const char* cause;
    } cases[] = {
        {"cut.xml", "<profile><keyitems><item key_code='57'", "not well-formed"},
        {"macro.xml", "<macro><macroinfo name='x'/></macro>", "not a profile file"},
        {"hostile.xml", "<profile><keyitems><item key_code='57' macro_type='99' macro_value='1'/></keyitems></profile>",
         "function kind 99"},
    };
    for (const Case& c : cases) {
        std::ofstream(dir / c.file) << c.text;
        host->files.answers.push_back(dir / c.file);
        // Cleared each round, so the size check counts only this import's errors.
        host->errors.clear();
        ClickButton(kImportProfileId);
        ASSERT_EQ(host->errors.size(), 1u) << c.file;
        const std::string& message = host->errors[0].message();
        EXPECT_NE(message.find((dir / c.file).string()), std::string::npos) << message;
        EXPECT_NE(message.find(c.cause), std::string::npos) << message;
    }
    std::vector<ProfileRecord> stored;
    store().ListProfiles(&stored);
    EXPECT_EQ(stored.size(), 3u);
    EXPECT_EQ(page->ProfileList()->GetItemCount(), 3);
    EXPECT_TRUE(host->waits.empty());
}

// The export suggests the active profile's name plus ".xml".
TEST_F(K100Page, ExportThenImportMakesAnActiveProfileWithTheKeys) {
    ClickKey(kCapsLock);
    ClickFunction(kEscapeUsage);
    const auto file = home.path() / "Travel.xml";
    host->files.answers.push_back(file);
    ClickButton(kExportProfileId);
    EXPECT_EQ(host->files.lastSuggested, u"Profile 1.xml");
    ASSERT_TRUE(std::filesystem::exists(file));

    // A folder that does not exist: the user is told which file and why.
    host->files.answers.push_back(home.path() / "missing" / "x.xml");
    // The chooser answers with a path in a folder that does not exist; the error must name that
    // path.
    ClickButton(kExportProfileId);
    ASSERT_EQ(host->errors.size(), 1u);
    EXPECT_NE(host->errors[0].message().find("missing/x.xml"), std::string::npos) << host->errors[0].message();

    // Restore defaults clears the keys, on the keyboard too, before the file brings them back.
    host->answers = {kAnswerYes};
    // Restore defaults asks first; "yes" clears the rows and the keyboard slot before the import.
    ClickButton(kRestoreKeysId);
    EXPECT_TRUE(Rows().empty());
    Keyboard(0, [&](SimKeyboard& k) { EXPECT_EQ(k.A().keyTable[2 * Position(kCapsLock)], 0); });
    host->files.answers.push_back(file);
    ClickButton(kImportProfileId);
    // The import adds a fifth-row profile at index 3, named "Travel" after Travel.xml. It becomes
    // selected and active, and its CapsLock remap is written back to the keyboard.
    ASSERT_EQ(page->ProfileList()->GetItemCount(), 4);
    EXPECT_EQ(page->ProfileList()->GetItemText(3), u"Travel");
    EXPECT_EQ(page->ProfileList()->GetCurSel(), 3);
    Keyboard(0, [&](SimKeyboard& k) { EXPECT_EQ(k.A().keyTable[2 * Position(kCapsLock)], kEscapeUsage); });
}

} // namespace
} // namespace vantrel::ui::testing
