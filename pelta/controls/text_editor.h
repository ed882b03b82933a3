// TextEditor: the editing engine behind Pelta's edit boxes. A plain object with no pixels: UTF-16
// text, caret and selection, undo and redo, and the modes of an edit box (length limit, number
// only, password, read-only, single or multiple lines).
//
// Invariants: the text is valid UTF-16 (lone surrogates become U+FFFD on the way in), never longer
// than the limit, and the caret and the selection anchor sit on cursor positions (grapheme-cluster
// boundaries, as Pango finds them): never inside a surrogate pair or a combining sequence.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "pelta/core/api.h"

namespace Pelta {

class PELTA_API TextEditor {
public:
    static constexpr size_t kDefaultLimit = 120;
    static constexpr size_t kUndoDepth = 100;

    // --- modes -----------------------------------------------------------------------------
    // 0: no limit. A shorter limit cuts the text.
    void SetLimit(size_t limit);
    size_t GetLimit() const { return limit_; }
    void SetNumberOnly(bool on) { numberOnly_ = on; }
    bool IsNumberOnly() const { return numberOnly_; }
    void SetPassword(bool on) { password_ = on; }
    bool IsPassword() const { return password_; }
    void SetReadOnly(bool on) { readOnly_ = on; }
    bool IsReadOnly() const { return readOnly_; }
    void SetMultiLine(bool on) { multiLine_ = on; }
    bool IsMultiLine() const { return multiLine_; }

    // --- text ------------------------------------------------------------------------------
    // Replaces everything (the program setting the text, also in read-only mode): invalid UTF-16
    // is repaired, the limit applies, the caret goes to the end and the undo history is cleared.
    void SetText(std::u16string_view text);
    const std::u16string& GetText() const { return text_; }
    // What is shown: the text, or one password character per code point.
    std::u16string DisplayText(char16_t passwordChar) const;
    // The display index of a text index (they differ only in password mode).
    size_t ToDisplay(size_t index) const;
    size_t FromDisplay(size_t displayIndex) const;

    // --- caret and selection ---------------------------------------------------------------
    size_t Caret() const { return caret_; }
    size_t Anchor() const { return anchor_; }
    size_t SelectionStart() const { return caret_ < anchor_ ? caret_ : anchor_; }
    size_t SelectionEnd() const { return caret_ < anchor_ ? anchor_ : caret_; }
    bool HasSelection() const { return caret_ != anchor_; }
    std::u16string SelectedText() const;
    // Moves the caret to the cursor position at or before index; extend keeps the anchor.
    void SetCaret(size_t index, bool extend = false);
    void Select(size_t anchor, size_t caret);
    void SelectAll();
    // The word (or run of spaces or punctuation) around index.
    void SelectWord(size_t index);
    enum class Move { Left, Right, WordLeft, WordRight, LineStart, LineEnd, TextStart, TextEnd };
    void MoveCaret(Move move, bool extend);

    // --- editing: false when nothing changed ---------------------------------------------
    // Typing (typed: a run of typed characters undoes as one step) or pasting: filtered by the
    // modes, cut to the room the limit leaves.
    bool Insert(std::u16string_view text, bool typed = false);
    bool Backspace();
    bool Delete();
    bool DeleteSelection();
    // The selection for the clipboard: empty in password mode (it would reveal the password).
    std::u16string Copy() const;
    std::u16string Cut();
    bool Undo();
    bool Redo();
    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    void EmptyUndoBuffer();

    // --- input-method composition (shown at the caret, not yet part of the text) -------------
    void SetComposition(std::u16string_view text) { composition_ = text; }
    const std::u16string& Composition() const { return composition_; }

    // Cursor positions (grapheme-cluster boundaries) of the text, 0 and size() included.
    bool IsCursorPosition(size_t index) const;
    // Valid UTF-16: unpaired surrogates replaced by U+FFFD.
    static std::u16string Repair(std::u16string_view text);

private:
    struct Edit {
        size_t at;
        std::u16string removed;
        std::u16string inserted;
        size_t caretBefore, anchorBefore;
        bool typing; // a run of typed characters undoes as one step
    };
    void Replace(size_t at, size_t length, std::u16string_view with, bool typing);
    void Apply(const Edit& e, bool forward);
    const std::vector<unsigned char>& Attrs() const; // per index: 1 cursor stop, 2 word start, 4 word end
    size_t PrevStop(size_t index) const;
    size_t NextStop(size_t index) const;
    // Largest cut of s no longer than n units that ends on a cursor position of s.
    static size_t FitCut(std::u16string_view s, size_t n);

    std::u16string text_;
    std::u16string composition_;
    size_t caret_ = 0;
    size_t anchor_ = 0;
    size_t limit_ = kDefaultLimit;
    bool numberOnly_ = false;
    bool password_ = false;
    bool readOnly_ = false;
    bool multiLine_ = false;
    std::vector<Edit> undo_;
    std::vector<Edit> redo_;
    mutable std::vector<unsigned char> attrs_;
    mutable bool attrsValid_ = false;
};

// Cursor and word boundaries of a UTF-16 text through Pango, one entry per index 0..size():
// bit 1 cursor position, 2 word start, 4 word end.
PELTA_API std::vector<unsigned char> TextBoundaries(std::u16string_view text);

} // namespace Pelta
