/*
 * Keeps the set of write groups whose last write failed and turns each failed write into a
 * translated message. Record updates the set (a success clears its groups, a failure adds them),
 * while Mark and Describe only read it.
 */
#include "app/ui/write_outcomes.h"

#include "app/core/device_task_queue.h"
#include "app/core/language.h"
#include "app/ui/page_host.h"

namespace vantrel::ui {
namespace {

constexpr int kTextKeys = 771, kTextLight = 772, kTextKeyColours = 773, kTextReset = 774;
constexpr int kTextGone = 775, kTextRefused = 776, kTextNoKeyboard = 777, kTextStored = 778;
constexpr int kTextKeysMark = 779, kTextLightMark = 780;

// Puts `value` at the first %s, or appends it after a space when the text has none.
std::u16string Fill(std::u16string text, const std::u16string& value) {
    if (const size_t at = text.find(u"%s"); at != std::u16string::npos) return text.replace(at, 2, value);
    return text + u" " + value;
}

} // namespace

std::optional<std::u16string> WriteOutcomes::Record(int task, WriteFailure failure) {
    std::set<Group> groups;
    int what = 0;
    switch (task) {
    case kWriteKeys: groups = {Group::kKeys}, what = kTextKeys; break;
    case kApplyLight: groups = {Group::kLighting}, what = kTextLight; break;
    case kWriteKeyColours: groups = {Group::kLighting}, what = kTextKeyColours; break;
    // A factory reset covers both groups, so it clears or marks keys and lighting at once.
    case kFactoryReset: groups = {Group::kKeys, Group::kLighting}, what = kTextReset; break;
    default: return std::nullopt;
    }
    // Example: a failed light write followed by a successful key write leaves only lighting
    // unsent.
    if (failure == WriteFailure::kNone) {
        for (Group g : groups) unsent_.erase(g);
        return std::nullopt;
    }
    unsent_.insert(groups.begin(), groups.end());
    // Any failure other than kGone and kNoKeyboard is reported as refused.
    const int why = failure == WriteFailure::kGone ? kTextGone : failure == WriteFailure::kNoKeyboard ? kTextNoKeyboard
                                                                                                    : kTextRefused;
    std::u16string message = Fill(texts_.GetLanguageText(what), texts_.GetLanguageText(why));
    // A reset is not sent again by itself; everything else is stored and follows the keyboard.
    if (task != kFactoryReset) message += u"\n" + texts_.GetLanguageText(kTextStored);
    return message;
}

std::u16string WriteOutcomes::Mark(int tab) const {
    // The keys and macros tabs both show the keys mark.
    if ((tab == kKeysTab || tab == kMacrosTab) && Unsent(Group::kKeys)) return texts_.GetLanguageText(kTextKeysMark);
    if (tab == kLightTab && Unsent(Group::kLighting)) return texts_.GetLanguageText(kTextLightMark);
    return {};
}

std::string WriteOutcomes::Describe() const {
    std::string out = "unsent";
    if (Unsent(Group::kKeys)) out += " keys";
    if (Unsent(Group::kLighting)) out += " lighting";
    return out;
}

} // namespace vantrel::ui
