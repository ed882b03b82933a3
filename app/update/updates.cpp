/*
 * Checks the update server's "version" texts against the installed software and the keyboard's
 * firmware, marks the matching button and tells the user when the server's version is newer. When
 * the user agrees, it downloads a package, checks it against the server's .sha256 file, unpacks it
 * into the temporary folder and starts the program inside. Checks and downloads run as device
 * tasks on the worker, while the button handlers and getters run on the UI thread, and all shared
 * fields are read and written under mutex_. Each worker method copies what it needs under the lock
 * and releases it before network calls and page_ calls, since message boxes wait for the user. A
 * download does nothing until a check has stored a latest version.
 */
#include "app/update/updates.h"

#include "app/core/folders.h"
#include "app/core/text_encoding.h"
#include "app/update/checksum.h"

#include <sys/stat.h>

#include <chrono>
#include <thread>

namespace vantrel {
namespace {

// The longest version text accepted; together with the character rule below, it keeps the text
// usable inside a package file name.
constexpr size_t kMaxVersionLength = 10;
// How long to wait after the firmware tool fails to start before rescan runs.
constexpr std::chrono::milliseconds kRescanPause{2000};

// Splits at every dot and keeps empty parts: "1.2" gives {"1","2"}, "1..2" gives {"1","","2"}, and
// an empty text gives one empty part.
std::vector<std::u16string_view> SplitDots(std::u16string_view text) {
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t dot = text.find(u'.', start);
        parts.push_back(text.substr(start, dot == std::u16string_view::npos ? std::u16string_view::npos : dot - start));
        if (dot == std::u16string_view::npos) return parts;
        start = dot + 1;
    }
}

// Version texts become file names: only letters, digits, dots, dashes and underscores.
bool IsSafeVersion(std::u16string_view v) {
    // The lone "." and ".." pass the character test but name the current and parent folder, so
    // they are refused here.
    if (v.empty() || v.size() > kMaxVersionLength || v == u"." || v == u"..") return false;
    for (char16_t c : v)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'.' ||
              c == u'-' || c == u'_'))
            return false;
    return true;
}

} // namespace

// A different number of parts returns 2 before any part is read, so "1.2" against "1.2.1" gives 2.
// Otherwise each pair of parts goes through DecimalToInt, and the first pair that differs decides:
// "1.2" against "1.10" compares 2 with 10 and returns 1.
int CompareVersions(std::u16string_view installed, std::u16string_view server) {
    const auto a = SplitDots(installed), b = SplitDots(server);
    if (a.size() != b.size()) return 2;
    for (size_t i = 0; i < a.size(); ++i) {
        const int x = DecimalToInt(a[i]), y = DecimalToInt(b[i]);
        if (x != y) return y > x ? 1 : 255;
    }
    return 0;
}

// Keeps references to http, page, launcher and queue, so each of them must outlive this object.
Updates::Updates(HttpClient& http, UpdatePage& page, Launcher& launcher, DeviceTaskQueue& queue,
                 std::filesystem::path dataFolder, std::filesystem::path programFolder)
    : http_(http), page_(page), launcher_(launcher), queue_(queue), dataFolder_(std::move(dataFolder)),
      programFolder_(std::move(programFolder)) {}

void Updates::SetSources(const UpdateSources& sources) {
    MutexLock lock(mutex_);
    sources_ = sources;
}

std::string Updates::SoftwarePackage(const std::u16string& version) {
    // The version goes into the file name unchanged, which is why FetchVersion accepts only
    // IsSafeVersion texts; "1.2" gives "Keyboard-Software-1.2".
    return "Keyboard-Software-" + WideToUtf8(version);
}

std::string Updates::FirmwarePackage(const std::u16string& version) {
    return "FirmwareUpdateTool-" + WideToUtf8(version);
}

// Asks for the file "version" directly below base, so base must end with a slash. An unreachable
// server or an unusable text is recorded through NoteFailure and gives nothing.
std::optional<std::u16string> Updates::FetchVersion(const std::u16string& base) {
    if (base.empty()) return std::nullopt; // no server configured: nothing to ask
    std::string text;
    const std::string address = WideToUtf8(base) + "version";
    if (Status fetched = http_.FetchText(address, &text); !fetched) {
        NoteFailure(std::move(fetched));
        return std::nullopt;
    }
    // Servers end text files with a line break; that is not part of the version.
    const size_t first = text.find_first_not_of(" \t\r\n");
    const size_t last = text.find_last_not_of(" \t\r\n");
    // Trims blanks at both ends: "1.2.3\r\n" keeps positions 0 to 4, giving "1.2.3". A text of
    // blanks only leaves first at npos and becomes empty, which IsSafeVersion then refuses.
    std::u16string version = first == std::string::npos ? u"" : Utf8ToWide(text.substr(first, last - first + 1));
    if (!IsSafeVersion(version)) {
        NoteFailure(Status(StatusCode::kDamaged, address + ": not a version number"));
        return std::nullopt;
    }
    return version;
}

