// MEdit on the headless window system: its input table with real messages, the notifications,
// keys and the clipboard, input-method composition, read-only and bad input.
#include "pelta/controls/clipboard.h"
#include "pelta/controls/edit.h"
#include "pelta/controls/rich_edit.h"
#include "tests/pelta/controls_fixture.h"

namespace Pelta::testing {
namespace {

// Fixture with one MEdit, id 5, titled "start", at (10, 10) with size 200 x 30, and a probe
// control, id 9, at (10, 100). Clicks at (100, 25) land in the edit, which spans x 10..210 and y
// 10..40. Clicks at (20, 110) land on the probe and take the focus away.
class EditTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        // The strip has four colours, so it has four 30 x 30 frames, which matches the frame count
        // that SetImage is given below.
        WriteStrip("edit.png", 30, 30, {0xFF101010, 0xFF202020, 0xFF303030, 0xFF404040});
        edit = Make<MEdit>(u"MEdit", 5, CRect::FromSize(10, 10, 200, 30), u"start");
        ASSERT_TRUE(edit);
        edit->SetImage(u"edit.png", 4);
        other = host.AddProbe(9, CRect::FromSize(10, 100, 50, 30));
        Settle();
    }
    // Type posts one WM_CHAR for each UTF-16 code unit. A character outside the basic plane
    // therefore arrives as two messages. Settle runs only once, after the whole string.
    void Type(const std::u16string& text) {
        for (char16_t c : text) WindowSystem::Current().Post({hwnd, WM_CHAR, c, 0});
        Settle();
    }
    // Post sends one raw message with an optional wParam. lParam is always 0.
    void Post(unsigned msg, unsigned wParam = 0) {
        WindowSystem::Current().Post({hwnd, msg, wParam, 0});
        Settle();
    }
    // The modifier stays down around the key, so the edit sees, for example, Ctrl held while 'V'
    // arrives. It is released before Settle, so the next step starts with it up.
    void Chord(unsigned modifier, unsigned vk) {
        headless->KeyDown(hwnd, modifier);
        Key(vk);
        headless->KeyUp(hwnd, modifier);
        Settle();
    }
    MEdit* edit = nullptr;
    Probe* other = nullptr;
};

// Each step clears the notes, performs one action and then checks the exact codes, the text, the
// title and the editing state, so notifications cannot leak from one step into the next.
TEST_F(EditTest, ClickTypeAndLeaveNotifyInOrder) {
    struct Step {
        std::string what;
        std::u16string typed;
        std::vector<unsigned> codes;
        std::u16string text;
        bool editing;
    };
    const std::vector<Step> steps = {
        {"click", u"", {NOTIFY_EDITBEGIN, NOTIFY_PRESS, NOTIFY_CLICK}, u"start", true},
        // Everything was selected: typing replaces it, one change per character.
        {"type", u"ab", {NOTIFY_TEXTCHANGE, NOTIFY_TEXTCHANGE}, u"ab", true},
        {"click", u"", {NOTIFY_PRESS, NOTIFY_CLICK}, u"ab", true}, // a second press only moves the caret
        {"enter", u"", {NOTIFY_EDITEND}, u"ab", false},
        {"click", u"", {NOTIFY_EDITBEGIN, NOTIFY_PRESS, NOTIFY_CLICK}, u"ab", true},
        {"elsewhere", u"", {NOTIFY_EDITEND}, u"ab", false}, // focus lost
    };
    for (const Step& s : steps) {
        host.notes.clear();
        if (s.what == "click") Do("click", 100, 25);
        else if (s.what == "type") Type(s.typed);
        else if (s.what == "enter") Key(VK_RETURN);
        else Do("click", 20, 110);
        EXPECT_EQ(Codes(), s.codes) << s.what;
        EXPECT_EQ(edit->GetEditText(), s.text) << s.what;
        EXPECT_EQ(edit->GetControlTitle(), s.text) << s.what;
        EXPECT_EQ(edit->IsEditing(), s.editing) << s.what;
        // Text input on the window is on exactly while the edit is editing, and it is turned off
        // again on Enter and on focus loss.
        EXPECT_EQ(headless->IsTextInputOn(), s.editing) << s.what;
        // Every notification sent during a step carries the edit's id, 5.
        for (const auto& n : host.notes) EXPECT_EQ(n.id, 5u);
    }
}

