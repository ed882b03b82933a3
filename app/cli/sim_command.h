// `vantrelctl sim`: plugging, unplugging and breaking the simulated keyboards of a program started
// with --simulate, through the same notices a device monitor sends for a real keyboard.
#pragma once

#include "app/cli/commands.h"

namespace vantrel {

extern const char* const kSimUsage;

CommandResult SimCommand(Session& session, const std::vector<std::string>& words);

} // namespace vantrel
