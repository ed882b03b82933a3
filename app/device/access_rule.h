// Giving this user access to the keyboards: the udev rule we ship, the one command that installs
// it, and installing it through the desktop's password prompt (pkexec).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vantrel {

inline constexpr char kUdevRuleName[] = "60-vantrel.rules";

struct AccessFix {
    // The shipped rule: beside the data files (build tree), or where the installation put it.
    std::filesystem::path rule;
    // What to type in a terminal: copy the rule, reload udev, re-announce the hidraw devices.
    std::string command;
    // The same, as one shell script to run as root (pkexec asks for the password).
    std::string script;
};

// The fix for a program whose resources are in `resources`. A rule that udev already reads (in
// a system rules folder) only needs the reload and the trigger.
AccessFix FindAccessFix(const std::filesystem::path& resources);
// The fix for the running program.
AccessFix ProgramAccessFix();

// `name` on the PATH, empty when absent.
std::filesystem::path FindOnPath(const std::string& name);

// Runs `script` with /bin/sh as root through `pkexec` and waits for it. Returns the exit status:
// 0 done; 126 or 127 when the user dismissed the password prompt or was not allowed; -1 when
// pkexec could not be started.
int RunWithPkexec(const std::filesystem::path& pkexec, const std::string& script);

// `text` quoted for a POSIX shell.
std::string ShellQuote(const std::string& text);

} // namespace vantrel