TEST_F(EditTest, ReadOnlyNeverEditsButAClickStillNotifies) {
    edit->SetReadOnly(1);
    Do("click", 100, 25);
    // A read-only edit sends no NOTIFY_EDITBEGIN; only the press and the click arrive.
    EXPECT_EQ(Codes(), (std::vector<unsigned>{NOTIFY_PRESS, NOTIFY_CLICK}));
    EXPECT_FALSE(edit->IsEditing());
    // Typing, pasting and Backspace are all tried while read-only, and the text stays "start".
    Type(u"xyz");
    Chord(VK_CONTROL, 'V');
    Key(VK_BACK);
    EXPECT_EQ(edit->GetEditText(), u"start");
    host.notes.clear();
    Key(VK_SPACE); // focused, not editing
    EXPECT_EQ(Codes(), (std::vector<unsigned>{NOTIFY_PRESS, NOTIFY_CLICK}));
}

// Trace: End puts the caret after "start", two Shift+Left select "rt", and Ctrl+C copies it. Home
// and Ctrl+V give "rtstart" with the caret at 2. Select-all and cut empty the box.
TEST_F(EditTest, KeysSelectionClipboardAndUndo) {
    Clipboard::Install(nullptr);
    Do("click", 100, 25); // all selected
    Key(0x23);            // End
    Chord(VK_SHIFT, VK_LEFT);
    Chord(VK_SHIFT, VK_LEFT);
    Chord(VK_CONTROL, 'C');
    EXPECT_EQ(Clipboard::Current().GetText(), u"rt");
    Key(0x24); // Home
    Chord(VK_CONTROL, 'V');
    EXPECT_EQ(edit->GetEditText(), u"rtstart");
    Chord(VK_CONTROL, 'A');
    Chord(VK_CONTROL, 'X');
    EXPECT_EQ(edit->GetEditText(), u"");
    EXPECT_EQ(Clipboard::Current().GetText(), u"rtstart");
    // The first Ctrl+Z undoes the cut and gives "rtstart". The second undoes the paste and gives
    // "start". Ctrl+Y redoes the paste, which leaves the caret after "rt".
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(edit->GetEditText(), u"rtstart");
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(edit->GetEditText(), u"start");
    Chord(VK_CONTROL, 'Y');
    EXPECT_EQ(edit->GetEditText(), u"rtstart");
    Key(VK_DELETE); // caret after the paste: deletes "s"
    Key(VK_BACK);   // and "t" before it
    EXPECT_EQ(edit->GetEditText(), u"rtart");
    EXPECT_EQ(edit->GetControlTitle(), u"rtart");
}

TEST_F(EditTest, TypedPairsCompositionAndMouseCaret) {
    Do("click", 100, 25);
    // A character outside the basic plane arrives as two halves; a lone half is repaired.
    Type(u"\U0001F600");
    EXPECT_EQ(edit->GetEditText(), u"\U0001F600");
    // 0xDC00 is a lone low surrogate with no high half before it, so it is stored as U+FFFD after
    // the emoji's valid pair.
    Type(std::u16string{0xDC00});
    EXPECT_EQ(edit->GetEditText(), (std::u16string{0xD83D, 0xDE00, 0xFFFD}));
    // Clearing the box first lets the composition checks below start from empty text.
    Chord(VK_CONTROL, 'A');
    Key(VK_BACK);

    // Input-method composition is shown but is no text until committed.
    host.notes.clear();
    Post(WM_IME_STARTCOMPOSITION);
    Post(WM_IME_COMPOSITION, u'h');
    Post(WM_IME_COMPOSITION, u'a');
    EXPECT_EQ(edit->GetInPlaceEdit().editor().Composition(), u"ha");
    EXPECT_EQ(edit->GetEditText(), u"");
    // Composition updates send no notifications, because no text changes.
    EXPECT_TRUE(host.notes.empty());
    Post(WM_IME_ENDCOMPOSITION);
    // After the composition ends, the committed characters come in as ordinary WM_CHAR messages
    // and the composition string is empty again.
    Type(u"漢字");
    EXPECT_EQ(edit->GetEditText(), u"漢字");
    EXPECT_EQ(edit->GetInPlaceEdit().editor().Composition(), u"");

    // Pointer: a press at the left end puts the caret first; a drag selects; a double click a word.
    edit->SetControlTitle(u"one two");
    Settle();
    // The in-place editor's rect is used so that presses one pixel inside each end pick the first
    // and the last caret positions.
    const CRect box = edit->GetInPlaceEdit().GetRect();
    Do("down", box.left + 1, 25);
    Do("up", box.left + 1, 25);
    EXPECT_EQ(edit->GetInPlaceEdit().editor().Caret(), 0u);
    Do("down", box.left + 1, 25);
    Do("move", box.right - 1, 25);
    Do("up", box.right - 1, 25);
    EXPECT_EQ(edit->GetInPlaceEdit().editor().SelectedText(), u"one two");
    // A double click two pixels into the text selects the word under it, "one", and stops at the
    // space.
    Do("dblclick", box.left + 2, 25);
    EXPECT_EQ(edit->GetInPlaceEdit().editor().SelectedText(), u"one");
}

