// Waiting for a file chooser that runs elsewhere (the desktop portal, a zenity process) without
// freezing the window: the window's messages are handled while the chooser's descriptor is
// polled, and the parent window takes no input meanwhile, as under a modal dialog.
#pragma once

#include <functional>

namespace Pelta {
class MWindow;
}

namespace vantrel::ui {

// Disables `parent` (when given) until destroyed.
class ModalScope {
public:
    explicit ModalScope(Pelta::MWindow* parent);
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    Pelta::MWindow* parent_;
    bool wasEnabled_ = false;
};

// Until `done()` is true: handles the window's queued messages, then polls `fd` for `events`
// (poll(2) bits, recomputed by `events()` each round when given) and calls `ready()` when it
// fires or the poll times out. `ready` returns false on a failure that ends the wait.
void WaitPumping(const std::function<int()>& fd, const std::function<short()>& events,
                 const std::function<bool()>& ready, const std::function<bool()>& done);

} // namespace vantrel::ui
