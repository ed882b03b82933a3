/*
 * Turns what a user types for a model, a connection or a light mode into the values the device
 * configuration uses. Every comparison goes through NormalName, so typed text and configured names
 * are folded the same way before FindModel tries a full name, a last word or a device type number.
 */
#include "app/cli/model_names.h"

#include "app/core/text_encoding.h"
#include "app/device/hid_device_list.h"

#include <cctype>
#include <iterator>

namespace vantrel {

// Folding drops spaces, underscores and dashes and lowers the rest byte by byte, so "Left_Ctrl"
// gives "leftctrl".
std::string NormalName(std::string_view text) {
    std::string out;
    for (char ch : text)
        if (ch != ' ' && ch != '_' && ch != '-') out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

const ModelRecord* FindModel(const DeviceInfo& info, std::string_view text) {
    const std::string wanted = NormalName(text);
    // Text that folds to nothing, such as "--", finds no model instead of matching a name whose
    // part after its last space folds to nothing.
    if (wanted.empty()) return nullptr;
    // The first model in the order of Models() that matches is returned.
    for (const ModelRecord& m : info.Models()) {
        const std::string name = WideToUtf8(m.name);
        const size_t space = name.rfind(' ');
        // For "Vantrel K100", "vantrelk100" matches the full name and "k100" the last word; "100"
        // matches a model whose device type is 100.
        if (NormalName(name) == wanted || std::to_string(m.deviceType) == wanted ||
            (space != std::string::npos && NormalName(name.substr(space + 1)) == wanted))
            return &m;
    }
    return nullptr;
}

std::optional<int> ParseConnection(std::string_view text) {
    const std::string word = NormalName(text);
    if (word == "0" || word == "usb" || word == "cable") return 0;
    // The dot survives folding, so "2.4 G" becomes "2.4g" and matches here.
    if (word == "1" || word == "2.4g" || word == "2.4ghz" || word == "receiver" || word == "wireless") return 1;
    if (word == "2" || word == "bluetooth" || word == "bt") return 2;
    return std::nullopt;
}

std::string ConnectionsOf(const DeviceInfo& info, int deviceType) {
    std::string out;
    for (const ModelRecord& mode : info.Modes())
        if (mode.deviceType == deviceType) out += (out.empty() ? "" : ", ") + std::string(ConnectionKindName(mode.modeValue));
    return out.empty() ? "none" : out;
}

std::string LightModeId(int nameText, int mode) {
    static constexpr const char* kIds[] = {"static", "breathing",  "wave",  "ripple",      "rain",    "per-key",
                                           "music",  "screen",     "areas", "free-colour", "spectrum"};
    constexpr int kFirstText = 401;
    // Language texts 401 to 411 map in order onto kIds: text 403 gives "wave". Any other text
    // falls back to the mode number.
    if (nameText >= kFirstText && nameText < kFirstText + static_cast<int>(std::size(kIds)))
        return kIds[nameText - kFirstText];
    return "mode-" + std::to_string(mode);
}

} // namespace vantrel
