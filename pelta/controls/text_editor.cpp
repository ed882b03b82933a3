/*
 * Keeps an edit box's UTF-16 text, caret and anchor, and finds cluster and word boundaries through
 * TextBoundaries, which maps Pango's per-character attributes back to UTF-16 indices. Full-text
 * boundaries are cached in attrs_ and marked stale on every change; IsCursorPosition uses that
 * cache when it is valid and otherwise analyses a small window around the index. Every change goes
 * through Replace, which records an Edit for undo and clears redo, and then through Apply; Undo
 * and Redo run the same Edit backward or forward. Insert filters its input by the modes and the
 * limit before it reaches Replace.
 */
#include "pelta/controls/text_editor.h"

#include <pango/pango.h>

#include <algorithm>

#include "pelta/core/text.h"

namespace Pelta {

namespace {

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// How far around an index cluster boundaries are looked for: clusters are local, so a window of
// this many units either side decides them without analysing the whole text.
constexpr size_t kWindow = 32;

} // namespace

// A high surrogate followed by a low one is a pair and both are kept (i skips the low); any other
// surrogate becomes U+FFFD: D800 0041 gives FFFD 0041, and DC00 D800 DC00 gives FFFD D800 DC00.
std::u16string TextEditor::Repair(std::u16string_view text) {
    std::u16string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        if (IsHigh(out[i]) && i + 1 < out.size() && IsLow(out[i + 1])) {
            ++i;
        } else if (IsHigh(out[i]) || IsLow(out[i])) {
            out[i] = 0xFFFD;
        }
    }
    return out;
}

// Pango gives one attribute per code point plus one for the end; the loop steps a code point at a
// time (two units for a pair), so each attribute lands where its code point starts. For a, a pair,
// b (4 units) entries go to 0, 1, 3 and 4, and index 2 stays 0.
std::vector<unsigned char> TextBoundaries(std::u16string_view input) {
    const std::u16string text = TextEditor::Repair(input);
    std::vector<unsigned char> out(text.size() + 1, 0);
    if (text.empty()) {
        out[0] = 1;
        return out;
    }
    const std::string utf8 = ToUtf8(text);
    const glong chars = g_utf8_strlen(utf8.data(), static_cast<gssize>(utf8.size()));
    std::vector<PangoLogAttr> attrs(static_cast<size_t>(chars) + 1);
    pango_get_log_attrs(utf8.data(), static_cast<int>(utf8.size()), -1, pango_language_get_default(), attrs.data(),
                        static_cast<int>(attrs.size()));
    size_t unit = 0;
    for (size_t c = 0; c < attrs.size() && unit <= text.size(); ++c) {
        unsigned char bits = 0;
        if (attrs[c].is_cursor_position) bits |= 1;
        if (attrs[c].is_word_start) bits |= 2;
        if (attrs[c].is_word_end) bits |= 4;
        out[unit] = bits;
        if (unit < text.size()) unit += IsHigh(text[unit]) && unit + 1 < text.size() ? 2 : 1;
        else break;
    }
    // Both ends are cursor positions whatever Pango reports.
    out[0] |= 1;
    out[text.size()] |= 1;
    return out;
}

// --- modes and text ---------------------------------------------------------------------------

void TextEditor::SetLimit(size_t limit) {
    limit_ = limit;
    // Going through SetText cuts on a cluster boundary, but it also puts the caret at the end and
    // clears the undo history.
    if (limit_ && text_.size() > limit_) SetText(std::u16string(text_));
}

void TextEditor::SetText(std::u16string_view text) {
    text_ = Repair(text);
    // With limit 3, "ab" plus a surrogate pair (4 units) is cut to "ab", since index 3 falls
    // inside the pair.
    if (limit_ && text_.size() > limit_) text_.resize(FitCut(text_, limit_));
    attrsValid_ = false;
    caret_ = anchor_ = text_.size();
    composition_.clear();
    EmptyUndoBuffer();
}

