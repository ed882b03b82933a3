/*
 * Drives the macro page in the fixture's headless 1280 × 720 window with clicks at fixed
 * coordinates and synthesized key events, then checks what the store holds, what the controls show
 * and which message boxes, waits and errors the host records. Each test builds a fresh page over
 * the fixture's host and session, seeds macros straight into the store with AddMacro, and only
 * then calls Show, after which the page lists them and selects the first. Dialogs are steered
 * through the host's queued answers and file answers, and observed through its boxes, broadcasts,
 * waits and errors. The family-A subclass also reads the macro stream the simulated keyboard
 * decoded, to check what Save and leaving the page send.
 */
#include "app/ui/macro_page.h"

#include "app/core/files.h"
#include "app/keys/key_codes.h"
#include "app/store/records.h"
#include "pelta/controls/check_button.h"
#include "pelta/controls/combo_box.h"
#include "pelta/controls/edit.h"
#include "pelta/core/headless_window_system.h"
#include "pelta/core/messages.h"
#include "pelta/core/render.h"
#include "pelta/keyboard/dlist_box.h"
#include "pelta/keyboard/list_edit.h"
#include "pelta/keyboard/record_list.h"
#include "tests/ui/page_fixture.h"

namespace vantrel::ui::testing {
namespace {

// Centres of the page's controls in the 1280 × 720 window.
constexpr Pelta::CPoint kNew{405, 169}, kDelete{525, 169}, kRename{645, 169}, kCopy{405, 214}, kImport{525, 214},
    kExport{645, 214}, kRecordButton{1030, 679}, kSave{1160, 679}, kUp{1158, 130}, kDown{1188, 130},
    kDeleteEvent{1128, 130}, kFirstRow{200, 96}, kCaptureField{427, 518}, kInsert{405, 560};

// Fixture for every macro test: a MacroPage built over the base fixture's host, with helpers that
// seed the store, read it back and feed keys to the headless window.
class MacroPageTest : public PageTest {
protected:
    void SetUp() override {
        // The base fixture opens the session and host; if it failed fatally there is no host to
        // build a page on, so the test stops here.
        PageTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        page = std::make_unique<MacroPage>(*host);
        // Recording and key capture take their keys from this window's own key events, which is
        // what lets Keys() reach them in every test.
        page->SetRecorderPath(RecorderPath::kWindow);
    }
    void TearDown() override {
        if (host) host->DestroyWindow(); // the window goes first: it still talks to its page
        page.reset();
        PageTest::TearDown();
    }
    // Every test checks results through this store, so the assertions see what the page saved
    // rather than only what it shows.
    Store& store() { return session->GetStore(); }
    void Press(Pelta::CPoint p) { Click(p.x, p.y); }
    // A dynamic_cast that yields nullptr if the control is not of this type; the tests dereference
    // the result without checking.
    Pelta::DListBox* List() { return dynamic_cast<Pelta::DListBox*>(host->GetControl(kMacroList)); }
    Pelta::CRecordList* Events() { return dynamic_cast<Pelta::CRecordList*>(host->GetControl(kEventList)); }
    // Events of macro `id` in the order the store lists them; the return value of ListMacroEvents
    // is ignored, so a deleted or unknown macro reads as an empty list.
    std::vector<MacroEventRecord> Stored(int id) {
        std::vector<MacroEventRecord> events;
        store().ListMacroEvents(id, &events);
        return events;
    }
    // Stores a macro of `events` alternating press and release events. For events = 4: press A
    // delay 10, release A 11, press B 12, release B 13; the letter advances every second event and
    // wraps after Z, so event i has delay 10 + i. Tests use those distinct delays to tell events
    // apart after moves. The insert is an EXPECT, so the id is returned even if storing the events
    // failed.
    int AddMacro(const std::u16string& name, int events) {
        const int id = store().InsertMacro(name);
        std::vector<MacroEventRecord> list;
        for (int i = 0; i < events; ++i) {
            MacroEventRecord e;
            e.macro_id = id;
            e.type = i % 2 ? kMacroRelease : kMacroPress;
            e.record_index = i;
            e.value = 'A' + (i / 2) % 26;
            e.desc = std::u16string(1, static_cast<char16_t>(e.value));
            e.delay_time = 10 + i;
            list.push_back(e);
        }
        EXPECT_TRUE(store().InsertMacroEvents(list));
        return id;
    }
    // Types into whatever edit box has the focus, then leaves it with Enter.
    void Type(const std::u16string& text) {
        // Each UTF-16 unit is posted as a character message and one Settle lets the queue deliver
        // them all; no Enter is sent here, so callers end the edit themselves with Return or a
        // click elsewhere.
        for (char16_t c : text) host->PostMessageW(Pelta::WM_CHAR, c, 0);
        Settle();
    }
    // Each key goes down or up and is settled on its own, so the page handles the events one at a
    // time in the given order; a second down with no up between them reaches the page as a repeat.
    void Keys(std::initializer_list<std::pair<unsigned, bool>> keys) {
        for (auto [vk, down] : keys) {
            if (down) headless->KeyDown(hwnd, vk);
            else headless->KeyUp(hwnd, vk);
            Settle();
        }
    }

