// Whether the window has a desktop to open on. Without one (SSH, a service, a cron job) the
// program says so and ends, instead of running an invisible window nobody can answer.
#pragma once

#include <string>

namespace vantrel {

// The one-line reason the window cannot open, from the values of DISPLAY, WAYLAND_DISPLAY and
// SDL_VIDEODRIVER (null or empty: unset); empty when there is a display, or when a video driver
// was asked for by name (an off-screen one is then what the user wants).
std::string MissingDisplay(const char* display, const char* waylandDisplay, const char* videoDriver);

} // namespace vantrel
