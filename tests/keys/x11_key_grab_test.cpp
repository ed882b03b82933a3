// The recorder's X11 grab on a real X server: keys typed while another client has the focus are
// recorded with the server's timing and never reach that client; the grab ends with the recording
// and with the process.
#include "app/macros/macro_recorder.h"
#include "app/macros/x11_key_grab.h"

#include <gtest/gtest.h>
// After gtest: Xlib defines None and Bool as macros.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace vantrel {
namespace {

using std::chrono::milliseconds;

class Collect : public KeyEventSink {
public:
    void OnKeyEvent(const KeyEvent& e) override {
        std::lock_guard<std::mutex> hold(m);
        events.push_back(e);
        changed.notify_all();
    }
    void OnSourceLost(const std::string&) override {}
    bool WaitForCount(size_t n) {
        std::unique_lock<std::mutex> hold(m);
        return changed.wait_for(hold, std::chrono::seconds(5), [&] { return events.size() >= n; });
    }
    std::mutex m;
    std::condition_variable changed;
    std::vector<KeyEvent> events;
};

// A busy server turns connections away for a moment (EAGAIN); a client tries again.
Display* Connect() {
    for (int i = 0; i < 50; ++i) {
        if (Display* d = XOpenDisplay(nullptr)) return d;
        std::this_thread::sleep_for(milliseconds(20));
    }
    return nullptr;
}

// Another program's window with the keyboard focus, counting the keys it receives.
class OtherClient {
public:
    OtherClient() {
        d_ = Connect();
        window_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 10, 10, 200, 100, 0, 0, 0);
        XSelectInput(d_, window_, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
        XMapWindow(d_, window_);
        for (XEvent e;;) {
            XNextEvent(d_, &e);
            if (e.type == MapNotify) break;
        }
        XSetInputFocus(d_, window_, RevertToParent, CurrentTime);
        XSync(d_, False);
    }
    ~OtherClient() {
        XDestroyWindow(d_, window_);
        XCloseDisplay(d_);
    }
    int KeysReceived() {
        XSync(d_, False);
        int keys = 0;
        while (XPending(d_) > 0) {
            XEvent e;
            XNextEvent(d_, &e);
            if (e.type == KeyPress || e.type == KeyRelease) ++keys;
        }
        return keys;
    }

private:
    Display* d_;
    Window window_;
};

class X11KeyGrabTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no X display (scripts/test starts Xvfb)";
        typist_ = Connect();
        ASSERT_NE(typist_, nullptr);
    }
    void TearDown() override {
        if (typist_) XCloseDisplay(typist_);
    }
    // A key as a user's keyboard sends it (XTest), then the pause after it.
    void Key(KeySym sym, bool press, milliseconds pause) {
        XTestFakeKeyEvent(typist_, XKeysymToKeycode(typist_, sym), press, CurrentTime);
        XSync(typist_, False);
        std::this_thread::sleep_for(pause);
    }
    Display* typist_ = nullptr;
};

TEST_F(X11KeyGrabTest, RecordsKeysTypedIntoAnotherWindowWithTheirPausesAndConsumesThem) {
    OtherClient other;
    X11KeyGrab grab;
    Collect sink;
    std::string why;
    ASSERT_TRUE(grab.Start(sink, &why)) << why;
    const auto started = std::chrono::steady_clock::now();
    // "Hi⏎": Shift+H, I, Return; each pause is what the key's event should carry as its delay.
    const int pauses[] = {150, 60, 90, 40, 200, 70, 120, 0};
    const KeySym keys[] = {XK_Shift_L, XK_h, XK_h, XK_Shift_L, XK_i, XK_i, XK_Return, XK_Return};
    const bool press[] = {true, true, false, false, true, false, true, false};
    std::vector<int> measured;
    auto last = std::chrono::steady_clock::now();
    for (int i = 0; i < 8; ++i) {
        Key(keys[i], press[i], milliseconds(pauses[i]));
        const auto now = std::chrono::steady_clock::now();
        measured.push_back(static_cast<int>(std::chrono::duration_cast<milliseconds>(now - last).count()));
        last = now;
    }
    ASSERT_TRUE(sink.WaitForCount(8));
    grab.Stop();
    (void)started;

    UsKeyboardLayout layout;
    MacroRecorder recorder(layout);
    ASSERT_TRUE(recorder.Start(0, 1, 10));
    for (const KeyEvent& e : sink.events) recorder.Feed(e);
    const auto& got = recorder.Added();
    ASSERT_EQ(got.size(), 8u);
    const int vks[] = {160, 'H', 'H', 160, 'I', 'I', 13, 13};
    const char16_t* names[] = {u"Shift", u"H", u"H", u"Shift", u"I", u"I", u"Enter", u"Enter"};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].value, vks[i]);
        EXPECT_EQ(got[i].desc, names[i]);
        EXPECT_EQ(got[i].type, press[i] ? kMacroPress : kMacroRelease);
        // The pause after event i is the time from its sending to the next one's.
        if (i < 7) {
            EXPECT_NEAR(got[i].delay_time, measured[i], 15) << "pause " << pauses[i] << " ms";
        }
    }
    EXPECT_EQ(got[7].delay_time, 0);
    EXPECT_EQ(other.KeysReceived(), 0) << "the focused window received keys while recording";

    // Released: the same keys reach the window again.
    Key(XK_a, true, milliseconds(0));
    Key(XK_a, false, milliseconds(20));
    EXPECT_EQ(other.KeysReceived(), 2);
}

TEST_F(X11KeyGrabTest, SecondGrabIsRefusedWithAReasonWhileTheFirstHoldsTheKeyboard) {
    X11KeyGrab first, second;
    Collect a, b;
    std::string why;
    ASSERT_TRUE(first.Start(a, &why)) << why;
    EXPECT_FALSE(second.Start(b, &why));
    EXPECT_EQ(why, "another program holds the keyboard");
    first.Stop();
    EXPECT_TRUE(second.Start(b, &why)) << why;
}

TEST_F(X11KeyGrabTest, ServerDropsTheGrabWhenTheProgramDies) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        X11KeyGrab grab;
        Collect sink;
        std::string why;
        const char ok = grab.Start(sink, &why) ? 1 : 0;
        (void)!::write(ready[1], &ok, 1);
        ::pause(); // killed here, grab still held
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 1);
    X11KeyGrab mine;
    Collect sink;
    std::string why;
    EXPECT_FALSE(mine.Start(sink, &why)) << "the child should hold the keyboard now";
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(mine.Start(sink, &why)) << why;
    ::close(ready[0]);
    ::close(ready[1]);
}

} // namespace
} // namespace vantrel