    // With VANTREL_SCREENSHOT_DIR set, keeps a picture of the page as it is now, to look at.
    void Screenshot(const std::string& name) {
        const char* dir = std::getenv("VANTREL_SCREENSHOT_DIR");
        // A missing or empty variable means no picture is written.
        if (!dir || !*dir) return;
        auto* native = static_cast<Pelta::HeadlessWindow*>(host->Native());
        Pelta::MRender::SaveSurfaceToPng(native->Screen(), std::filesystem::path(dir) / (name + ".png"));
    }

    std::unique_ptr<MacroPage> page;
};

// With an empty store the page must offer only creation and import.
TEST_F(MacroPageTest, WithoutMacrosOnlyNewAndImportAreEnabled) {
    Show(*page);
    Screenshot("macro_page_empty");
    EXPECT_EQ(List()->GetItemCount(), 0);
    for (unsigned id : {kDeleteMacro, kCopyMacro, kRenameMacro, kRecord, kRepeatCount, kSaveEvents, kMoveEventUp, kEventList})
        EXPECT_FALSE(host->GetControl(id)->IsEnabled()) << id;
    for (unsigned id : {kNewMacro, kImportMacro}) EXPECT_TRUE(host->GetControl(id)->IsEnabled()) << id;
    // Export is disabled here; a click on it must produce no message box.
    Press(kExport);
    EXPECT_TRUE(host->boxes.empty()) << "a disabled button does nothing";
}

TEST_F(MacroPageTest, ControlsTakeTheirPlaces) {
    Show(*page);
    // Record and stop share one rectangle, which is why the tests press kRecordButton both to
    // start and to stop a recording.
    const std::pair<unsigned, Pelta::CRect> places[] = {
        {kMacroList, {80, 80, 320, 719}},      {kNewMacro, {350, 150, 460, 188}},   {kRenameMacro, {590, 150, 700, 188}},
        {kRepeatCount, {510, 295, 570, 325}},  {kFixedDelays, {350, 417, 510, 447}}, {kRecord, {970, 660, 1090, 698}},
        {kStopRecording, {970, 660, 1090, 698}}, {kMoveEventUp, {1148, 120, 1168, 140}}, {kEventList, {750, 180, 1220, 640}},
    };
    for (auto [id, rect] : places) EXPECT_EQ(host->GetControl(id)->GetRect(), rect) << id;
    // Only one of the two shares the place at a time: stop stays hidden until a recording starts.
    EXPECT_FALSE(host->GetControl(kStopRecording)->IsVisible());
}

TEST_F(MacroPageTest, CreateCopyRenameAndDeleteMacros) {
    Show(*page);
    // New names the first macro "Macro 1" and selects it, which enables recording.
    Press(kNew);
    ASSERT_EQ(List()->GetItemCount(), 1);
    EXPECT_EQ(List()->GetItemText(0), u"Macro 1");
    const int first = page->SelectedMacro();
    ASSERT_GT(first, 0);
    EXPECT_TRUE(host->GetControl(kRecord)->IsEnabled());

    // Each copy takes the copied macro's name with " - n" and the next free n.
    Press(kCopy);
    Press(kCopy);
    ASSERT_EQ(List()->GetItemCount(), 3);
    EXPECT_EQ(List()->GetItemText(1), u"Macro 1 - 1");
    EXPECT_EQ(List()->GetItemText(2), u"Macro 1 - 2");
    // The list's menu pastes the copied macro once more.
    host->PostMessageW(0x723, 0, 610);
    // Settle processes the posted message before the list is counted.
    Settle();
    ASSERT_EQ(List()->GetItemCount(), 4);
    EXPECT_EQ(List()->GetItemText(3), u"Macro 1 - 3");

    // Renamed in place: the edit box opens on the selected row.
    Press(kRename);
    ASSERT_TRUE(List()->IsEditing());
    // Seven backspaces clear "Macro 1", exactly seven characters, before the new name is typed.
    for (int i = 0; i < 7; ++i) headless->KeyDown(hwnd, Pelta::VK_BACK);
    Type(u"Greeting");
    headless->KeyDown(hwnd, Pelta::VK_RETURN);
    Settle();
    MacroRecord m;
    ASSERT_TRUE(store().GetMacro(first, &m));
    EXPECT_EQ(m.name, u"Greeting");

    // A filtered name is refused with its message and the stored one shown again; an empty one
    // is no rename at all.
    struct Case {
        const char16_t* typed;
        int message; // 0: none
    } refused[] = {{u"Shitstorm", 621}, {u"", 0}, {u"Macro 1 - 1", 330}};
    for (const Case& c : refused) {
        SCOPED_TRACE(WideToUtf8(c.typed));
        const size_t before = host->boxes.size();
        Press(kRename);
        ASSERT_TRUE(List()->IsEditing());
        // Eight backspaces clear "Greeting", the name left by the rename above.
        for (int i = 0; i < 8; ++i) headless->KeyDown(hwnd, Pelta::VK_BACK);
        Type(c.typed);
        headless->KeyDown(hwnd, Pelta::VK_RETURN);
        Settle();
        if (c.message) {
            ASSERT_EQ(host->boxes.size(), before + 1);
            EXPECT_EQ(host->boxes.back().text, texts->GetLanguageText(c.message));
        } else {
            EXPECT_EQ(host->boxes.size(), before);
        }
        // Both the list row and the stored record must still read "Greeting" after a refused or
        // empty rename.
        EXPECT_EQ(List()->GetItemText(0), u"Greeting");
        ASSERT_TRUE(store().GetMacro(first, &m));
        EXPECT_EQ(m.name, u"Greeting");
    }

    // Delete asks first; "no" keeps it.
    const size_t boxes = host->boxes.size();
    // With no queued answer the confirmation is not a yes: a box is shown and the macro stays.
    Press(kDelete);
    EXPECT_EQ(host->boxes.size(), boxes + 1);
    EXPECT_TRUE(store().GetMacro(first, &m));
    // Queuing a yes makes the next confirmation accept, so this press deletes the macro.
    host->answers = {kAnswerYes};
    Press(kDelete);
    EXPECT_FALSE(store().GetMacro(first, &m));
    // Four macros before, three after; the deletion is also broadcast to the other windows.
    EXPECT_EQ(List()->GetItemCount(), 3);
    EXPECT_FALSE(host->broadcasts.empty());
}

TEST_F(MacroPageTest, RecordsTheWindowsKeysIncludingEnterEscapeTabAndModifiers) {
    const int id = AddMacro(u"Keys", 0);
    Show(*page);
    ASSERT_EQ(page->SelectedMacro(), id);
    Press(kRecordButton);
    // Recording locks the macro list and the macro buttons so that the macro being recorded cannot
    // change under it.
    ASSERT_TRUE(page->Recording());
    EXPECT_TRUE(host->GetControl(kRecorderNote)->IsVisible()) << "the page says keys are taken from this window only";
    EXPECT_FALSE(host->GetControl(kNewMacro)->IsEnabled());
    EXPECT_FALSE(host->GetControl(kMacroList)->IsEnabled());
    // Eleven key events: H goes down twice before its one release, so the second down is a repeat
    // and is not recorded.
    Keys({{Pelta::VK_SHIFT, true}, {'H', true}, {'H', true}, {'H', false}, {Pelta::VK_SHIFT, false}, {Pelta::VK_TAB, true},
          {Pelta::VK_TAB, false}, {Pelta::VK_ESCAPE, true}, {Pelta::VK_ESCAPE, false}, {Pelta::VK_RETURN, true},
          {Pelta::VK_RETURN, false}});
    EXPECT_EQ(Events()->GetItemCount(), 10) << "the repeated H is dropped";
    Screenshot("macro_page_recording");
    Press(kRecordButton); // the stop button stands where the record button was
    EXPECT_FALSE(page->Recording());
    EXPECT_FALSE(host->GetControl(kRecorderNote)->IsVisible());
    const auto events = Stored(id);
    ASSERT_EQ(events.size(), 10u);
    // Shift is stored as 160, not as VK_SHIFT, as the capture table in the next test also expects;
    // the record indexes run 0 to 9 in recording order.
    const int vks[] = {160, 'H', 'H', 160, 9, 9, 27, 27, 13, 13};
    const int types[] = {kMacroPress, kMacroPress, kMacroRelease, kMacroRelease, kMacroPress,
                         kMacroRelease, kMacroPress, kMacroRelease, kMacroPress, kMacroRelease};
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].value, vks[i]) << i;
        EXPECT_EQ(events[i].type, types[i]) << i;
        EXPECT_EQ(events[i].record_index, static_cast<int>(i));
    }
    EXPECT_EQ(events[0].desc, u"Shift");
    EXPECT_EQ(events[8].desc, u"Enter");
    // After the recording the keys go to the controls again, not into the macro.
    Keys({{'Q', true}, {'Q', false}});
    EXPECT_EQ(Stored(id).size(), 10u);
}

