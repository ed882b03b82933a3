/*
 * Runs zenity as a child process with its standard output on a pipe, and turns the printed path
 * into the chooser's answer. Open and Save only build the argument list. Run finds the program and
 * spawns it, reads its output inside a ModalScope over the parent, and reaps it. It then maps the
 * exit status to a path, a cancel (no value, no error), or an error, setting unavailable_ when
 * zenity could not run.
 */
#include "app/ui/zenity_file_chooser.h"

#include "app/core/text_encoding.h"
#include "app/ui/chooser_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

extern char** environ;

namespace vantrel::ui {
namespace {

constexpr int kCancelled = 1; // zenity's status when the user closed or cancelled the chooser

std::vector<std::string> FilterArgs(const std::vector<FileFilter>& filters) {
    std::vector<std::string> args;
    for (const FileFilter& f : filters) {
        // Each filter becomes one argument: name "Profiles" with patterns *.xml and *.json gives
        // "--file-filter=Profiles | *.xml *.json".
        std::string spec = f.name + " |";
        for (const std::string& p : f.patterns) spec += " " + p;
        args.push_back("--file-filter=" + spec);
    }
    // The catch-all filter is added only after the caller's own filters, never alone.
    if (!filters.empty()) args.push_back("--file-filter=All files | *");
    return args;
}

} // namespace

ZenityFileChooser::ZenityFileChooser(Pelta::MWindow* parent) : parent_(parent) {}

std::filesystem::path ZenityFileChooser::Find() {
    const char* path = std::getenv("PATH");
    // Without PATH, these two directories are searched; empty PATH entries are skipped.
    std::string_view dirs = path ? path : "/usr/bin:/bin";
    while (!dirs.empty()) {
        const size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
        if (dir.empty()) continue;
        std::filesystem::path candidate = std::filesystem::path(dir) / "zenity";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

std::optional<std::filesystem::path> ZenityFileChooser::Open(const std::u16string& title,
                                                             const std::vector<FileFilter>& filters) {
    std::vector<std::string> args = {"--file-selection", "--title=" + WideToUtf8(title)};
    for (std::string& a : FilterArgs(filters)) args.push_back(std::move(a));
    return Run(std::move(args));
}

std::optional<std::filesystem::path> ZenityFileChooser::Save(const std::u16string& title, const std::u16string& suggestedName,
                                                             const std::vector<FileFilter>& filters) {
    std::vector<std::string> args = {"--file-selection", "--save", "--confirm-overwrite", "--title=" + WideToUtf8(title)};
    if (!suggestedName.empty()) args.push_back("--filename=" + WideToUtf8(suggestedName));
    for (std::string& a : FilterArgs(filters)) args.push_back(std::move(a));
    return Run(std::move(args));
}

std::optional<std::filesystem::path> ZenityFileChooser::Run(std::vector<std::string> args) {
    // Both results describe only the latest call, so they are cleared first.
    error_.clear();
    unavailable_ = false;
    const std::filesystem::path program = Find();
    if (program.empty()) {
        error_ = "zenity is not installed";
        unavailable_ = true;
        return std::nullopt;
    }
    int pipeFds[2];
    // O_CLOEXEC keeps both ends out of the child; only the dup2'd copy on its standard output
    // survives the exec.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        error_ = "cannot start zenity (" + std::string(std::strerror(errno)) + ")";
        unavailable_ = true;
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    std::string name = "zenity";
    argv.push_back(name.data());
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        error_ = "cannot start " + program.string() + " (" + std::strerror(spawned) + ")";
        unavailable_ = true;
        return std::nullopt;
    }

    std::string out;
    bool eof = false;
    int status = 0;
    bool exited = false;
    {
        ModalScope modal(parent_);
        WaitPumping([&] { return pipeFds[0]; }, nullptr,
                    [&] {
                        if (!eof) {
                            pollfd p{pipeFds[0], POLLIN, 0};
                            // A zero timeout keeps each step from blocking; at most 4096 bytes are
                            // read per step, and a read of 0 or an error other than EINTR counts
                            // as end of output.
                            if (::poll(&p, 1, 0) > 0) {
                                char buffer[4096];
                                const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
                                if (n > 0) out.append(buffer, static_cast<size_t>(n));
                                else if (n == 0 || errno != EINTR) eof = true;
                            }
                        }
                        // The child is reaped without blocking; the wait ends only once it has
                        // exited and its output is fully read.
                        if (::waitpid(pid, &status, WNOHANG) == pid) exited = true;
                        return true;
                    },
                    [&] { return exited && eof; });
    }
    ::close(pipeFds[0]);
    // A child not yet reaped when the wait stops is waited for here, blocking.
    if (!exited) ::waitpid(pid, &status, 0);

    // Status 1 is a cancel: no path and no error.
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCancelled) return std::nullopt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error_ = "zenity failed (" +
                 (WIFEXITED(status) ? "status " + std::to_string(WEXITSTATUS(status))
                                    : "signal " + std::to_string(WTERMSIG(status))) +
                 ")";
        // Status 127 and the like: it could not run at all.
        unavailable_ = WIFEXITED(status) && WEXITSTATUS(status) >= 126;
        return std::nullopt;
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    if (out.empty()) return std::nullopt;
    // Several lines would be several files; only one was asked for.
    if (const size_t nl = out.find('\n'); nl != std::string::npos) out.resize(nl);
    return std::filesystem::path(out);
}

} // namespace vantrel::ui
