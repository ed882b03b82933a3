// Recording keys on X11: an active keyboard grab on the root window, on a display connection of
// its own, so every key goes to the recorder and no other client receives it. The server stamps
// each event with its time, and drops the grab by itself when the program dies.
#pragma once

#include "app/macros/macro_recorder.h"

#include <atomic>
#include <string>
#include <thread>

typedef struct _XDisplay Display;

namespace vantrel {

class X11KeyGrab final : public KeyEventSource {
public:
    // `display` is an X display name; empty means $DISPLAY.
    explicit X11KeyGrab(std::string display = {});
    ~X11KeyGrab() override;
    X11KeyGrab(const X11KeyGrab&) = delete;
    X11KeyGrab& operator=(const X11KeyGrab&) = delete;

    bool Start(KeyEventSink& sink, std::string* why) override;
    void Stop() override;
    bool SystemWide() const override { return true; }

    // The event a key code of this display gives (layout's virtual key, scan code, extended).
    static KeyEvent Translate(Display* display, unsigned keycode, bool press, int64_t timeMs);

private:
    void Run(KeyEventSink& sink);

    std::string name_;
    Display* display_ = nullptr;
    int wake_[2] = {-1, -1}; // Stop writes to wake_[1] to end the reading thread
    std::thread reader_;
};

} // namespace vantrel