// The capture field takes one key from the window, whatever it is (Tab, Enter, Escape and the
// modifiers too): its name shows, nothing is typed and the focus stays; Insert then puts the
// chosen events after the selected one (or at the end) and stores them at once.
TEST_F(MacroPageTest, CaptureFieldTakesOneKeyAndInsertStoresIt) {
    // AddMacro with 2 gives press A delay 10 and release A delay 11.
    const int id = AddMacro(u"Edit", 2); // A pressed, A released
    Show(*page);
    auto* field = dynamic_cast<Pelta::MEdit*>(host->GetControl(kInsertKey));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetRect(), Pelta::CRect(350, 503, 560, 533));
    // Insert with nothing captured yet only shows a box and stores nothing.
    Press(kInsert);
    ASSERT_EQ(host->boxes.size(), 1u) << "no key captured yet: the user is told how";
    EXPECT_EQ(host->boxes[0].text, texts->GetLanguageText(334));
    EXPECT_EQ(Stored(id).size(), 2u);

    // A click on the capture field gives it the focus, which is what makes the page capture keys.
    Press(kCaptureField);
    ASSERT_TRUE(field->IsFocusControl());
    // The expected name of each captured key comes from the same naming function and a US layout.
    const UsKeyboardLayout layout;
    const struct {
        unsigned vk;
        int stored; // the virtual key the event keeps
    } keys[] = {{Pelta::VK_TAB, 9}, {Pelta::VK_RETURN, 13}, {Pelta::VK_ESCAPE, 27}, {Pelta::VK_SHIFT, 160},
                {Pelta::VK_CONTROL, 162}, {'Q', 'Q'}};
    // Each key replaces the previous capture, so after the loop the field holds Q.
    for (const auto& k : keys) {
        Keys({{k.vk, true}, {k.vk, false}});
        EXPECT_EQ(page->CapturedInsertKey().virtualKey, k.stored) << k.vk;
        EXPECT_FALSE(field->GetEditText().empty()) << k.vk;
        EXPECT_EQ(field->GetEditText(), CapturedKeyName(k.stored, layout).name) << k.vk;
        EXPECT_TRUE(field->IsFocusControl()) << "key " << k.vk << " moved the focus";
    }
    EXPECT_EQ(field->GetEditText(), u"Q");
    Type(u"zz");
    EXPECT_EQ(field->GetEditText(), u"Q") << "typed text does not reach the field";
    EXPECT_EQ(Stored(id).size(), 2u) << "capturing stores nothing";

    // Press and release of Q, 25 ms each, after the first event.
    Events()->SetCurSel(0);
    dynamic_cast<Pelta::MEdit*>(host->GetControl(kInsertDelay))->SetEditText(u"25");
    Press(kInsert);
    // Nothing selected and "Key release" chosen: Shift's release goes at the end.
    Press(kCaptureField);
    Keys({{Pelta::VK_SHIFT, true}, {Pelta::VK_SHIFT, false}});
    Events()->SetCurSel(-1);
    dynamic_cast<Pelta::MComboBox*>(host->GetControl(kInsertKind))->SetCurSel(2);
    Press(kInsert);
    const auto events = Stored(id);
    ASSERT_EQ(events.size(), 5u);
    const struct {
        int type, value, delay;
    } want[] = {{kMacroPress, 'A', 10}, {kMacroPress, 'Q', 25}, {kMacroRelease, 'Q', 25}, {kMacroRelease, 'A', 11},
                {kMacroRelease, 160, 25}};
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].type, want[i].type) << i;
        EXPECT_EQ(events[i].value, want[i].value) << i;
        EXPECT_EQ(events[i].delay_time, want[i].delay) << i;
        EXPECT_EQ(events[i].record_index, static_cast<int>(i));
    }
    EXPECT_EQ(events[1].desc, u"Q");
    EXPECT_EQ(events[4].desc, u"Shift");
    EXPECT_EQ(Events()->GetItemCount(), 5);
    Screenshot("macro_page_insert");

    // With the focus elsewhere, keys are no longer captured.
    EXPECT_FALSE(field->IsFocusControl());
    Keys({{'W', true}, {'W', false}});
    EXPECT_EQ(page->CapturedInsertKey().virtualKey, 160);
}

