// Text typed on a real X server lands in an edit box: xdotool types through the X keyboard, SDL
// turns the key presses into text input, and the edit box takes it.
//
// Characters the keymap lacks (ñ and CJK on a US map) are bound to spare keycodes first, as a
// user's layout or input method would provide them. xdotool's own remapping binds a keycode only
// for the moment of the key press and undoes it at once; SDL looks the key up later, when it
// reads the event, and then finds nothing: those characters are lost that way.
#include <cstdlib>
#include <vector>

#include "pelta/controls/edit.h"
#include "pelta/core/sdl_window_system.h"
#include "tests/pelta/pelta_fixture.h"

// After everything else: Xlib's macros (None, Bool, ...) clash with C++ names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace Pelta::testing {
namespace {

class X11EditTest : public PeltaTest {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (scripts/test starts Xvfb)";
        if (std::system("command -v xdotool > /dev/null") != 0) GTEST_SKIP() << "xdotool is not installed";
        PeltaTest::SetUp();
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        auto sdl = SdlWindowSystem::Open();
        ASSERT_NE(sdl, nullptr) << "SDL cannot open the X display";
        WindowSystem::Install(std::move(sdl));
    }
    void TearDown() override {
        if (display) XCloseDisplay(display);
        PeltaTest::TearDown();
    }
    static void Pump(int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until)
            if (!Manager::PumpMessages()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    void ClickAt(int x, int y) {
        XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
        XSync(display, False);
        Pump(100);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
        Pump(300);
    }
    // Binds each keysym to an unused keycode; returns the keycodes bound.
    std::vector<int> BindSpareKeys(const std::vector<KeySym>& symbols) {
        int minCode = 0, maxCode = 0, perCode = 0;
        XDisplayKeycodes(display, &minCode, &maxCode);
        KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(minCode), maxCode - minCode + 1, &perCode);
        std::vector<int> bound;
        size_t next = 0;
        for (int code = maxCode; code >= minCode && next < symbols.size(); --code) {
            bool empty = true;
            for (int k = 0; k < perCode; ++k) empty &= map[(code - minCode) * perCode + k] == NoSymbol;
            if (!empty) continue;
            KeySym pair[2] = {symbols[next], symbols[next]};
            XChangeKeyboardMapping(display, code, 2, pair, 1);
            bound.push_back(code);
            ++next;
        }
        XFree(map);
        XSync(display, False);
        return bound;
    }
    void Unbind(const std::vector<int>& codes) {
        for (int code : codes) {
            KeySym none[2] = {NoSymbol, NoSymbol};
            XChangeKeyboardMapping(display, code, 2, none, 1);
        }
        XSync(display, False);
    }
    Display* display = nullptr;
};

TEST_F(X11EditTest, TypedTextWithSpanishAndChineseLandsInTheEditBox) {
    HostDialog dialog;
    ASSERT_NE(dialog.Create(0, u"Pelta edit", 0, 0, CRect::FromSize(60, 60, 320, 120)), 0u);
    auto* edit = static_cast<MEdit*>(dialog.CreateControl(u"MEdit", 7, CRect::FromSize(20, 40, 280, 32), u"", 1, 1));
    ASSERT_NE(edit, nullptr);
    dialog.ShowWindow(SW_SHOW);
    Pump(600);
    const CRect placed = dialog.GetWindowRect();
    ClickAt(placed.left + 100, placed.top + 56);
    ASSERT_TRUE(edit->IsEditing());

    // Unicode keysyms are 0x1000000 + the code point.
    const std::vector<int> bound = BindSpareKeys({XStringToKeysym("ntilde"), 0x1006F22, 0x1005B57});
    ASSERT_EQ(bound.size(), 3u);
    Pump(300); // SDL sees the new mapping

    // Plain ASCII, then a character the US keymap lacks, then two CJK characters.
    ASSERT_EQ(std::system("xdotool type --delay 40 'Hola se'"), 0);
    Pump(400);
    ASSERT_EQ(std::system("xdotool type --delay 80 'ñor 漢字'"), 0);
    Pump(800);
    EXPECT_EQ(edit->GetEditText(), u"Hola señor 漢字");
    bool changed = false;
    for (const auto& n : dialog.notes) changed |= n.code == NOTIFY_TEXTCHANGE;
    EXPECT_TRUE(changed);

    // Backspace through the keyboard removes whole characters.
    ASSERT_EQ(std::system("xdotool key --delay 40 BackSpace BackSpace"), 0);
    Pump(400);
    EXPECT_EQ(edit->GetEditText(), u"Hola señor ");
    Unbind(bound);
    dialog.DestroyWindow();
}

} // namespace
} // namespace Pelta::testing
