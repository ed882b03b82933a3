#include "app/macros/x11_key_grab.h"

#include "app/keys/key_codes.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>

namespace vantrel {
namespace {

constexpr int kEvdevOffset = 8; // X key codes are evdev codes + 8
constexpr int kGrabTries = 25;  // another client may hold the keyboard for a moment (a menu closing)
constexpr auto kGrabRetry = std::chrono::milliseconds(20);

const char* GrabFailure(int status) {
    switch (status) {
    case AlreadyGrabbed: return "another program holds the keyboard";
    case GrabFrozen: return "the keyboard is frozen by another program's grab";
    case GrabNotViewable: return "the screen's root window is not viewable";
    default: return "the X server refused the keyboard grab";
    }
}

} // namespace

X11KeyGrab::X11KeyGrab(std::string display) : name_(std::move(display)) {}

X11KeyGrab::~X11KeyGrab() {
    Stop();
}

KeyEvent X11KeyGrab::Translate(Display* display, unsigned keycode, bool press, int64_t timeMs) {
    KeyEvent e;
    e.press = press;
    e.timeMs = timeMs;
    const int evdev = static_cast<int>(keycode) - kEvdevOffset;
    // The unshifted symbol, so Shift+A records A and the user's layout names the key.
    const KeySym sym = XkbKeycodeToKeysym(display, static_cast<KeyCode>(keycode), 0, 0);
    e.virtualKey = KeysymToVirtualKey(sym);
    if (e.virtualKey == 0) e.virtualKey = EvdevToVirtualKey(evdev);
    const int scan = EvdevToScanCode(evdev);
    e.scanCode = scan & 0xFF;
    e.extended = (scan & 0xE000) != 0;
    return e;
}

bool X11KeyGrab::Start(KeyEventSink& sink, std::string* why) {
    Stop();
    // A busy server may turn a connection away for a moment (EAGAIN on its socket).
    for (int i = 0; i < kGrabTries && !display_; ++i) {
        display_ = XOpenDisplay(name_.empty() ? nullptr : name_.c_str());
        if (!display_) std::this_thread::sleep_for(kGrabRetry);
    }
    if (!display_) {
        *why = "cannot open the X display";
        return false;
    }
    // Held keys then repeat as presses alone, which the recorder drops, instead of release and
    // press pairs that would look like typing.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display_, True, &supported);
    int status = GrabSuccess;
    for (int i = 0; i < kGrabTries; ++i) {
        status = XGrabKeyboard(display_, DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync, CurrentTime);
        if (status != AlreadyGrabbed && status != GrabFrozen) break;
        std::this_thread::sleep_for(kGrabRetry);
    }
    if (status != GrabSuccess || ::pipe2(wake_, O_CLOEXEC) != 0) {
        *why = status != GrabSuccess ? GrabFailure(status) : "cannot create a pipe";
        XCloseDisplay(display_);
        display_ = nullptr;
        return false;
    }
    XSync(display_, False);
    reader_ = std::thread([this, &sink] { Run(sink); });
    return true;
}

void X11KeyGrab::Run(KeyEventSink& sink) {
    pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    // Server times are 32-bit milliseconds; they wrap after 49 days.
    int64_t epoch = 0;
    unsigned long lastTime = 0;
    for (;;) {
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != KeyPress && event.type != KeyRelease) continue;
            const unsigned long t = event.xkey.time & 0xFFFFFFFFul;
            if (t < lastTime && lastTime - t > 0x80000000ul) epoch += int64_t{1} << 32;
            lastTime = t;
            sink.OnKeyEvent(Translate(display_, event.xkey.keycode, event.type == KeyPress, epoch + static_cast<int64_t>(t)));
        }
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) return;
        if (fds[0].revents & (POLLHUP | POLLERR)) {
            sink.OnSourceLost("the connection to the X server was closed");
            return;
        }
    }
}

void X11KeyGrab::Stop() {
    if (reader_.joinable()) {
        const char stop = 1;
        (void)!::write(wake_[1], &stop, 1);
        reader_.join();
    }
    for (int& fd : wake_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    if (display_) {
        XUngrabKeyboard(display_, CurrentTime);
        XSync(display_, False);
        XCloseDisplay(display_);
        display_ = nullptr;
    }
}

} // namespace vantrel