TEST_F(EditTest, LimitsAndBadInput) {
    // 100000 characters are cut down to 120 by the default limit.
    edit->SetControlTitle(std::u16string(100000, u'x').c_str());
    EXPECT_EQ(edit->GetControlTitle().size(), 120u) << "the default limit";
    // SetLimitText(0) removes the limit. 100000 'y' characters stay, and a 'z' typed after End
    // gives 100001.
    edit->SetLimitText(0);
    edit->SetControlTitle(std::u16string(100000, u'y').c_str());
    Settle();
    Do("click", 100, 25);
    Key(0x23);
    Type(u"z");
    EXPECT_EQ(edit->GetEditText().size(), 100001u);
    // A lone low surrogate at the start is replaced by U+FFFD, and the 'a' after it is kept.
    edit->SetControlTitle(std::u16string{0xDFFF, u'a'}.c_str());
    EXPECT_EQ(edit->GetEditText(), (std::u16string{0xFFFD, u'a'}));

    // With a limit of 4 and digits only, "1a23456" drops the 'a' and keeps the first four digits,
    // "1234".
    edit->SetLimitText(4);
    edit->SetNumberOnly(1);
    edit->SetControlTitle(u"");
    Chord(VK_CONTROL, 'A');
    Type(u"1a23456");
    EXPECT_EQ(edit->GetEditText(), u"1234");

    // An icon that does not load leaves the box without one; the text rect keeps its width.
    const CRect before = edit->CalcTextRect();
    // SetIconImage returns 0 when the file does not load.
    EXPECT_EQ(edit->SetIconImage(u"missing.png", 3), 0);
    EXPECT_EQ(edit->CalcTextRect(), before);
}

TEST_F(EditTest, IconPressAndClickEndEditing) {
    WriteStrip("icon.png", 12, 12, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF});
    // Three colours give a three-frame icon strip. SetIconImage returns 1 on success.
    ASSERT_EQ(edit->SetIconImage(u"icon.png", 3), 1);
    Settle();
    const CRect icon = edit->GetIconRect();
    // The icon's right edge sits 9 pixels inside the edit's right edge: 10 + 200 - 9 = 201.
    EXPECT_EQ(icon.right, 10 + 200 - 9);
    // This click starts editing. The notes are cleared afterwards so that only the icon's
    // notifications are compared.
    Do("click", 60, 25);
    host.notes.clear();
    Do("down", icon.left + 3, icon.top + 3);
    // Icon state 2 is the pressed state, shown while the button is held over the icon.
    EXPECT_EQ(edit->GetIconState(), 2);
    Do("up", icon.left + 3, icon.top + 3);
    // A press on the icon ends editing first, and only then reports the part press and the part
    // click.
    EXPECT_EQ(Codes(), (std::vector<unsigned>{NOTIFY_EDITEND, NOTIFY_PARTPRESS, NOTIFY_PARTCLICK}));
    EXPECT_FALSE(edit->IsEditing());
    EXPECT_EQ(ScreenAt(icon.left + 3, icon.top + 3), 0xFF00FF00u) << "icon frame 1 while hovered";
}