// Inserting keeps the 80-action limit: a pair does not fit a macro of 79, a single press does.
TEST_F(MacroPageTest, InsertKeepsTheActionLimit) {
    // With 79 stored, the default kind adds two events, 81, over the 80 limit: refused with a box.
    // Kind 1 adds a single press, exactly 80, and is stored.
    const int id = AddMacro(u"Nearly full", 79);
    Show(*page);
    Press(kCaptureField);
    Keys({{'K', true}, {'K', false}});
    Press(kInsert);
    ASSERT_EQ(host->boxes.size(), 1u);
    EXPECT_EQ(host->boxes[0].text, texts->GetLanguageText(369));
    EXPECT_EQ(Stored(id).size(), 79u);
    dynamic_cast<Pelta::MComboBox*>(host->GetControl(kInsertKind))->SetCurSel(1);
    Press(kInsert);
    const auto events = Stored(id);
    ASSERT_EQ(events.size(), 80u);
    EXPECT_EQ(events.back().value, 'K');
    EXPECT_EQ(events.back().type, kMacroPress);
}

TEST_F(MacroPageTest, RecordingStopsAtTheLimitAndAFullMacroIsRefused) {
    // The full macro is listed first and selected; the nearly full one is the second row.
    const int full = AddMacro(u"Full", 80);
    const int nearly = AddMacro(u"Nearly", 78);
    Show(*page);
    ASSERT_EQ(page->SelectedMacro(), full);
    // Recording into 80 events is refused at once, with a box that has its own caption.
    Press(kRecordButton);
    EXPECT_FALSE(page->Recording());
    ASSERT_EQ(host->boxes.size(), 1u);
    EXPECT_EQ(host->boxes[0].text, texts->GetLanguageText(369));
    EXPECT_EQ(host->boxes[0].caption, texts->GetLanguageText(370));

    // Rows are 32 pixels apart, so this click lands on the second row.
    Press({200, 96 + 32}); // the second row
    ASSERT_EQ(page->SelectedMacro(), nearly);
    Press(kRecordButton);
    ASSERT_TRUE(page->Recording());
    // 78 + A down + A up reaches 80, which stops the recording; the B events are never taken, and
    // the stop shows a second box.
    Keys({{'A', true}, {'A', false}, {'B', true}, {'B', false}});
    EXPECT_FALSE(page->Recording()) << "the 80th action ends the recording";
    EXPECT_EQ(host->boxes.size(), 2u);
    EXPECT_TRUE(host->GetControl(kRecord)->IsVisible());
    EXPECT_EQ(Stored(nearly).size(), 80u) << "what was recorded up to the limit is saved";
}