std::u16string TextEditor::DisplayText(char16_t passwordChar) const {
    if (!password_) return text_;
    return std::u16string(ToDisplay(text_.size()), passwordChar);
}

size_t TextEditor::ToDisplay(size_t index) const {
    if (!password_) return index;
    size_t n = 0;
    // Low surrogates are not counted, so a pair is one display character: for a, a pair, b,
    // ToDisplay(3) is 2.
    for (size_t i = 0; i < index && i < text_.size(); ++i)
        if (!IsLow(text_[i])) ++n;
    return n;
}

size_t TextEditor::FromDisplay(size_t displayIndex) const {
    if (!password_) return std::min(displayIndex, text_.size());
    size_t i = 0;
    // Steps one code point per display index and stops at the end of the text; FromDisplay(2) on
    // that text gives 3.
    for (size_t n = 0; n < displayIndex && i < text_.size(); ++n) i += IsHigh(text_[i]) && i + 1 < text_.size() ? 2 : 1;
    return i;
}

// --- boundaries -------------------------------------------------------------------------------

const std::vector<unsigned char>& TextEditor::Attrs() const {
    // Computed on first use after a change and kept until the next one.
    if (!attrsValid_) {
        attrs_ = TextBoundaries(text_);
        attrsValid_ = true;
    }
    return attrs_;
}

bool TextEditor::IsCursorPosition(size_t index) const {
    if (index == 0 || index == text_.size()) return true;
    if (index > text_.size()) return false;
    if (IsLow(text_[index])) return false;
    if (attrsValid_) return attrs_[index] & 1;
    // Without a valid cache only kWindow units either side are analysed: for index 100 of a long
    // text that is units 68 to 132, and the answer is entry 32 of the window.
    size_t from = index > kWindow ? index - kWindow : 0;
    size_t to = std::min(text_.size(), index + kWindow);
    // An edge that would split a surrogate pair is widened by one unit, or Repair would turn the
    // lone half into U+FFFD and change the boundaries.
    if (from > 0 && IsLow(text_[from])) --from;
    if (to < text_.size() && IsLow(text_[to])) ++to;
    return TextBoundaries(std::u16string_view(text_).substr(from, to - from))[index - from] & 1;
}

size_t TextEditor::NextStop(size_t index) const {
    // Scans at most 2 * kWindow units and returns the end of that range when no stop lies in it.
    if (index >= text_.size()) return text_.size();
    const size_t to = std::min(text_.size(), index + 2 * kWindow);
    for (size_t i = index + 1; i <= to; ++i)
        if (IsCursorPosition(i)) return i;
    return to;
}

size_t TextEditor::PrevStop(size_t index) const {
    if (index == 0) return 0;
    index = std::min(index, text_.size());
    const size_t from = index > 2 * kWindow ? index - 2 * kWindow : 0;
    // from itself is not tested; it is the fallback when no stop is found.
    for (size_t i = index - 1; i > from; --i)
        if (IsCursorPosition(i)) return i;
    return from;
}

size_t TextEditor::FitCut(std::u16string_view s, size_t n) {
    if (n >= s.size()) return s.size();
    // Only the first n + kWindow units are analysed; then n backs off to the nearest cursor
    // position, reaching 0 at worst.
    const std::vector<unsigned char> b = TextBoundaries(s.substr(0, std::min(s.size(), n + kWindow)));
    while (n > 0 && !(b[n] & 1)) --n;
    return n;
}

// --- caret and selection ----------------------------------------------------------------------

std::u16string TextEditor::SelectedText() const {
    return text_.substr(SelectionStart(), SelectionEnd() - SelectionStart());
}

void TextEditor::SetCaret(size_t index, bool extend) {
    index = std::min(index, text_.size());
    // Snapping back keeps the caret out of a cluster.
    if (!IsCursorPosition(index)) index = PrevStop(index);
    caret_ = index;
    if (!extend) anchor_ = index;
}

