// The editing engine on its own: text, caret, selection, modes and undo, without pixels.
#include "pelta/controls/text_editor.h"

#include <gtest/gtest.h>

namespace Pelta {
namespace {

// a, U+1F600 (a surrogate pair), e + combining acute, b
const std::u16string kMixed = u"a\U0001F600e\u0301b";

// Drives TextEditor through its public calls alone and checks the resulting text, caret and
// selection: caret moves and deletions that respect grapheme clusters, repair of invalid UTF-16
// and the length limit, the number, single-line, password and read-only modes, grouped undo, and
// word and line moves. Each test builds its own editors, so no state carries from one to the next.
TEST(TextEditorTest, CaretStopsOnlyOnClusterBoundaries) {
    TextEditor e;
    e.SetText(kMixed);
    std::vector<size_t> stops{e.Caret()};
    e.MoveCaret(TextEditor::Move::TextStart, false);
    stops = {e.Caret()};
    // Six steps from 0 reach the end after four; the last two show that Right at the text's end
    // stays at 6.
    for (int i = 0; i < 6; ++i) {
        e.MoveCaret(TextEditor::Move::Right, false);
        stops.push_back(e.Caret());
    }
    // In kMixed, units 1 and 2 hold the pair and units 3 and 4 hold e and its mark, so the cluster
    // boundaries are 0, 1, 3, 5 and 6.
    EXPECT_EQ(stops, (std::vector<size_t>{0, 1, 3, 5, 6, 6, 6}));
    // Unit 2 lies inside the surrogate pair and unit 4 is the combining mark, so each request
    // snaps back one unit to its cluster's start.
    for (size_t wanted : {2u, 4u}) {
        e.SetCaret(wanted);
        EXPECT_EQ(e.Caret(), wanted - 1) << "inside a pair or before a combining mark";
    }
    e.SetCaret(6);
    e.MoveCaret(TextEditor::Move::Left, false);
    EXPECT_EQ(e.Caret(), 5u);
    e.MoveCaret(TextEditor::Move::Left, false);
    EXPECT_EQ(e.Caret(), 3u);
    // Backspace and Delete take whole clusters.
    e.SetCaret(5);
    // The caret at 5 sits after e plus its acute, so one Backspace removes units 3 and 4 together.
    EXPECT_TRUE(e.Backspace());
    EXPECT_EQ(e.GetText(), u"a\U0001F600b");
    e.SetCaret(1);
    // The caret at 1 is before the pair, so Delete removes both of its units at once.
    EXPECT_TRUE(e.Delete());
    EXPECT_EQ(e.GetText(), u"ab");
    // Shift-extension keeps the anchor; a plain arrow collapses to the selection's edge.
    e.SetCaret(0);
    e.MoveCaret(TextEditor::Move::Right, true);
    e.MoveCaret(TextEditor::Move::Right, true);
    EXPECT_EQ(e.SelectedText(), u"ab");
    // With 0..2 selected, a plain Left lands on the selection's left edge instead of one cluster
    // before the caret.
    e.MoveCaret(TextEditor::Move::Left, false);
    EXPECT_EQ(e.Caret(), 0u);
    EXPECT_FALSE(e.HasSelection());
}

// A limit of 0 means no limit, as the huge editor below shows; the lone high surrogate, the lone
// low one and the trailing unpaired high one each become U+FFFD.
TEST(TextEditorTest, InvalidUtf16IsRepairedAndLongTextsMeetTheLimit) {
    TextEditor e;
    e.SetLimit(0);
    e.SetText(std::u16string{0xD800, u'a', 0xDC00, 0xD83D});
    EXPECT_EQ(e.GetText(), (std::u16string{0xFFFD, u'a', 0xFFFD, 0xFFFD}));

    TextEditor limited; // 120 by default
    EXPECT_EQ(limited.GetLimit(), 120u);
    // The program's 100000 units are cut down to the 120-unit limit.
    limited.SetText(std::u16string(100000, u'x'));
    EXPECT_EQ(limited.GetText().size(), 120u);
    EXPECT_FALSE(limited.Insert(u"y", true)) << "full";
    limited.SetCaret(0);
    // The selection covers units 0..3, so inserting frees exactly 3 units; only "abc" of the six
    // typed units fits, and the text stays at 120.
    limited.SetCaret(3, true);
    EXPECT_TRUE(limited.Insert(u"abcdef")) << "a selection makes room";
    EXPECT_EQ(limited.GetText().substr(0, 4), u"abcx");
    EXPECT_EQ(limited.GetText().size(), 120u);

    // A cut never splits a pair or a combining sequence.
    TextEditor small;
    small.SetLimit(3);
    small.SetText(u"ab");
    // "ab" leaves room for one unit, but the emoji needs two, so nothing is inserted and Insert
    // reports false.
    EXPECT_FALSE(small.Insert(u"\U0001F600"));
    EXPECT_EQ(small.GetText(), u"ab");
    small.SetText(u"a");
    // "a" leaves room for two units: the first e plus acute fits whole, the second cluster is
    // dropped, and Insert still reports true because something went in.
    EXPECT_TRUE(small.Insert(u"e\u0301e\u0301"));
    EXPECT_EQ(small.GetText(), u"ae\u0301");
    // The program's text is cut the same way.
    small.SetText(u"ab\U0001F600");
    EXPECT_EQ(small.GetText(), u"ab");

    TextEditor huge;
    huge.SetLimit(0);
    huge.SetText(std::u16string(100000, u'x'));
    EXPECT_TRUE(huge.Insert(u"y", true));
    EXPECT_EQ(huge.GetText().size(), 100001u);
}

TEST(TextEditorTest, ModesFilterAndGuard) {
    struct Case {
        const char* name;
        bool number, multi;
        std::u16string typed, expected;
    };
    const Case cases[] = {
        {"number only", true, false, u"1a2 3-", u"123"},
        {"single line stops at a break", false, false, u"ab\r\ncd", u"ab"},
        {"multi line unifies breaks", false, true, u"a\r\nb\rc", u"a\nb\nc"},
        {"control characters dropped", false, false, u"a\x01\x1b" u"b\tc", u"ab\tc"},
    };
    for (const Case& c : cases) {
        TextEditor e;
        e.SetNumberOnly(c.number);
        e.SetMultiLine(c.multi);
        // Insert is called without its second argument, so each typed string goes in at once, as a
        // paste would.
        e.Insert(c.typed);
        EXPECT_EQ(e.GetText(), c.expected) << c.name;
    }

    TextEditor secret;
    secret.SetPassword(true);
    // "p", the pair and "ss" make five code units but four characters.
    secret.SetText(u"p\U0001F600ss");
    secret.SelectAll();
    EXPECT_EQ(secret.DisplayText(u'*'), u"****") << "one mask per character";
    // Unit 3 comes after "p" and the two-unit pair, so its display index is 2; FromDisplay maps 2
    // back to unit 3.
    EXPECT_EQ(secret.ToDisplay(3), 2u);
    EXPECT_EQ(secret.FromDisplay(2), 3u);
    EXPECT_EQ(secret.Copy(), u"") << "a password is never copied";
    EXPECT_EQ(secret.Cut(), u"");
    EXPECT_EQ(secret.GetText(), u"p\U0001F600ss");

    TextEditor ro;
    ro.SetReadOnly(true);
    // SetText still works while read-only; only the editing calls below are refused, and Copy
    // still returns the text.
    ro.SetText(u"fixed");
    EXPECT_FALSE(ro.Insert(u"x", true));
    EXPECT_FALSE(ro.Backspace());
    EXPECT_FALSE(ro.Delete());
    ro.SelectAll();
    EXPECT_EQ(ro.Cut(), u"");
    EXPECT_EQ(ro.Copy(), u"fixed");
    EXPECT_EQ(ro.GetText(), u"fixed");
}

TEST(TextEditorTest, UndoAndRedo) {
    TextEditor e;
    // Passing true for each single character makes the three inserts one typed run, which a single
    // Undo removes.
    for (char16_t c : std::u16string(u"abc")) e.Insert(std::u16string(1, c), true);
    e.Insert(u"XY"); // a paste is its own step
    EXPECT_EQ(e.GetText(), u"abcXY");
    EXPECT_TRUE(e.Undo());
    EXPECT_EQ(e.GetText(), u"abc");
    EXPECT_TRUE(e.Undo()) << "the typed run undoes at once";
    EXPECT_EQ(e.GetText(), u"");
    EXPECT_FALSE(e.Undo());
    EXPECT_TRUE(e.Redo());
    EXPECT_EQ(e.GetText(), u"abc");
    // Redo puts the caret at the end of the restored run.
    EXPECT_EQ(e.Caret(), 3u);
    e.SetCaret(1);
    e.SetCaret(2, true);
    // With 1..2 selected, Backspace removes the selection, not the character before the caret.
    EXPECT_TRUE(e.Backspace());
    EXPECT_EQ(e.GetText(), u"ac");
    EXPECT_FALSE(e.CanRedo()) << "a new edit drops what could be redone";
    EXPECT_TRUE(e.Undo());
    EXPECT_EQ(e.GetText(), u"abc");
    EXPECT_EQ(e.SelectedText(), u"b") << "undo restores the selection";
    e.SetText(u"new");
    EXPECT_FALSE(e.CanUndo()) << "the program's text starts a new history";
}

TEST(TextEditorTest, WordsAndLines) {
    TextEditor e;
    e.SetText(u"hello big world");
    struct Pick {
        size_t at;
        std::u16string word;
    };
    // In "hello big world", position 5 is the space itself, so the pick is the space run, and 15
    // is the text's end, which picks the last word.
    for (const Pick& p : {Pick{2, u"hello"}, Pick{5, u" "}, Pick{7, u"big"}, Pick{15, u"world"}}) {
        e.SelectWord(p.at);
        EXPECT_EQ(e.SelectedText(), p.word) << p.at;
    }
    e.SetCaret(0);
    e.MoveCaret(TextEditor::Move::WordRight, false);
    // WordRight from 0 passes "hello" and its following space and stops at 6, the start of "big".
    EXPECT_EQ(e.Caret(), 6u);
    e.MoveCaret(TextEditor::Move::WordRight, true);
    // From 6 the extension stops at 10, the start of "world", so the trailing space is part of the
    // selection.
    EXPECT_EQ(e.SelectedText(), u"big ");
    e.MoveCaret(TextEditor::Move::WordLeft, false);
    EXPECT_EQ(e.Caret(), 6u);

    TextEditor m;
    m.SetMultiLine(true);
    m.SetText(u"one\ntwo\nthree");
    // In "one\ntwo\nthree" unit 5 lies inside "two", which runs from 4 to 7.
    m.SetCaret(5);
    m.MoveCaret(TextEditor::Move::LineStart, false);
    EXPECT_EQ(m.Caret(), 4u);
    // LineEnd stops at 7, before the break, so the selection holds no newline.
    m.MoveCaret(TextEditor::Move::LineEnd, true);
    EXPECT_EQ(m.SelectedText(), u"two");
}

} // namespace
} // namespace Pelta