TEST_F(MacroPageTest, EventsMoveAndDeleteAndDelayEditsAreCheckedAndStored) {
    const int id = AddMacro(u"Edit", 4); // A down 10, A up 11, B down 12, B up 13
    Show(*page);
    auto values = [&] {
        std::vector<int> v;
        for (const auto& e : Stored(id)) v.push_back(e.delay_time);
        return v;
    };
    // The delays 10 to 13 identify the four events, so each move is visible in the stored order.
    Events()->SetCurSel(0);
    Press(kUp);
    EXPECT_EQ(values(), (std::vector<int>{10, 11, 12, 13})) << "the first event cannot go up";
    Press(kDown);
    EXPECT_EQ(values(), (std::vector<int>{11, 10, 12, 13}));
    EXPECT_EQ(Events()->GetCurSel(), 1);
    Events()->SetCurSel(3);
    Press(kDown);
    EXPECT_EQ(values(), (std::vector<int>{11, 10, 12, 13})) << "the last event cannot go down";
    // Row 3 is still selected after the refused move, so the last event is the one deleted.
    Press(kDeleteEvent);
    EXPECT_EQ(values(), (std::vector<int>{11, 10, 12}));

    // Typed delays: the box takes digits only, at most five; a pause above 31 s is kept at 31 s.
    struct Case {
        const char16_t* typed;
        int stored;
    } cases[] = {{u"-5", 5}, {u"abc", 10}, {u"999999", 31000}, {u"250", 250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.typed));
        // The event list starts at (750, 180); 360 across is the delay column, 20 down the first
        // row.
        Click(750 + 360, 180 + 20); // the first row's delay column
        ASSERT_TRUE(Events()->IsEditing());
        for (int i = 0; i < 6; ++i) headless->KeyDown(hwnd, Pelta::VK_BACK);
        Type(c.typed);
        Click(750 + 60, 180 + 20); // elsewhere in the row ends the edit
        EXPECT_FALSE(Events()->IsEditing());
        EXPECT_EQ(values()[0], c.stored);
        EXPECT_EQ(Events()->GetRecordItems()[0]->delay, c.stored);
    }
}

