// Set-up shared by the standard controls' tests: a shown host dialog on the headless window system,
// controls made through the factory, synthetic input and the presented pixels.
#pragma once

#include <string>
#include <vector>

#include "pelta/core/paint_manager.h"
#include "tests/pelta/pelta_fixture.h"

namespace Pelta::testing {

class ControlsTest : public PeltaTest {
protected:
    void SetUp() override {
        PeltaTest::SetUp();
        hwnd = host.Open(CRect::FromSize(100, 100, 400, 240));
        ASSERT_NE(hwnd, 0u);
    }
    void TearDown() override {
        host.DestroyWindow();
        PeltaTest::TearDown();
    }
    PaintManager& pm() { return host.GetPaintManager(); }
    // The control made by the factory under its class name (p1 visible, p2 enabled).
    template <class T> T* Make(const std::u16string& cls, unsigned id, CRect rect, const std::u16string& text = u"",
                               int enabled = 1) {
        MControl* c = host.CreateControl(cls, id, rect, text, 1, enabled);
        return dynamic_cast<T*>(c);
    }
    cairo_surface_t* Screen() { return static_cast<HeadlessWindow*>(host.Native())->Screen(); }
    ARGB ScreenAt(int x, int y) { return PixelAt(Screen(), x, y); }

    // Input by name: "move x y", "down x y", "up x y", "click x y", "leave".
    void Do(const std::string& action, int x = 0, int y = 0) {
        if (action == "move") headless->MouseMove(hwnd, x, y);
        else if (action == "down") headless->MouseDown(hwnd, x, y);
        else if (action == "up") headless->MouseUp(hwnd, x, y);
        else if (action == "click") headless->Click(hwnd, x, y);
        else if (action == "dblclick") headless->DoubleClick(hwnd, x, y);
        else if (action == "leave") headless->MouseLeave(hwnd);
        else ADD_FAILURE() << "unknown action " << action;
        Settle();
    }
    void Key(unsigned vk) {
        headless->KeyDown(hwnd, vk);
        headless->KeyUp(hwnd, vk);
        Settle();
    }
    std::vector<unsigned> Codes() const {
        std::vector<unsigned> out;
        for (const auto& n : host.notes) out.push_back(n.code);
        return out;
    }

    HostDialog host;
    HWND hwnd = 0;
};

} // namespace Pelta::testing
