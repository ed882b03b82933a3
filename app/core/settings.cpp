/*
 * Keeps integer settings in one INI section of a single file, and each call re-reads that file
 * under a mutex. Reads go through OpenStore, which creates a missing file and moves a damaged one
 * aside. Writes parse the current text, set one key and replace the whole file atomically.
 * Failures leave a message in warning_ for Warning() and read as 0.
 */
#include "app/core/settings.h"

#include "app/core/files.h"
#include "app/core/folders.h"
#include "app/core/ini_file.h"
#include "app/core/text_encoding.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace vantrel {
namespace {

constexpr std::u16string_view kSection = u"settings";

} // namespace

SettingsStore::SettingsStore(std::filesystem::path file) : file_(std::move(file)) {}

SettingsStore::Open SettingsStore::OpenStore(std::string* contents) {
    struct stat st {};
    // Only a missing file is created; any other lstat failure falls through to the read, which
    // reports it.
    if (::lstat(file_.c_str(), &st) != 0 && errno == ENOENT) {
        Status created = EnsureFolder(file_.parent_path())
                             ? WriteFileAtomically(file_, "[settings]\n")
                             : Status(StatusCode::kReadOnly, file_.parent_path().string() + ": the folder cannot be made");
        if (!created) {
            warning_ = file_.string() + " cannot be created (" + created.message() + "): the default settings are used";
            return Open::kFailed;
        }
        // The new file holds only the section header, so the caller reads it as empty and every
        // value as 0.
        contents->clear();
        return Open::kMissingCreated;
    }
    if (Status read = ReadFileBytes(file_, contents); !read) {
        warning_ = file_.string() + " cannot be read (" + read.message() + "): the default settings are used";
        return Open::kFailed;
    }
    if (const std::string why = IniFile::Parse(*contents).Damage(*contents, kSection); !why.empty())
        return SetDamagedAside(why, contents);
    return Open::kOk;
}

// A damaged store is kept as it was beside the new one, so that nothing the user had is lost
// when defaults are written over it; the warning says so once.
SettingsStore::Open SettingsStore::SetDamagedAside(const std::string& why, std::string* contents) {
    std::filesystem::path copy;
    std::error_code ec;
    for (int n = 1; n < 1000; ++n) {
        copy = file_;
        copy += n == 1 ? ".damaged" : ".damaged-" + std::to_string(n);
        if (!std::filesystem::exists(copy, ec) && !ec) break;
    }
    Status kept = WriteFileAtomically(copy, *contents);
    // The defaults go over the damaged file only after its copy is written, so its text exists
    // somewhere at every step.
    if (kept) kept = WriteFileAtomically(file_, "[settings]\n");
    if (!kept) {
        // The damaged file stays untouched: writes are dropped rather than made over it.
        warning_ = file_.string() + " is damaged (" + why + ") and cannot be set aside (" + kept.message() +
                   "): the default settings are used";
        return Open::kFailed;
    }
    warning_ = file_.string() + " was damaged (" + why + "): it is kept as " + copy.string() +
               " and the default settings are used";
    contents->clear();
    // Reported like a new store: callers read defaults from the now empty contents.
    return Open::kMissingCreated;
}

int SettingsStore::ReadSetting(std::u16string_view name) {
    MutexLock lock(mutex_);
    std::string contents;
    if (OpenStore(&contents) == Open::kFailed) return 0;
    auto value = IniFile::Parse(contents).Get(kSection, name);
    return value ? DecimalToInt(*value) : 0;
}

Status SettingsStore::WriteSetting(std::u16string_view name, std::u16string_view text) {
    MutexLock lock(mutex_);
    std::string contents;
    // A store that cannot be opened is not created here.
    if (Status read = ReadFileBytes(file_, &contents); !read) return read;
    if (const std::string why = IniFile::Parse(contents).Damage(contents, kSection); !why.empty())
        if (SetDamagedAside(why, &contents) == Open::kFailed) return {StatusCode::kDamaged, warning_};
    // Parsed again because setting aside may have cleared contents; in that case the section
    // starts empty and ends up holding only this key.
    IniFile ini = IniFile::Parse(contents);
    ini.Set(kSection, name, text);
    // The whole file is rewritten; the mutex orders writers within this process only.
    return WriteFileAtomically(file_, ini.Serialize());
}

int SettingsStore::ReadLanguageId() {
    MutexLock lock(mutex_);
    std::string contents;
    switch (OpenStore(&contents)) {
    case Open::kFailed: return 0; // the user's own language, not a fixed one
    case Open::kMissingCreated: return 0;
    case Open::kOk: break;
    }
    auto value = IniFile::Parse(contents).Get(kSection, u"LCID");
    return value ? DecimalToInt(*value) : 0;
}

std::string SettingsStore::Warning() const {
    MutexLock lock(mutex_);
    return warning_;
}

Status SettingsStore::WriteLanguageId(int languageId) {
    std::string digits = std::to_string(languageId);
    // The digits are ASCII, so widening each byte to a char16_t gives the same text: 1034 becomes
    // u"1034".
    return WriteSetting(u"LCID", std::u16string(digits.begin(), digits.end()));
}

} // namespace vantrel
