/*
 * Decides from three environment values whether the window can open, giving the reason text only
 * when all three are unset.
 */
#include "app/core/display_check.h"

namespace vantrel {
namespace {

// Null and empty both count as unset.
bool Set(const char* value) { return value && value[0] != '\0'; }

} // namespace

std::string MissingDisplay(const char* display, const char* waylandDisplay, const char* videoDriver) {
    if (Set(display) || Set(waylandDisplay) || Set(videoDriver)) return {};
    return "no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
           "'vantrel --no-window' runs without one";
}

} // namespace vantrel