void TextEditor::Select(size_t anchor, size_t caret) {
    // The first call puts both ends at anchor; the second moves only the caret.
    SetCaret(anchor);
    SetCaret(caret, true);
}

void TextEditor::SelectAll() {
    anchor_ = 0;
    caret_ = text_.size();
}

void TextEditor::SelectWord(size_t index) {
    if (text_.empty()) return;
    index = std::min(index, text_.size());
    // At the end there is no character to the right, so the word before it is taken.
    if (index == text_.size()) index = PrevStop(index);
    const std::vector<unsigned char>& a = Attrs();
    size_t start = index;
    while (start > 0 && !(a[start] & 6)) --start;
    size_t end = index + 1;
    while (end < text_.size() && !(a[end] & 6)) ++end;
    anchor_ = start;
    caret_ = end;
    // The end found can fall inside a cluster, so the caret goes on to the next stop.
    if (!IsCursorPosition(caret_)) caret_ = NextStop(caret_);
}

void TextEditor::MoveCaret(Move move, bool extend) {
    // A plain Left or Right with a selection lands on the selection's edge.
    if (!extend && HasSelection() && (move == Move::Left || move == Move::Right)) {
        SetCaret(move == Move::Left ? SelectionStart() : SelectionEnd());
        return;
    }
    size_t to = caret_;
    switch (move) {
    case Move::Left: to = PrevStop(caret_); break;
    case Move::Right: to = NextStop(caret_); break;
    case Move::WordLeft: {
        const std::vector<unsigned char>& a = Attrs();
        // Word moves start one unit away, so a caret already on a word start still moves; in "ab
        // cd" WordRight from 0 passes 1 and 2 and stops at 3.
        to = caret_ > 0 ? caret_ - 1 : 0;
        while (to > 0 && !(a[to] & 2)) --to;
        break;
    }
    case Move::WordRight: {
        const std::vector<unsigned char>& a = Attrs();
        to = std::min(caret_ + 1, text_.size());
        while (to < text_.size() && !(a[to] & 2)) ++to;
        break;
    }
    case Move::LineStart:
        if (!multiLine_) {
            to = 0;
        } else {
            // Searching from caret - 1 keeps a caret just after a newline where it is; caret 0 is
            // handled apart since caret - 1 would wrap.
            const size_t nl = caret_ == 0 ? std::u16string::npos : text_.rfind(u'\n', caret_ - 1);
            to = nl == std::u16string::npos ? 0 : nl + 1;
        }
        break;
    case Move::LineEnd:
        if (!multiLine_) {
            to = text_.size();
        } else {
            const size_t nl = text_.find(u'\n', caret_);
            to = nl == std::u16string::npos ? text_.size() : nl;
        }
        break;
    case Move::TextStart: to = 0; break;
    case Move::TextEnd: to = text_.size(); break;
    }
    SetCaret(to, extend);
}

// --- editing ----------------------------------------------------------------------------------

void TextEditor::Apply(const Edit& e, bool forward) {
    if (forward) {
        // The caret ends after the inserted text, with no selection.
        text_.replace(e.at, e.removed.size(), e.inserted);
        caret_ = anchor_ = e.at + e.inserted.size();
    } else {
        text_.replace(e.at, e.inserted.size(), e.removed);
        // Undoing restores the caret and anchor from before the edit, clamped to the text.
        caret_ = std::min(e.caretBefore, text_.size());
        anchor_ = std::min(e.anchorBefore, text_.size());
    }
    attrsValid_ = false;
}

void TextEditor::Replace(size_t at, size_t length, std::u16string_view with, bool typing) {
    // Any new edit drops the redo history.
    Edit e{at, text_.substr(at, length), std::u16string(with), caret_, anchor_, typing};
    redo_.clear();
    if (typing && length == 0 && !undo_.empty()) {
        Edit& last = undo_.back();
        // A pure insertion continuing the last typed edit is appended to it, so the run undoes as
        // one step and Undo returns the caret to where the run began.
        if (last.typing && last.at + last.inserted.size() == at) {
            last.inserted += with;
            Apply({at, {}, std::u16string(with), caret_, anchor_, true}, true);
            return;
        }
    }
    Apply(e, true);
    undo_.push_back(std::move(e));
    // At most kUndoDepth entries are kept; the oldest goes first.
    if (undo_.size() > kUndoDepth) undo_.erase(undo_.begin());
}

