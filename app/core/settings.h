// The per-user settings: string values holding decimal integers, kept in one file
// ("settings.ini" in the user's config folder for the product) that is replaced atomically.
//
// The failure rules are those of a settings store that may be missing or unreadable: a store
// that cannot be read or created reads as 0 for every value (the language too, so that the
// user's own language is used), Warning() says why, and writes to it are dropped, so a broken
// file is never made worse.
#pragma once

#include "app/core/status.h"
#include "app/core/thread_annotations.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace vantrel {

inline constexpr int kDefaultLanguageId = 1034;

class SettingsStore {
public:
    explicit SettingsStore(std::filesystem::path file);

    // Decimal value; 0 when absent, not numeric, or the store cannot be read. Creates the
    // store when it does not exist.
    [[nodiscard]] int ReadSetting(std::u16string_view name) EXCLUDES(mutex_);
    // Sets the value when the store exists and can be read; does nothing otherwise. The result
    // says whether the value was written, and if not, which file and why.
    Status WriteSetting(std::u16string_view name, std::u16string_view text) EXCLUDES(mutex_);

    // "LCID": 0 when the store is new, holds no language or cannot be opened.
    [[nodiscard]] int ReadLanguageId() EXCLUDES(mutex_);
    // Why the store could not be read or created, naming the file; empty when it could.
    std::string Warning() const EXCLUDES(mutex_);
    Status WriteLanguageId(int languageId) EXCLUDES(mutex_);

    const std::filesystem::path& File() const { return file_; }

private:
    enum class Open { kOk, kMissingCreated, kFailed };
    // Reads the store into `contents`, creating it (empty) when it is missing.
    Open OpenStore(std::string* contents) REQUIRES(mutex_);
    Open SetDamagedAside(const std::string& why, std::string* contents) REQUIRES(mutex_);

    const std::filesystem::path file_;
    mutable Mutex mutex_; // one read-modify-write at a time within the process
    std::string warning_ GUARDED_BY(mutex_);
};

} // namespace vantrel