TEST_F(EditTest, RichEditWrapsScrollsAndMovesByLines) {
    // The rich edit spans x 220..370 and y 10..70, so the click at (260, 30) falls inside it.
    auto* rich = Make<MRichEdit>(u"MRichEdit", 12, CRect::FromSize(220, 10, 150, 60), u"");
    ASSERT_TRUE(rich);
    Settle();
    host.notes.clear();
    Do("click", 260, 30);
    EXPECT_TRUE(rich->IsEditing());
    // Unlike MEdit, the rich edit starts editing on a click without sending NOTIFY_EDITBEGIN.
    EXPECT_EQ(Codes(), (std::vector<unsigned>{NOTIFY_PRESS, NOTIFY_CLICK}));
    for (int line = 0; line < 8; ++line) {
        Type(u"line " + std::u16string(1, static_cast<char16_t>(u'0' + line)));
        if (line < 7) Key(VK_RETURN);
    }
    EXPECT_EQ(rich->GetLineCount(), 8);
    EXPECT_EQ(rich->GetLine(7), u"line 7");
    EditView& view = rich->GetInPlaceEdit().view();
    EXPECT_GT(view.ScrollY(), 0) << "scrolled to keep the caret in view";
    ASSERT_TRUE(rich->GetScrollVertical());
    EXPECT_TRUE(rich->GetScrollVertical()->IsVisible());
    const CRect caret = view.CaretRect();
    EXPECT_GE(caret.top, rich->GetInPlaceEdit().GetRect().top);
    EXPECT_LE(caret.bottom, rich->GetInPlaceEdit().GetRect().bottom);
    // Up twice: two lines higher, at about the same column.
    Key(VK_UP);
    Key(VK_UP);
    const TextEditor& e = rich->GetInPlaceEdit().editor();
    EXPECT_EQ(e.Caret(), e.GetText().find(u"line 5") + 6);
    // A long line wraps: more height than one line.
    rich->SetControlTitle(std::u16string(60, u'w').c_str());
    EXPECT_GT(view.ContentHeight(), 2 * view.LineHeight());
    host.notes.clear();
    Do("click", 20, 110);
    EXPECT_EQ(Codes(), (std::vector<unsigned>{NOTIFY_EDITEND}));
    // The program's operations.
    rich->SetControlTitle(u"abc");
    // An end of -1 selects to the end of the text, so from index 1 of "abc" the selection is "bc".
    rich->SetSel(1, -1);
    EXPECT_EQ(rich->GetSelText(), u"bc");
    // ReplaceSel gives "aX", and AppendText adds a second line, giving "aX\nend".
    rich->ReplaceSel(u"X");
    rich->AppendText(u"\nend");
    EXPECT_EQ(rich->GetControlTitle(), u"aX\nend");
    EXPECT_EQ(rich->GetTextRange(1, 2), u"X");
    // Out-of-range ends are clamped, so -5..99 returns the whole text.
    EXPECT_EQ(rich->GetTextRange(-5, 99), u"aX\nend");
    // A line index past the last line returns an empty string.
    EXPECT_EQ(rich->GetLine(9), u"");
    // Undo reverses only the last operation, the append.
    EXPECT_TRUE(rich->Undo());
    EXPECT_EQ(rich->GetControlTitle(), u"aX");
}

TEST_F(EditTest, SpinnerStepsWithinItsRange) {
    auto* spin = Make<CSpinButton>(u"CSpinButton", 13, CRect::FromSize(220, 100, 60, 24));
    ASSERT_TRUE(spin);
    // The bounds are passed swapped, and they are stored as 1..5. The current value is moved
    // inside that range.
    spin->SetRange(5, 1); // swapped
    EXPECT_EQ(spin->GetMinValue(), 1);
    EXPECT_EQ(spin->GetMaxValue(), 5);
    EXPECT_EQ(spin->GetCurValue(), 1) << "kept inside";
    // 99 is clamped to the maximum of 5, and the title follows the value.
    spin->SetCurValue(99);
    EXPECT_EQ(spin->GetCurValue(), 5);
    EXPECT_EQ(spin->GetControlTitle(), u"5");
    Settle();
    host.notes.clear();
    // The click focuses the spinner. Up at the maximum does nothing, Down steps to 4, and one
    // wheel notch down steps to 3. Only the two real steps send NOTIFY_SPIN.
    Do("click", 240, 110);
    Key(VK_UP); // at max: nothing
    Key(VK_DOWN);
    headless->Wheel(hwnd, 240, 110, -1);
    Settle();
    EXPECT_EQ(spin->GetCurValue(), 3);
    // Only the NOTIFY_SPIN notes are kept, because the click also produces other notes.
    const std::vector<HostDialog::Note> spins = [&] {
        std::vector<HostDialog::Note> out;
        for (const auto& n : host.notes)
            if (n.code == NOTIFY_SPIN) out.push_back(n);
        return out;
    }();
    EXPECT_EQ(spins, (std::vector<HostDialog::Note>{{13, NOTIFY_SPIN, 4, 0}, {13, NOTIFY_SPIN, 3, 0}}));
    // Typed digits: followed while inside the range; anything else is put right when editing ends.
    Chord(VK_CONTROL, 'A');
    Type(u"2");
    EXPECT_EQ(spin->GetCurValue(), 2);
    Type(u"x7");
    EXPECT_EQ(spin->GetControlTitle(), u"27");
    EXPECT_EQ(spin->GetCurValue(), 2);
    Do("click", 20, 110);
    EXPECT_EQ(spin->GetControlTitle(), u"2");
}

} // namespace
} // namespace Pelta::testing