// The moved event stays selected, so that it can be moved on, click after click, either way.
TEST_F(MacroPageTest, AMovedEventStaysSelectedAndMovesAgain) {
    // The delays 10 to 13 identify the events, so each step shows where the moved one went.
    const int id = AddMacro(u"Walk", 4); // delays 10, 11, 12, 13
    Show(*page);
    auto delays = [&] {
        std::vector<int> v;
        for (const auto& e : Stored(id)) v.push_back(e.delay_time);
        return v;
    };
    Click(750 + 60, 180 + 20); // the first row, as a user picks it
    ASSERT_EQ(Events()->GetCurSel(), 0);
    struct Step {
        Pelta::CPoint button;
        std::vector<int> stored;
        int selected;
    } steps[] = {{kDown, {11, 10, 12, 13}, 1}, {kDown, {11, 12, 10, 13}, 2}, {kDown, {11, 12, 13, 10}, 3},
                 {kDown, {11, 12, 13, 10}, 3}, {kUp, {11, 12, 10, 13}, 2}, {kUp, {11, 10, 12, 13}, 1}};
    for (const Step& step : steps) {
        Press(step.button);
        EXPECT_EQ(delays(), step.stored);
        EXPECT_EQ(Events()->GetCurSel(), step.selected);
    }
}

TEST_F(MacroPageTest, RepeatCountAndDelayModeAreClampedAndStored) {
    const int id = AddMacro(u"Settings", 2);
    Show(*page);
    auto* repeat = dynamic_cast<Pelta::MEdit*>(host->GetControl(kRepeatCount));
    auto stored = [&] {
        MacroRecord m;
        store().GetMacro(id, &m);
        return m;
    };
    struct Case {
        const char16_t* typed;
        int times;
        const char16_t* shown;
    } cases[] = {{u"0", 1, u"1"}, {u"150", 99, u"99"}, {u"7", 7, u"7"}};
    for (const Case& c : cases) {
        // Sending the edit-end notice directly makes the page read and clamp the box: 0 becomes 1,
        // 150 becomes 99, and the box is rewritten with the clamped value.
        repeat->SetEditText(c.typed);
        long result = 0;
        page->OnMessage(kRepeatCount, Pelta::NOTIFY_EDITEND, 0, 0, &result);
        EXPECT_EQ(stored().play_times, c.times);
        EXPECT_EQ(repeat->GetEditText(), c.shown);
    }
    EXPECT_FALSE(host->GetControl(kFixedDelay)->IsEnabled());
    // The delay-mode choices are 36 pixels apart; fixed delay enables its box and stores type 3
    // with a delay of 10.
    Click(430, 360 + 72); // fixed delay
    EXPECT_TRUE(host->GetControl(kFixedDelay)->IsEnabled());
    EXPECT_EQ(stored().delay_type, 3);
    EXPECT_EQ(stored().delay_time, 10);
    // The no-delay choice disables the fixed-delay box and stores type 2.
    Click(430, 360 + 36); // no delays
    EXPECT_FALSE(host->GetControl(kFixedDelay)->IsEnabled());
    EXPECT_EQ(stored().delay_type, 2);
}

TEST_F(MacroPageTest, MacroDeletedElsewhereWhileEditedKeepsItsEventsAsANewMacro) {
    const int id = AddMacro(u"Shared", 4);
    Show(*page);
    ASSERT_EQ(page->SelectedMacro(), id);
    // The macro is removed behind the page's back while it is still shown and selected.
    ASSERT_TRUE(store().DeleteMacro(id)); // as vantrelctl macro delete does
    Events()->SetCurSel(0);
    // The next edit finds the macro gone: the page says so and saves the events it holds as a new
    // macro, with this move already applied, so 11 comes first.
    Press(kDown);
    ASSERT_EQ(host->boxes.size(), 1u);
    EXPECT_NE(host->boxes[0].text.find(u"deleted by another program"), std::u16string::npos);
    const int kept = page->SelectedMacro();
    ASSERT_GT(kept, 0);
    EXPECT_NE(kept, id);
    const auto events = Stored(kept);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].delay_time, 11) << "the move that found it gone is kept too";
    EXPECT_TRUE(Stored(id).empty());
}

