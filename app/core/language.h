// Numbered user-visible texts from the language files "<resources>/language/<id>.lan".
#pragma once

#include "app/core/thread_annotations.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace vantrel {

inline constexpr int kEnglishLanguageId = 1033;
inline constexpr size_t kMaxLanguageTextLength = 259;
inline constexpr std::u16string_view kDialogSection = u"KB.DIALOG";

class LanguageTexts {
public:
    explicit LanguageTexts(std::filesystem::path languageFolder, int languageId = kEnglishLanguageId);

    void SetLanguageId(int languageId) { languageId_.store(languageId); }
    int LanguageId() const { return languageId_.load(); }

    // The text `number` of `section`, at most 259 characters; empty when the section or key is
    // missing. The file is read on every call, so a language change shows at once. A language
    // without an installed file reads the English file: a user never sees a window without texts.
    // A text the language's file lacks (or the whole file, when it is damaged) comes from the
    // English file too.
    std::u16string GetLanguageText(std::u16string_view section, int number) const;
    std::u16string GetLanguageText(int number) const { return GetLanguageText(kDialogSection, number); }

    // The file a language id reads (after the English fallback).
    std::filesystem::path FileFor(int languageId) const;

    // Told once per damaged language file, with the file and the cause, on whichever thread
    // read a text from it first.
    using DamageReport = std::function<void(const std::string& message)>;
    void SetDamageReport(DamageReport report) EXCLUDES(mutex_);

private:
    // The text from one file; none when the file is damaged, or lacks the section or the key.
    std::optional<std::u16string> ReadText(const std::filesystem::path& file, std::u16string_view section,
                                           int number) const EXCLUDES(mutex_);
    void NoteDamaged(const std::filesystem::path& file, const std::string& why) const EXCLUDES(mutex_);

    std::filesystem::path folder_;
    std::atomic<int> languageId_;
    mutable Mutex mutex_;
    DamageReport report_ GUARDED_BY(mutex_);
    mutable std::set<std::filesystem::path> reported_ GUARDED_BY(mutex_);
};

// The user's UI language as a Windows language id, from LC_ALL, LC_MESSAGES or LANG
// (es -> 1034, en -> 1033, ...); 1033 when unset or unknown.
int UserDefaultLanguageId();
int LanguageIdForLocale(std::string_view locale);

} // namespace vantrel
