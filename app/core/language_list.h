// The interface languages a user can choose: every language file installed, each named in its
// own language so that a user who cannot read the current one still finds theirs.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vantrel {

inline constexpr std::u16string_view kLanguageSection = u"LANGUAGE";

struct LanguageChoice {
    int id = 0;
    std::u16string name;
};

// Every "<id>.lan" in the folder, sorted by name; a file without "[LANGUAGE] name=" is shown by
// its id. Nothing when the folder cannot be read.
std::vector<LanguageChoice> ListLanguages(const std::filesystem::path& languageFolder);

} // namespace vantrel
