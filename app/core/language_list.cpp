/*
 * Lists the installed language files for a chooser: each "<id>.lan" whose stem is a positive
 * decimal id and whose contents can be read becomes a choice named by its "[LANGUAGE] name="
 * value, and the list is sorted by that name.
 */
#include "app/core/language_list.h"

#include "app/core/files.h"
#include "app/core/ini_file.h"
#include "app/core/text_encoding.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace vantrel {

std::vector<LanguageChoice> ListLanguages(const std::filesystem::path& languageFolder) {
    std::vector<LanguageChoice> languages;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(languageFolder, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::filesystem::path& file = it->path();
        if (file.extension() != ".lan" || !it->is_regular_file(ec)) continue;
        const std::string stem = file.stem().string();
        LanguageChoice choice;
        auto [end, err] = std::from_chars(stem.data(), stem.data() + stem.size(), choice.id);
        // The whole stem must be the number: "1033.lan" gives 1033, while "en.lan", "1033a.lan"
        // and "0.lan" are skipped.
        if (err != std::errc() || end != stem.data() + stem.size() || choice.id <= 0) continue;
        std::string contents;
        if (!ReadFileBytes(file, &contents)) continue; // a file the program cannot read offers nothing
        auto name = IniFile::Parse(contents).Get(kLanguageSection, u"name");
        choice.name = name && !name->empty() ? *name : Utf8ToWide(stem);
        languages.push_back(std::move(choice));
    }
    // Equal names fall back to the id, so the order is the same on every run.
    std::sort(languages.begin(), languages.end(), [](const LanguageChoice& a, const LanguageChoice& b) {
        return a.name != b.name ? a.name < b.name : a.id < b.id;
    });
    return languages;
}

} // namespace vantrel
