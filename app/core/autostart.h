// Starting with the desktop session: an XDG autostart entry "<autostart>/<product>.desktop" that
// starts the installed program, by its fixed name in the program folder, with --minimized so that
// it comes up in the tray rather than in the user's face.
#pragma once

#include "app/core/status.h"

#include <filesystem>
#include <string>

namespace vantrel {

inline constexpr const char* kProgramFileName = "vantrel";
inline constexpr const char* kMinimizedOption = "--minimized";

class Autostart {
public:
    Autostart(std::filesystem::path autostartFolder, std::u16string productName, std::filesystem::path programFolder);

    std::filesystem::path EntryFile() const;
    // The entry exists and the desktop has not been told to skip it (Hidden=true).
    bool IsEnabled() const;
    // Writes the entry whole (folder created as needed); the failure names the file and the cause.
    Status Enable() const;
    // Removes the entry; one that is already gone is not a failure.
    Status Disable() const;
    Status Apply(bool enabled) const { return enabled ? Enable() : Disable(); }

    // The entry's text.
    std::string Entry() const;

private:
    std::filesystem::path folder_;
    std::u16string product_;
    std::filesystem::path program_;
};

// One argument of a desktop entry's Exec key, quoted when it needs to be.
std::string QuoteExecArgument(const std::string& argument);

} // namespace vantrel