TEST_F(MacroPageTest, ImportAndExportGoThroughTheFileChooser) {
    AddMacro(u"Original", 6);
    Show(*page);
    // The file chooser returns the queued path, so export writes there and suggests the macro's
    // name.
    const auto file = home / "Round trip.xml";
    host->files.answers = {file};
    Press(kExport);
    EXPECT_EQ(host->files.lastSuggested, u"Original.xml");
    ASSERT_TRUE(std::filesystem::exists(file));
    host->files.answers = {file};
    // Import names the new macro after the file's name without its extension.
    Press(kImport);
    ASSERT_EQ(List()->GetItemCount(), 2);
    EXPECT_EQ(List()->GetItemText(1), u"Round trip");
    EXPECT_EQ(Stored(static_cast<int>(List()->GetItemData(1))).size(), 6u);

    // A file that is not a macro file is refused with its name; nothing is added.
    const auto profile = home / "profile.xml";
    // A well-formed XML file that is not a macro file must be refused with an error naming the
    // file.
    ASSERT_TRUE(WriteFileAtomically(profile, "<profile><profileinfo name='x'/></profile>"));
    host->files.answers = {profile};
    Press(kImport);
    EXPECT_EQ(List()->GetItemCount(), 2);
    ASSERT_FALSE(host->errors.empty());
    EXPECT_NE(host->errors.back().message().find(profile.string()), std::string::npos);
    EXPECT_EQ(host->errors.back().code(), StatusCode::kDamaged) << "the file's fault, not the store's";
}

// Imported files are stored as read, so a macro can hold more actions than a recording makes: it
// is shown whole, and recording into it is refused.
TEST_F(MacroPageTest, TenThousandEventImportIsShownAndCannotBeRecordedInto) {
    Show(*page);
    std::string text = "<macro><macroinfo times='1' type='1' delaytime='0'/><macroitems>";
    // 10000 items alternating between types 2 and 3, far beyond the 80 a recording allows.
    for (int i = 0; i < 10000; ++i) text += "<item desc='A' type='" + std::to_string(2 + i % 2) + "' value='65' delay_time='5'/>";
    text += "</macroitems></macro>";
    const auto file = home / "Big.xml";
    ASSERT_TRUE(WriteFileAtomically(file, text));
    host->files.answers = {file};
    Press(kImport);
    ASSERT_EQ(List()->GetItemCount(), 1);
    ASSERT_GT(page->SelectedMacro(), 0);
    EXPECT_EQ(Events()->GetItemCount(), 10000);
    // Recording into a macro above the limit is refused with the limit's box; the imported events
    // stay intact.
    Press(kRecordButton);
    EXPECT_FALSE(page->Recording());
    ASSERT_EQ(host->boxes.size(), 1u);
    EXPECT_EQ(host->boxes[0].text, texts->GetLanguageText(369));
    EXPECT_EQ(Stored(page->SelectedMacro()).size(), 10000u) << "nothing lost";
}

// The family-A keyboard alone, whose macro streams the simulator keeps by slot.
class MacroPageOnK100Test : public MacroPageTest {
protected:
    // One simulated keyboard, model 100, whose decoded macro streams are kept by slot.
    std::vector<SimulatedKeyboardChoice> Keyboards() const override { return {{100, 0}}; }
};

// A macro bound to a key: saving sends it, and the keyboard decodes the recorded keys.
TEST_F(MacroPageOnK100Test, SavedMacroBoundToAKeyReachesTheKeyboard) {
    const int id = AddMacro(u"Bound", 0);
    KeyFunctionRecord key;
    key.profile = store().GetActiveProfile();
    // The key bound to the macro; the save that follows writes its macro into slot 0 of the
    // keyboard.
    key.key_code = 0x04; // A
    key.macro_type = kMacroFunctionKind;
    key.macro_value = id;
    key.macro_desc = u"Bound";
    ASSERT_GT(store().SaveKeyFunction(key), 0);
    Show(*page);
    Press(kRecordButton);
    Keys({{'H', true}, {'H', false}, {'I', true}, {'I', false}, {Pelta::VK_RETURN, true}, {Pelta::VK_RETURN, false}});
    Press(kRecordButton);
    // Recording changed a macro that a key uses, so the keyboard is out of date until Save.
    EXPECT_TRUE(page->KeyboardOutOfDate());
    // Save sends the keys and waits on kWriteKeys, which clears the out-of-date state.
    Press(kSave);
    ASSERT_FALSE(host->waits.empty());
    EXPECT_EQ(host->waits.back(), kWriteKeys);
    EXPECT_FALSE(page->KeyboardOutOfDate());
    const std::vector<uint8_t> stream = Keyboard(0, [](SimKeyboard& k) {
        return k.A().macros.count(0) ? k.A().macros.at(0) : std::vector<uint8_t>();
    });
    // Two bytes before the events, 1 and the count 6, then three bytes per event: the usage at
    // offset 2 + 3i and the press bit 0x80 at 4 + 3i.
    ASSERT_GE(stream.size(), 2u + 6 * 3);
    EXPECT_EQ(stream[0], 1);
    EXPECT_EQ(stream[1], 6);
    const int usages[] = {11, 11, 12, 12, 40, 40}; // H, I, Enter
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(stream[2 + 3 * i], usages[i]) << i;
        EXPECT_EQ((stream[4 + 3 * i] & 0x80) != 0, i % 2 == 0) << "press bit of event " << i;
    }
}

