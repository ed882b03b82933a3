/*
 * Assigns functions to keys of the current profile's base layer (fn_layer 0) and keeps the key
 * page in step with the store. A key is chosen with SelectKey; menu commands and list clicks build
 * a KeyFunctionRecord that ApplyKeyFunction saves for that key, then it marks the key, highlights
 * the matching list item and queues a write to the keyboard. selectedKey_ 0 means no key is
 * selected, and every action on a key returns early in that case. Refresh and RestoreDefaultKeys
 * rebuild all marks from the store and drop the selection.
 */
#include "app/keys/key_assignments.h"

#include "app/keys/key_codes.h"

namespace vantrel {
namespace {

constexpr int kFnRefusedText = 365, kFnRefusedCaption = 366;
constexpr int kTooManyComplexText = 363, kTooManyComplexCaption = 364;
constexpr int kTooManyListText = 367, kTooManyListCaption = 368;
constexpr int kRestoreText = 165, kRestoreCaption = 166;
constexpr int kChooseKeyText = 800, kChooseKeyCaption = 801;
constexpr int kUnselectableCode = 255;

// Tip titles by kind; 0: no tip.
int TipTitleText(int kind) {
    // Both list kinds share one title; a kind returning 0 gets no tip text from TipOf.
    switch (kind) {
    case kDisabled: return 202;
    case kListCode: case kListCodeHigh: return 205;
    case kMacro: return 206;
    case kFurtherList: return 207;
    case kSecondFurtherList: return 208;
    case kShortcut: return 209;
    case kLaunchProgram: return 210;
    case kOpenAddress: return 211;
    case kTypeText: return 212;
    default: return 0;
    }
}

// Only these further-list values have a label; any other gives 0 and the tip stays without text.
int FurtherListLabel(int value) {
    switch (value) {
    case 1: return 220;
    case 2: return 222;
    case 3: return 223;
    case 7: return 227;
    case 8: return 228;
    default: return 0;
    }
}

} // namespace

KeyAssignments::KeyAssignments(Store& store, const LanguageTexts& texts, KeyPage& page,
                               std::function<std::u16string(int)> macroName)
    : store_(store), texts_(texts), page_(page), macroName_(std::move(macroName)) {}

bool KeyAssignments::SelectKey(int keyCode) {
    // The Fn key is refused: the selection is cleared and false returned, so callers see no key
    // selected.
    if (keyCode == kFnKeyCode) {
        page_.ShowMessage(kFnRefusedText, kFnRefusedCaption);
        page_.ClearSelection();
        selectedKey_ = 0;
        return false;
    }
    selectedKey_ = keyCode;
    KeyFunctionRecord row;
    // The list shows this key's function, not the one of the key chosen before.
    if (store_.GetKeyFunction(profile_, 0, keyCode, &row) && row.macro_type == kListCode)
        page_.HighlightListItem(row.macro_value, row.macro_value2, row.macro_value3);
    else
        page_.HighlightListItem(0, 0, 0);
    return true;
}

void KeyAssignments::Deselect() {
    selectedKey_ = 0;
    page_.ClearSelection();
}

// Counts rows of the profile's base layer, the selected key's current row included.
int KeyAssignments::CountKinds(bool complex) const {
    std::vector<KeyFunctionRecord> rows;
    // A refused read counts nothing; the save that follows meets the same store and says why.
    (void)store_.ListKeyFunctions(profile_, 0, &rows);
    int count = 0;
    for (const KeyFunctionRecord& r : rows)
        if (complex ? IsComplexKind(r.macro_type) : IsListKind(r.macro_type)) ++count;
    return count;
}

void KeyAssignments::OnMenuCommand(int command) {
    if (selectedKey_ == 0) return;
    KeyFunctionRecord record;
    switch (command) {
    // A default-constructed record goes to the store as it is; the store's answer decides between
    // the reset and the marked branch of ApplyKeyFunction.
    case kMenuOwnFunction:
        ApplyKeyFunction(record);
        break;
    case kMenuDisable:
        record.macro_type = kDisabled;
        record.macro_value = 1;
        record.macro_desc = texts_.GetLanguageText(kDisabledText);
        ApplyKeyFunction(record);
        break;
    case kMenuMacro:
    case kMenuShortcut:
        // Greater than the maximum minus one means the limit is already reached, so one more
        // complex function is refused before the dialog opens.
        if (CountKinds(true) > kMaxComplexFunctions - 1) {
            page_.ShowMessage(kTooManyComplexText, kTooManyComplexCaption);
            return;
        }
        if (page_.RunAssignmentDialog(command == kMenuMacro ? kMacro : kShortcut, selectedKey_)) {
            page_.QueueWriteKeys(true); // the selected key's slot: before the refresh drops the selection
            Refresh();
        }
        break;
    default:
        break;
    }
}

void KeyAssignments::ChooseListItem(int value, int value2, int value3, std::u16string_view label) {
    if (selectedKey_ == 0) {
        page_.ShowMessage(kChooseKeyText, kChooseKeyCaption);
        page_.HighlightListItem(0, 0, 0); // the click chose nothing
        return;
    }
    if (selectedKey_ == kUnselectableCode) {
        page_.ShowMessage(kFnRefusedText, kFnRefusedCaption);
        return;
    }
    if (CountKinds(false) >= kMaxListFunctions) {
        page_.ShowMessage(kTooManyListText, kTooManyListCaption);
        return;
    }
    KeyFunctionRecord record;
    // Values below kHighListValue are stored as kListCode, the rest as kListCodeHigh.
    record.macro_type = value < kHighListValue ? kListCode : kListCodeHigh;
    record.macro_value = value;
    record.macro_value2 = value2;
    record.macro_value3 = value3;
    record.macro_desc = std::u16string(label);
    ApplyKeyFunction(record);
}

void KeyAssignments::ApplyKeyFunction(KeyFunctionRecord record) {
    // Profile, layer and key always overwrite what the caller put into the record.
    record.profile = profile_;
    record.fn_layer = 0;
    record.key_code = selectedKey_;
    const int saved = store_.SaveKeyFunction(record);
    // On failure the stored row is read again so the list highlight shows the key's real function,
    // not the refused one.
    if (saved == kKeyFunctionFailed) {
        // Nothing changed: the key keeps its stored function and mark, the keyboard its table.
        page_.ShowError(Store::LastError());
        KeyFunctionRecord stored;
        if (store_.GetKeyFunction(profile_, 0, selectedKey_, &stored) && IsListKind(stored.macro_type))
            page_.HighlightListItem(stored.macro_value, stored.macro_value2, stored.macro_value3);
        else
            page_.HighlightListItem(0, 0, 0);
        return;
    }
    if (saved == kKeyFunctionReset) {
        page_.UnmarkKey(selectedKey_);
    } else {
        auto [title, text] = TipOf(record, false);
        page_.MarkKey(selectedKey_, title, text);
        if (IsListKind(record.macro_type))
            page_.HighlightListItem(record.macro_value, record.macro_value2, record.macro_value3);
        else
            page_.HighlightListItem(0, 0, 0); // a macro or a disabled key: no list item is its function
    }
    page_.QueueWriteKeys(true); // the selected key's slot
    // Deselect comes after QueueWriteKeys so the queued write still addresses the reset key.
    if (saved == kKeyFunctionReset) Deselect();
}

void KeyAssignments::RestoreDefaultKeys() {
    if (!page_.AskYesNo(kRestoreText, kRestoreCaption)) return;
    // A failed delete returns before the page changes at all.
    if (!store_.DeleteProfileKeyFunctions(profile_)) {
        page_.ShowError(Store::LastError());
        return; // the keys keep their stored functions, and the keyboard keeps them too
    }
    page_.SelectFirstColourSet();
    Refresh();
    // The write is queued after Refresh, with false rather than the single-key true used
    // elsewhere.
    page_.QueueWriteKeys(false);
}

// For a record just saved the tip text is its stored description (none for a disabled key); from
// Refresh it is derived from the values, e.g. a shortcut with value 3 shows language text
// kShortcutLabelBase + 3 and a macro shows the name callback's result when one is set.
std::pair<std::u16string, std::u16string> KeyAssignments::TipOf(const KeyFunctionRecord& row, bool fromRefresh) const {
    const int title = TipTitleText(row.macro_type);
    if (title == 0) return {};
    if (!fromRefresh) return {texts_.GetLanguageText(title), row.macro_type == kDisabled ? u"" : row.macro_desc};
    std::u16string text;
    switch (row.macro_type) {
    case kDisabled: break;
    case kMacro: text = macroName_ ? macroName_(row.macro_value) : row.macro_desc; break;
    case kFurtherList:
        if (int label = FurtherListLabel(row.macro_value)) text = texts_.GetLanguageText(label);
        break;
    case kShortcut: text = texts_.GetLanguageText(kShortcutLabelBase + row.macro_value); break;
    default: text = row.macro_desc; break;
    }
    return {texts_.GetLanguageText(title), text};
}

void KeyAssignments::Refresh() {
    // Selection and all marks are cleared first, so a key without a row ends up unmarked; every
    // row is marked, even one whose kind gives an empty tip.
    selectedKey_ = 0;
    page_.ClearMarks();
    std::vector<KeyFunctionRecord> rows;
    // A refused read marks nothing; the window names the refusal after the handler.
    (void)store_.ListKeyFunctions(profile_, 0, &rows);
    for (const KeyFunctionRecord& row : rows) {
        auto [title, text] = TipOf(row, true);
        page_.MarkKey(row.key_code, title, text);
    }
}

} // namespace vantrel
