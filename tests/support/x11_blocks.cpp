/*
 * Shows a borderless full-screen window on the X display and paints it, for tests that read screen
 * colours. ShowWindow opens the display, creates and maps the window, and lets a paint callback
 * fill it. It then hands back a ColourBlocks that holds the display and the window; the deleter
 * tears both down when the handle goes.
 */
#include "tests/support/x11_blocks.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace vantrel::testing {

class ColourBlocks {
public:
    Display* display = nullptr;
    Window window = 0;
};

// Destroys the window before closing the connection it belongs to.
void ColourBlocksCloser::operator()(ColourBlocks* blocks) const {
    XDestroyWindow(blocks->display, blocks->window);
    XCloseDisplay(blocks->display);
    delete blocks;
}

namespace {

// A full-screen window above the others; `paint` fills it.
template <typename Paint>
std::unique_ptr<ColourBlocks, ColourBlocksCloser> ShowWindow(Paint paint) {
    // Xvfb now and then refuses a connection made right after another one closed.
    Display* d = XOpenDisplay(nullptr);
    // Retries only when DISPLAY is set: up to five more tries, 50 ms apart.
    for (int tries = 0; !d && tries < 5 && std::getenv("DISPLAY"); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        d = XOpenDisplay(nullptr);
    }
    if (!d) return nullptr;
    const int screen = DefaultScreen(d);
    const int width = DisplayWidth(d, screen), height = DisplayHeight(d, screen);
    XSetWindowAttributes attributes{};
    // override_redirect keeps the window manager from placing or decorating the window, so it
    // covers the whole screen.
    attributes.override_redirect = True;
    attributes.background_pixel = 0;
    Window w = XCreateWindow(d, RootWindow(d, screen), 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                             CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(d, w);
    // Waits until the server has mapped the window before drawing on it.
    XSync(d, False);
    GC gc = XCreateGC(d, w, 0, nullptr);
    paint(d, w, gc, width, height);
    XFreeGC(d, gc);
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto* blocks = new ColourBlocks{d, w};
    return std::unique_ptr<ColourBlocks, ColourBlocksCloser>(blocks);
}

} // namespace

std::unique_ptr<ColourBlocks, ColourBlocksCloser> ShowColourBlocks(uint32_t left, uint32_t right) {
    return ShowWindow([&](Display* d, Window w, GC gc, int width, int height) {
        // Swaps the first and third bytes: 0x00BBGGRR becomes 0x00RRGGBB, so 0x000000FF becomes
        // 0xFF0000.
        auto toPixel = [](uint32_t bgr) { return static_cast<unsigned long>((bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF)); };
        XSetForeground(d, gc, toPixel(left));
        XFillRectangle(d, w, gc, 0, 0, static_cast<unsigned>(width / 2), static_cast<unsigned>(height));
        XSetForeground(d, gc, toPixel(right));
        // The right block starts at width / 2 and takes the rest, so odd widths leave no gap: at a
        // width of 1025 the halves are 512 and 513.
        XFillRectangle(d, w, gc, width / 2, 0, static_cast<unsigned>(width - width / 2), static_cast<unsigned>(height));
    });
}

std::unique_ptr<ColourBlocks, ColourBlocksCloser> ShowColourStripes(int stripe, bool vertical) {
    return ShowWindow([&](Display* d, Window w, GC gc, int width, int height) {
        const int length = vertical ? width : height;
        for (int at = 0, i = 0; at < length; at += stripe, ++i) {
            // Stripe 0 is black; each later colour is the index times a constant, cut to its low
            // 24 bits.
            XSetForeground(d, gc, static_cast<unsigned long>(i * 2654435761u) & 0xFFFFFF);
            if (vertical)
                XFillRectangle(d, w, gc, at, 0, static_cast<unsigned>(stripe), static_cast<unsigned>(height));
            else
                XFillRectangle(d, w, gc, 0, at, static_cast<unsigned>(width), static_cast<unsigned>(stripe));
        }
    });
}

} // namespace vantrel::testing
