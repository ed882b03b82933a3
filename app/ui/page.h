// One page of the main window. The window builds every page once, places it when it is sized,
// hands it the notices of its controls, and tells it when it is shown or when the stored state
// under it changed. A page drives the feature models; it holds no feature logic of its own.
#pragma once

#include "pelta/core/geometry.h"

namespace vantrel::ui {

// Why a page is asked to read its state again.
enum class ReloadReason {
    kProfile,  // the active profile changed (switch, new, delete, import)
    kMacros,   // macros were added, changed or deleted
    kLighting, // light rows changed (reset, import)
    kLanguage, // the interface language changed: every text again
    kDevice,   // another model was loaded, or a keyboard came or went
    kAll,      // anything: a command from vantrelctl, a factory reset
};

class Page {
public:
    virtual ~Page() = default;

    // Creates the page's controls on the window (once, from InitUI).
    virtual void Build() = 0;
    // Places them; `client` is the window's client area (from UISize).
    virtual void Layout(Pelta::CRect client) = 0;
    // A notice of a control; true when it was this page's (then *result is the answer).
    virtual bool OnMessage(unsigned id, unsigned code, unsigned wParam, long lParam, long* result) = 0;
    // A window message not meant for a control (menu commands, recorder input); true when taken.
    virtual bool OnWindowMessage(unsigned /*msg*/, unsigned /*wParam*/, long /*lParam*/, long* /*result*/) {
        return false;
    }
    // The tab strip showed this page, or another one in its place.
    virtual void OnShown(bool /*shown*/) {}
    // The stored state under the page changed elsewhere: show it again.
    virtual void Reload(ReloadReason /*reason*/) {}
    // The window is about to close: stop what runs (a recording); nothing may be lost.
    virtual void OnClosing() {}
    // Something on the page moves by the window's animation tick now. The tick wakes the window
    // a hundred times a second, so it runs only while the shown page says so.
    virtual bool Animating() const { return false; }
};

} // namespace vantrel::ui
