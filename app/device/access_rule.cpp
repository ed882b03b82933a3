/*
 * Finds the shipped udev rule, builds the commands that install it and make udev reload and
 * re-announce hidraw devices, and runs such a script as root through pkexec. FindAccessFix takes
 * the first of three candidate locations that holds a regular file. It adds the install step only
 * when that rule is not already in a folder udev reads. FindOnPath and RunWithPkexec are separate
 * steps the caller chains: locate pkexec, then run the script with it.
 */
#include "app/device/access_rule.h"

#include "app/core/folders.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace vantrel {
namespace {

constexpr char kReloadAndTrigger[] = "udevadm control --reload && udevadm trigger --subsystem-match=hidraw --action=change";

// Folders udev reads rules from itself.
bool ReadByUdev(const std::filesystem::path& rule) {
    const std::filesystem::path folder = rule.parent_path();
    return folder == "/usr/lib/udev/rules.d" || folder == "/lib/udev/rules.d" || folder == "/etc/udev/rules.d";
}

} // namespace

std::string ShellQuote(const std::string& text) {
    std::string out = "'";
    // Each single quote closes the quoting, adds an escaped quote and reopens it: it's becomes
    // 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

AccessFix FindAccessFix(const std::filesystem::path& resources) {
    std::error_code ec;
    const std::filesystem::path candidates[] = {
        resources / "udev" / kUdevRuleName,
        // An installation: share/vantrel beside lib/udev/rules.d.
        resources.parent_path().parent_path() / "lib" / "udev" / "rules.d" / kUdevRuleName,
        std::filesystem::path("/usr/lib/udev/rules.d") / kUdevRuleName,
    };
    AccessFix fix;
    for (const auto& candidate : candidates)
        if (std::filesystem::is_regular_file(candidate, ec)) {
            // When canonicalising fails, the candidate path is kept as written.
            fix.rule = std::filesystem::weakly_canonical(candidate, ec);
            if (ec) fix.rule = candidate;
            break;
        }
    const std::string reload = kReloadAndTrigger;
    // No rule found also lands here, so the fix is only the reload and the trigger.
    if (fix.rule.empty() || ReadByUdev(fix.rule)) {
        fix.script = reload;
        fix.command = "sudo udevadm control --reload && sudo udevadm trigger --subsystem-match=hidraw --action=change";
        return fix;
    }
    const std::string install = "install -m 0644 " + ShellQuote(fix.rule.string()) + " /etc/udev/rules.d/" + kUdevRuleName;
    fix.script = install + " && " + reload;
    fix.command = "sudo " + install + " && sudo udevadm control --reload && sudo udevadm trigger --subsystem-match=hidraw --action=change";
    return fix;
}

AccessFix ProgramAccessFix() {
    return FindAccessFix(ResourceFolder(ProgramFolder()));
}

std::filesystem::path FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::string folders = path;
    size_t start = 0;
    // The <= visits a trailing empty field; empty fields, as in "/bin::/usr/bin:", are skipped
    // rather than taken as the current folder.
    while (start <= folders.size()) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty()) {
            const std::filesystem::path candidate = std::filesystem::path(folder) / name;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return {};
}

int RunWithPkexec(const std::filesystem::path& pkexec, const std::string& script) {
    const std::string program = pkexec.string();
    std::string shell = "/bin/sh", flag = "-c", body = script;
    // pkexec receives /bin/sh -c script as its argument list; the strings are copied so argv can
    // point at writable chars.
    char* argv[] = {const_cast<char*>(program.c_str()), shell.data(), flag.data(), body.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    // An interrupted wait is retried; any other failure gives -1.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // A child ended by a signal gives -1, like a failed start.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace vantrel
