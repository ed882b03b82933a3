/*
 * Turns command-line words such as "down:a 50ms up:a" into macro event records and writes records
 * back in the same notation. Key words come from the key names the recorder shows under a US
 * layout, lowercased with spaces made hyphens, and a reverse map from those words to virtual keys
 * is built once. A delay word sets the delay of the event before it.
 */
#include "app/cli/macro_notation.h"

#include "app/cli/model_names.h"
#include "app/core/text_encoding.h"
#include "app/keys/key_codes.h"
#include "app/store/imported_values.h"

#include <charconv>
#include <map>

namespace vantrel {
namespace {

// Every virtual key the layout names, by its normal name; built once from the key names the
// recorder shows, so the notation and the macro page agree.
const std::map<std::string, int>& KeyWords() {
    // The map is a function-local static, so it is built on the first call and then shared.
    static const std::map<std::string, int> words = [] {
        std::map<std::string, int> out;
        for (int vk = 1; vk < 255; ++vk) {
            const std::string word = MacroKeyWord(vk);
            // Keys with no layout name fall back to "vk:N" and stay out of the map, because
            // ParseMacroEvents reads those numerically. Because emplace never overwrites, the
            // first key to claim a name keeps it, including against the modifier names below.
            if (word.rfind("vk:", 0) != 0) out.emplace(NormalName(word), vk);
        }
        // The names people type for the modifiers mean the left-hand keys.
        out.emplace("shift", 160);
        out.emplace("ctrl", 162);
        out.emplace("control", 162);
        out.emplace("alt", 164);
        out.emplace("win", 91);
        out.emplace("super", 91);
        return out;
    }();
    return words;
}

// Takes "NNms" or "Ns": "50ms" gives 50 and "2s" gives 2000. A bare number fails.
bool ParseMilliseconds(const std::string& word, int* ms) {
    std::string digits = word;
    // The "ms" suffix is checked before "s", so "5ms" is never read as seconds.
    if (digits.size() > 2 && digits.compare(digits.size() - 2, 2, "ms") == 0) digits.resize(digits.size() - 2);
    else if (digits.size() > 1 && digits.back() == 's') {
        int seconds = 0;
        digits.pop_back();
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
        // Seconds are limited to 0..31, so the largest value here is 31000 ms.
        if (ec != std::errc() || end != digits.data() + digits.size() || seconds < 0 || seconds > 31) return false;
        *ms = seconds * 1000;
        return true;
    } else {
        return false;
    }
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), *ms);
    return ec == std::errc() && end == digits.data() + digits.size() && *ms >= 0;
}

} // namespace

std::string MacroKeyWord(int virtualKey) {
    UsKeyboardLayout layout;
    std::string name = WideToUtf8(CapturedKeyName(virtualKey, layout).name);
    if (name.empty()) return "vk:" + std::to_string(virtualKey);
    std::string word;
    for (char c : name) word += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word;
}

std::optional<std::vector<MacroEventRecord>> ParseMacroEvents(const std::vector<std::string>& words, std::string* error) {
    std::vector<MacroEventRecord> events;
    for (const std::string& word : words) {
        int ms = 0;
        // Two delays in a row are allowed, and the later one replaces the earlier.
        if (ParseMilliseconds(word, &ms)) {
            if (events.empty()) {
                *error = "a delay comes after an event: '" + word + "' is first";
                return std::nullopt;
            }
            if (ms > kMaxEventDelay) {
                *error = "a delay is at most " + std::to_string(kMaxEventDelay) + " ms, not '" + word + "'";
                return std::nullopt;
            }
            events.back().delay_time = ms;
            continue;
        }
        const size_t colon = word.find(':');
        // Only the first colon splits the word, so "down:vk:65" gives action "down" and key
        // "vk:65".
        const std::string action = word.substr(0, colon), key = colon == std::string::npos ? "" : word.substr(colon + 1);
        const bool down = action == "down" || action == "press", up = action == "up" || action == "release";
        if ((!down && !up) || key.empty()) {
            *error = "the word '" + word + "' is not an event: write down:KEY, up:KEY or a delay such as 50ms";
            return std::nullopt;
        }
        int vk = 0;
        if (key.rfind("vk:", 0) == 0) {
            auto [end, ec] = std::from_chars(key.data() + 3, key.data() + key.size(), vk);
            // Accepts only 1..254 with no trailing characters. Anything else leaves vk at 0 and is
            // reported as an unknown key.
            if (ec != std::errc() || end != key.data() + key.size() || vk < 1 || vk > 254) vk = 0;
        } else if (auto it = KeyWords().find(NormalName(key)); it != KeyWords().end()) {
            vk = it->second;
        }
        if (!vk) {
            *error = "there is no key '" + key + "': use names such as a, f5, enter, left-ctrl or space";
            return std::nullopt;
        }
        MacroEventRecord e;
        e.type = down ? kMacroPress : kMacroRelease;
        e.value = vk;
        e.desc = CapturedKeyName(vk, UsKeyboardLayout()).name;
        events.push_back(e);
    }
    if (events.empty()) {
        *error = "a macro needs at least one event, such as down:a 50ms up:a";
        return std::nullopt;
    }
    return events;
}

std::string FormatMacroEvents(const std::vector<MacroEventRecord>& events) {
    std::string out;
    for (const MacroEventRecord& e : events) {
        if (!out.empty()) out += ' ';
        // Other event types print as "eventN:", which ParseMacroEvents rejects. Only press and
        // release therefore read back.
        out += e.type == kMacroPress ? "down:" : e.type == kMacroRelease ? "up:" : "event" + std::to_string(e.type) + ":";
        out += MacroKeyWord(e.value);
        // A zero delay is left out of the text.
        if (e.delay_time > 0) out += " " + std::to_string(e.delay_time) + "ms";
    }
    return out;
}

} // namespace vantrel
