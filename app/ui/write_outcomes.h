// What the window knows about the device writes it asked for: which did not reach the keyboard
// (until a later write of the same kind does), and the message that says what and why.
#pragma once

#include "app/device/hid_device_list.h"

#include <optional>
#include <set>
#include <string>

namespace vantrel {
class LanguageTexts;
}

namespace vantrel::ui {

class WriteOutcomes {
public:
    enum class Group { kKeys, kLighting };

    explicit WriteOutcomes(const LanguageTexts& texts) : texts_(texts) {}

    // A write job ended. Returns the message to show when the keyboard did not take it.
    std::optional<std::u16string> Record(int task, WriteFailure failure);
    // The mark of the page on tab `tab`: empty when everything it shows is on the keyboard.
    std::u16string Mark(int tab) const;
    // "unsent keys lighting" (the groups not on the keyboard, none: "unsent").
    std::string Describe() const;
    bool Unsent(Group group) const { return unsent_.count(group) != 0; }

private:
    const LanguageTexts& texts_;
    std::set<Group> unsent_;
};

} // namespace vantrel::ui
