#include "app/ui/chooser_wait.h"

#include "pelta/core/manager.h"
#include "pelta/core/window.h"

#include <poll.h>

namespace vantrel::ui {
namespace {

// Short enough that the window answers input and paints at once; the wait only lasts while the
// user is in the chooser.
constexpr int kPollMs = 15;

} // namespace

ModalScope::ModalScope(Pelta::MWindow* parent) : parent_(parent) {
    if (!parent_ || !parent_->GetSafeHwnd()) return;
    wasEnabled_ = parent_->IsWindowEnabled();
    if (wasEnabled_) parent_->EnableWindow(false);
}

ModalScope::~ModalScope() {
    // The window may have gone while the chooser was open.
    if (wasEnabled_ && parent_ && parent_->GetSafeHwnd()) {
        parent_->EnableWindow(true);
        parent_->SetFocus();
    }
}

void WaitPumping(const std::function<int()>& fd, const std::function<short()>& events,
                 const std::function<bool()>& ready, const std::function<bool()>& done) {
    while (!done()) {
        Pelta::Manager::PumpMessages();
        if (done()) break;
        pollfd p{fd(), events ? events() : static_cast<short>(POLLIN), 0};
        ::poll(&p, 1, kPollMs);
        if (!ready()) break;
    }
}

} // namespace vantrel::ui