bool TextEditor::Insert(std::u16string_view input, bool typed) {
    if (readOnly_) return false;
    std::u16string text = Repair(input);
    if (!multiLine_) {
        const size_t br = text.find_first_of(u"\r\n");
        // Single-line input keeps only what precedes the first line break: "ab\ncd" becomes "ab".
        if (br != std::u16string::npos) text.resize(br);
    } else {
        // CRLF and a lone CR both become LF: "a\r\nb\rc" becomes "a\nb\nc".
        std::u16string unified;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == u'\r') {
                unified += u'\n';
                if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            } else {
                unified += text[i];
            }
        }
        text = std::move(unified);
    }
    // Control characters other than line feeds (multi-line) and tabs are not text.
    std::erase_if(text, [&](char16_t c) {
        // Number-only input keeps ASCII digits alone, not even line breaks or tabs.
        if (numberOnly_) return c < u'0' || c > u'9';
        return c < 0x20 && !(c == u'\n' && multiLine_) && c != u'\t';
    });
    const size_t selection = SelectionEnd() - SelectionStart();
    if (limit_) {
        // Room is the limit less the text kept outside the selection: limit 10, 8 units with 2
        // selected leaves 4.
        const size_t kept = text_.size() - selection;
        const size_t room = limit_ > kept ? limit_ - kept : 0;
        text.resize(FitCut(text, room));
    }
    // Input filtered to nothing records no undo step.
    if (text.empty()) return false;
    Replace(SelectionStart(), selection, text, typed && selection == 0);
    // Text that joins what follows (a combining mark before it) keeps the caret on a boundary.
    if (!IsCursorPosition(caret_)) caret_ = anchor_ = NextStop(caret_);
    return true;
}

bool TextEditor::DeleteSelection() {
    if (readOnly_ || !HasSelection()) return false;
    Replace(SelectionStart(), SelectionEnd() - SelectionStart(), u"", false);
    return true;
}

bool TextEditor::Backspace() {
    if (readOnly_) return false;
    if (HasSelection()) return DeleteSelection();
    if (caret_ == 0) return false;
    // Removes the whole cluster before the caret, so a surrogate pair goes at once.
    const size_t from = PrevStop(caret_);
    Replace(from, caret_ - from, u"", false);
    return true;
}

bool TextEditor::Delete() {
    if (readOnly_) return false;
    if (HasSelection()) return DeleteSelection();
    if (caret_ >= text_.size()) return false;
    const size_t to = NextStop(caret_);
    Replace(caret_, to - caret_, u"", false);
    return true;
}

std::u16string TextEditor::Copy() const { return password_ ? std::u16string() : SelectedText(); }

std::u16string TextEditor::Cut() {
    // Password and read-only modes yield nothing and delete nothing.
    if (password_ || readOnly_) return {};
    std::u16string out = SelectedText();
    DeleteSelection();
    return out;
}

bool TextEditor::Undo() {
    if (readOnly_ || undo_.empty()) return false;
    // The edit moves to redo; Redo applies it forward again, leaving the caret after its inserted
    // text.
    Edit e = std::move(undo_.back());
    undo_.pop_back();
    Apply(e, false);
    redo_.push_back(std::move(e));
    return true;
}

bool TextEditor::Redo() {
    if (readOnly_ || redo_.empty()) return false;
    Edit e = std::move(redo_.back());
    redo_.pop_back();
    Apply(e, true);
    undo_.push_back(std::move(e));
    return true;
}

void TextEditor::EmptyUndoBuffer() {
    undo_.clear();
    redo_.clear();
}

} // namespace Pelta