void Updates::NoteFailure(Status failure) {
    MutexLock lock(mutex_);
    lastFailure_ = std::move(failure);
}

Status Updates::LastFailure() const {
    MutexLock lock(mutex_);
    return lastFailure_;
}

// Clears lastFailure_ first, so softwareCheck_, copied after the fetch, holds only this check's
// failure.
void Updates::CheckSoftwareUpdate() {
    std::u16string base, installed;
    {
        MutexLock lock(mutex_);
        lastFailure_ = Status();
        base = sources_.softwareBase;
        installed = sources_.installedVersion;
    }
    auto latest = FetchVersion(base);
    {
        MutexLock lock(mutex_);
        softwareCheck_ = lastFailure_;
    }
    if (!latest) return;
    const int result = CompareVersions(installed, *latest);
    {
        MutexLock lock(mutex_);
        latestSoftware_ = *latest;
        // Result 1 (server newer) and result 2 (different part counts) mark the button.
        // latestSoftware_ is stored in every case, so LatestSoftware shows the server's version
        // even when nothing is marked.
        if (result != 1 && result != 2) return;
        softwareMarked_ = true;
    }
    page_.SetUpgradeStatus(kSoftwareButton);
    page_.ShowMessageBox(kSoftwareAvailableText, kSoftwareCaption, kOneButton);
}

void Updates::CheckFirmwareUpdate(const std::function<std::optional<uint16_t>()>& readFirmware) {
    std::u16string base;
    {
        MutexLock lock(mutex_);
        lastFailure_ = Status();
        base = sources_.firmwareBase;
    }
    auto latest = FetchVersion(base);
    // The keyboard is read only after the server has answered. When either gives nothing,
    // latestFirmware_ and firmwareMarked_ keep their earlier values.
    if (!latest) return;
    std::optional<uint16_t> version = readFirmware();
    if (!version) return;
    char hex[8];
    // The firmware word is printed in hex and that text goes through DecimalToInt, so 0x0105
    // becomes "105" and is compared with the server's text read the same way. Eight bytes hold a
    // uint16_t's at most four hex digits and the terminator.
    std::snprintf(hex, sizeof hex, "%x", *version);
    const int keyboard = DecimalToInt(Utf8ToWide(hex));
    {
        MutexLock lock(mutex_);
        latestFirmware_ = *latest;
        // Keyboard firmware that is equal or higher ends the check without marking the button.
        if (keyboard >= DecimalToInt(*latest)) return;
        firmwareMarked_ = true;
    }
    page_.SetUpgradeStatus(kFirmwareButton);
    page_.ShowMessageBox(kFirmwareAvailableText, kFirmwareCaption, kOneButton);
}

bool Updates::DownloadAndStart(const std::u16string& base, const std::string& program, int caption) {
    // Each failure found here is noted and shown. The checksum answers below return without this,
    // because the user has just seen a message box about them.
    auto fail = [this](Status failure) {
        NoteFailure(failure);
        page_.ShowError(failure);
        return false;
    };
    // Clears the failure left by an earlier check or download, so LastFailure describes only this
    // attempt.
    NoteFailure(Status());
    if (base.empty()) return fail(Status(StatusCode::kInvalid, "no update server is configured"));
    const std::filesystem::path temp = TempFolder();
    if (!EnsureFolder(temp)) return fail(Status(StatusCode::kReadOnly, temp.string() + ": the folder cannot be made"));
    const std::string packageName = program + ".zip";
    const std::filesystem::path package = temp / packageName;
    std::error_code ec;
    // A package left by an earlier attempt is removed first, so the is_regular_file test below
    // sees only this download; errors go to ec and are ignored.
    std::filesystem::remove(package, ec);

    const std::string address = WideToUtf8(base) + "//" + packageName; // two slashes, whatever the base ends with
    if (Status got = http_.DownloadFile(address, package, [this](int p) { page_.Progress(p); }); !got) {
        page_.Progress(-1); // the progress shown ends with the failed download
        return fail(std::move(got));
    }
    if (!std::filesystem::is_regular_file(package, ec))
        return fail(Status(StatusCode::kNotFound, package.string() + ": the download is gone"));

    std::string sums;
    // When the .sha256 file can be fetched, it must parse and match the package's digest.
    // Otherwise the package is deleted and only the bad-checksum box is shown.
    if (http_.FetchText(address + ".sha256", &sums)) {
        auto expected = ParseSha256File(sums);
        if (!expected || Sha256OfFile(package) != expected) {
            std::filesystem::remove(package, ec);
            page_.ShowMessageBox(kBadChecksumText, caption, kOneButton);
            return false;
        }
    } else if (page_.ShowMessageBox(kNoChecksumText, caption, kTwoButtons) == kSecondButton) {
        std::filesystem::remove(package, ec);
        return false;
    }

    // A package that unpacks is deleted. If unpacking fails, the package stays, and the check
    // below decides whether anything can be started.
    if (UnpackArchive(package, temp)) std::filesystem::remove(package, ec);

    // Start only what unpacking put there as a plain file, never a link to something else.
    const std::filesystem::path target = temp / program;
    // lstat reports on a link itself, so a link named like the program fails S_ISREG. The mode it
    // returns is then reused, with only the owner's execute bit added.
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return fail(Status(StatusCode::kDamaged, address + ": the package holds no " + program + " to start"));
    ::chmod(target.c_str(), (st.st_mode & 0777) | S_IXUSR);
    // After a successful start the program ends itself through ExitProgram; true is returned only
    // if that call comes back.
    if (!launcher_.Start(target)) return fail(Status(StatusCode::kIo, target.string() + ": cannot be started"));
    launcher_.ExitProgram();
    return true;
}

