// Set-up shared by the standard controls' tests: one open host window on the headless system.
#pragma once

#include "tests/pelta/pelta_fixture.h"

namespace Pelta::testing {

class PanelsTest : public PeltaTest {
protected:
    void SetUp() override {
        PeltaTest::SetUp();
        hwnd = host.Open(CRect::FromSize(100, 100, 400, 360));
        ASSERT_NE(hwnd, 0u);
    }
    void TearDown() override {
        host.DestroyWindow();
        PeltaTest::TearDown();
    }
    PaintManager& pm() { return host.GetPaintManager(); }
    // What the window shows at a client point.
    ARGB Screen(int x, int y) { return PixelAt(static_cast<HeadlessWindow*>(host.Native())->Screen(), x, y); }
    // Adds a control made by the caller to the window.
    template <class T> T* Add(std::unique_ptr<T> control) { return static_cast<T*>(pm().AddControl(std::move(control))); }
    std::vector<unsigned> Codes() const {
        std::vector<unsigned> out;
        for (const auto& n : host.notes) out.push_back(n.code);
        return out;
    }

    HostDialog host;
    HWND hwnd = 0;
};

// Stands between a control and its real parent and records the position reports passing through.
struct PositionWatch : MObject {
    MObject* inner = nullptr;
    std::vector<unsigned> positions;
    long OnBaseMessage(unsigned id, unsigned code, unsigned wParam, long lParam) override {
        if (code == NOTIFY_POSITION) positions.push_back(wParam);
        return inner ? inner->OnBaseMessage(id, code, wParam, lParam) : 0;
    }
    long OnControlUpdate(CRect area, int changed, MControl* control) override {
        return inner ? inner->OnControlUpdate(area, changed, control) : 0;
    }
};

} // namespace Pelta::testing