// A macro longer than the keyboard's stream is said as soon as it is imported, not only on save.
TEST_F(MacroPageOnK100Test, TooLongImportIsSaidWhenItLands) {
    Show(*page);
    std::string text = "<macro><macroinfo times='1' type='1' delaytime='0'/><macroitems>";
    // 300 alternating events, more than the keyboard's stream holds, so the import itself shows
    // the box.
    for (int i = 0; i < 300; ++i) text += "<item desc='A' type='" + std::to_string(2 + i % 2) + "' value='65' delay_time='5'/>";
    text += "</macroitems></macro>";
    const auto file = home / "Long.xml";
    ASSERT_TRUE(WriteFileAtomically(file, text));
    host->files.answers = {file};
    Press(kImport);
    ASSERT_EQ(List()->GetItemCount(), 1);
    ASSERT_EQ(host->boxes.size(), 1u);
    EXPECT_EQ(host->boxes[0].text, texts->GetLanguageText(371));
    EXPECT_EQ(Stored(static_cast<int>(List()->GetItemData(0))).size(), 300u) << "the store keeps it whole";
}

// A bound macro longer than the keyboard's stream: the user is told, the keyboard gets its first
// 255 events as a well-formed stream, and the stored macro stays whole.
TEST_F(MacroPageOnK100Test, TooLongBoundMacroIsSentShortenedAndTheUserTold) {
    const int id = AddMacro(u"Long", 10000);
    KeyFunctionRecord key;
    key.profile = store().GetActiveProfile();
    key.key_code = 0x04;
    key.macro_type = kMacroFunctionKind;
    key.macro_value = id;
    key.macro_desc = u"Long";
    ASSERT_GT(store().SaveKeyFunction(key), 0);
    Show(*page);
    // Save sends at once; the macro has 10000 events, so the box is shown and only the first 255
    // are sent.
    Press(kSave);
    ASSERT_EQ(host->boxes.size(), 1u);
    EXPECT_EQ(host->boxes[0].text, texts->GetLanguageText(371));
    ASSERT_FALSE(host->waits.empty());
    const std::vector<uint8_t> stream = Keyboard(0, [](SimKeyboard& k) {
        return k.A().macros.count(0) ? k.A().macros.at(0) : std::vector<uint8_t>();
    });
    // 255 events of three bytes each plus 3 further bytes, with the count byte at 255.
    ASSERT_EQ(stream.size(), 3u * 255 + 3);
    EXPECT_EQ(stream[1], 255);
    // Event 254 was built from i = 254: its letter index is 127 % 26 = 23, so the expected usage
    // is 4 + 23 = 27.
    EXPECT_EQ(stream[2 + 3 * 254], 4 + (254 / 2) % 26) << "the last event sent is a real one";
    EXPECT_EQ(Stored(id).size(), 10000u);
}

TEST_F(MacroPageTest, LeavingThePageStopsRecordingAndAsksToSendChanges) {
    const int id = AddMacro(u"Leave", 2);
    KeyFunctionRecord key;
    key.profile = store().GetActiveProfile();
    key.key_code = 0x05;
    key.macro_type = kMacroFunctionKind;
    key.macro_value = id;
    ASSERT_GT(store().SaveKeyFunction(key), 0);
    Show(*page);
    // Z down and up join the two stored events, giving four.
    Press(kRecordButton);
    Keys({{'Z', true}, {'Z', false}});
    // The yes answers the question that leaving asks about sending the changes.
    host->answers = {kAnswerYes};
    // Hiding the page stops the recording, stores what was recorded, and asks once; with yes it
    // sends the keys, a single kWriteKeys wait.
    page->OnShown(false);
    EXPECT_FALSE(page->Recording());
    EXPECT_EQ(Stored(id).size(), 4u);
    ASSERT_EQ(host->boxes.size(), 1u);
    EXPECT_EQ(host->boxes[0].text, texts->GetLanguageText(341));
    ASSERT_EQ(host->waits.size(), 1u);
    EXPECT_EQ(host->waits[0], kWriteKeys);
}

} // namespace
} // namespace vantrel::ui::testing