void Updates::DownloadSoftware() {
    std::u16string base, version;
    {
        MutexLock lock(mutex_);
        base = sources_.softwareBase;
        version = latestSoftware_;
    }
    // An empty latestSoftware_ means no software check has stored a version yet, so there is
    // nothing to name the package by.
    if (!version.empty()) DownloadAndStart(base, SoftwarePackage(version), kSoftwareCaption);
}

void Updates::DownloadFirmwareTool() {
    std::u16string base, version;
    {
        MutexLock lock(mutex_);
        base = sources_.firmwareBase;
        version = latestFirmware_;
    }
    if (!version.empty()) DownloadAndStart(base, FirmwarePackage(version), kFirmwareCaption);
}

void Updates::RunFirmwareTool(const std::function<void()>& closeInterfaces, const std::function<void()>& rescan) {
    std::u16string file;
    {
        MutexLock lock(mutex_);
        file = sources_.firmwareFile;
    }
    // Nothing happens without a configured tool file, or when the tool is not a regular file in
    // the program's firmware folder. closeInterfaces runs only once the tool is known to exist.
    if (file.empty()) return;
    const std::filesystem::path tool = programFolder_ / "firmware" / WideToUtf8(file);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(tool, ec)) return;
    closeInterfaces();
    // After a start the program exits; after a failed start, kRescanPause passes before rescan
    // runs.
    if (launcher_.Start(tool)) {
        launcher_.ExitProgram();
        return;
    }
    std::this_thread::sleep_for(kRescanPause);
    rescan();
}

void Updates::OnSoftwareButton() {
    // A marked update is only queued here; the download then runs on the worker as a device task.
    if (SoftwareUpdateMarked()) {
        queue_.Queue(kDownloadSoftware);
        return;
    }
    Status failed;
    {
        MutexLock lock(mutex_);
        failed = softwareCheck_;
    }
    // ok means the last software check stored no failure, so the no-update box is shown.
    if (failed.ok()) {
        page_.ShowMessageBox(kNoSoftwareUpdateText, kSoftwareCaption, kOneButton);
        return;
    }
    // Not knowing is not "the latest version". The network may be back: check again, so that a
    // newer version is announced as the start's check would have.
    page_.ShowCheckFailure(kSoftwareCaption, failed);
    queue_.Queue(kCheckSoftwareUpdate);
}

void Updates::OnFirmwareButton() {
    // The firmware button always offers the tool. The text only says whether a newer version was
    // found or the current one would be reinstalled, and the second button declines.
    const int text = FirmwareUpdateMarked() ? kFirmwareUpdateText : kFirmwareReinstallText;
    if (page_.ShowMessageBox(text, kFirmwareCaption, kTwoButtons) == kSecondButton) return;
    queue_.Queue(kDownloadFirmwareTool);
}

bool Updates::SoftwareUpdateMarked() const {
    MutexLock lock(mutex_);
    return softwareMarked_;
}

bool Updates::FirmwareUpdateMarked() const {
    MutexLock lock(mutex_);
    return firmwareMarked_;
}

std::u16string Updates::LatestSoftware() const {
    MutexLock lock(mutex_);
    return latestSoftware_;
}

std::u16string Updates::LatestFirmware() const {
    MutexLock lock(mutex_);
    return latestFirmware_;
}

} // namespace vantrel
