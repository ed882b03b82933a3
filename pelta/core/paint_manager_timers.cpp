// PaintManager's timers: the controls' own timers and the window's animation tick.
#include "pelta/core/paint_manager.h"

#include <algorithm>

#include "pelta/core/air_bladder.h"
#include "pelta/core/factory.h"
#include "pelta/core/shadow.h"
#include "pelta/core/manager.h"
#include "pelta/core/text.h"
#include "pelta/core/tooltip.h"
#include "pelta/core/window.h"

namespace Pelta {

// --- control timers ---------------------------------------------------------------------------

unsigned PaintManager::NextTimerId() {
    // Ids cycle from 1 to 239. They skip 0, the overlay's own timer ids, and any id an entry still
    // holds, running or stopped. 0 means every id is taken.
    for (int tries = 0; tries < 240; ++tries) {
        timerCounter_ = (timerCounter_ + 1) % 240;
        const unsigned id = timerCounter_;
        if (id == 0 || id == TIMER_MESSAGE_HOLD || id == TIMER_MESSAGE_FADE || id == TIMER_PROGRESS) continue;
        if (std::none_of(timers_.begin(), timers_.end(), [&](const ControlTimer& t) { return t.systemId == id; }))
            return id;
    }
    return 0;
}

int PaintManager::SetTimer(MControl* control, unsigned key, unsigned elapseMs) {
    if (!window_ || !control) return 0;
    std::lock_guard lock(timerLock_);
    for (ControlTimer& t : timers_)
        if (t.control == control && t.key == key) {
            // A timer that is already running is not restarted and reports 0.
            if (t.running) return 0;
            // Restarted under its old id.
            if (!window_->SetTimer(t.systemId, elapseMs)) return 0;
            t.running = true;
            return 1;
        }
    const unsigned id = NextTimerId();
    if (!id || !window_->SetTimer(id, elapseMs)) return 0;
    // Returns 1 once the window timer has started.
    timers_.push_back({control, key, id, true});
    return 1;
}

void PaintManager::KillTimer(MControl* control, unsigned key) {
    std::lock_guard lock(timerLock_);
    for (ControlTimer& t : timers_)
        if (t.control == control && t.key == key && t.running) {
            // The entry stays with its id, so a later SetTimer restarts it under the same id, and
            // that id is not given out again meanwhile.
            if (window_) window_->KillTimer(t.systemId);
            t.running = false;
        }
}

void PaintManager::KillTimer(MControl* control) {
    std::lock_guard lock(timerLock_);
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->control == control) {
            if (window_ && it->running) window_->KillTimer(it->systemId);
            // Entries are removed, so messages still queued for their ids find nothing.
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
}

void PaintManager::ClearTimers() {
    std::lock_guard lock(timerLock_);
    for (const ControlTimer& t : timers_)
        if (window_ && t.running) window_->KillTimer(t.systemId);
    timers_.clear();
}

unsigned PaintManager::GetTimerSystemId(MControl* control, unsigned key) const {
    // Returns 0 when no entry matches. A stopped timer still reports its id.
    std::lock_guard lock(timerLock_);
    for (const ControlTimer& t : timers_)
        if (t.control == control && t.key == key) return t.systemId;
    return 0;
}

void PaintManager::OnTimerMessage(unsigned id) {
    if (id == TIMER_MESSAGE_HOLD) {
        // After the 3000 ms hold, the fade steps every 50 ms.
        window_->KillTimer(TIMER_MESSAGE_HOLD);
        window_->SetTimer(TIMER_MESSAGE_FADE, 50);
        return;
    }
    if (id == TIMER_MESSAGE_FADE) {
        // Alpha falls by 10 per step until the next step would go under 20. Example: from 255 it
        // reaches 25 after 23 steps, and the 24th step sets 0, about 1.2 s in all.
        if (overlayAlpha_ - 10 < 20) {
            overlayAlpha_ = 0;
            shownProgress_ = targetProgress_ = 0;
            window_->KillTimer(TIMER_MESSAGE_FADE);
            Invalidate();
        } else {
            overlayAlpha_ -= 10;
            InvalidateRect(overlayRect_);
        }
        return;
    }
    if (id == TIMER_PROGRESS) {
        // Example: shown 40 with target 45 goes to 42, then 44, then 45, and the timer stops.
        shownProgress_ = std::min(targetProgress_, shownProgress_ + 2);
        if (shownProgress_ >= targetProgress_) {
            window_->KillTimer(TIMER_PROGRESS);
            if (shownProgress_ >= 100) StartFade();
        }
        InvalidateRect(overlayRect_);
        return;
    }
    // The control is looked up under the lock but called without it, so OnTimer can call SetTimer
    // or KillTimer, which take timerLock_. A stopped entry matches nothing.
    MControl* control = nullptr;
    {
        std::lock_guard lock(timerLock_);
        for (const ControlTimer& t : timers_)
            if (t.systemId == id && t.running) control = t.control;
    }
    // A timer of a control already gone finds no entry and does nothing.
    if (control) control->OnTimer();
}

// --- animation tick ---------------------------------------------------------------------------

void PaintManager::SetMTimer(unsigned periodMs) {
    KillMTimer();
    // Each manager has one animation timer; setting a new period replaces the old one.
    animationTimer_ = RKTimer::SetTimer(periodMs, u"", 0);
}

void PaintManager::KillMTimer() {
    if (animationTimer_) RKTimer::KillTimer(animationTimer_);
    animationTimer_ = 0;
}

void PaintManager::AddMTimer(MControl* control) {
    std::lock_guard lock(tickLock_);
    tickList_.push_back(control);
}

bool PaintManager::DeleteFSTimer(MControl* control) {
    std::lock_guard lock(tickLock_);
    auto it = std::remove(tickList_.begin(), tickList_.end(), control);
    // Every occurrence of the control is removed. Returns true if there was any.
    const bool found = it != tickList_.end();
    tickList_.erase(it, tickList_.end());
    return found;
}

void PaintManager::OnMTimer(unsigned id) {
    // On the timer thread: only ask the window's thread to run the tick, and never queue a backlog.
    if (id != animationTimer_ || !hwnd_) return;
    // tickPending_ keeps at most one tick queued.
    if (!tickPending_.exchange(true)) WindowSystem::PostToInstalled({hwnd_, WM_PELTA_TICK, 0, 0});
}

void PaintManager::Tick() {
    // Cleared first, so a timer firing while this tick runs queues the next one.
    tickPending_ = false;
    ++ticks_;
    std::vector<MControl*> list;
    {
        std::lock_guard lock(tickLock_);
        // The list is copied and walked without the lock, so a handler can add or remove ticking
        // controls. A control added now waits for the next tick.
        list = tickList_;
    }
    for (MControl* c : list) {
        {
            // Still registered? A tick handler may have removed a later control.
            std::lock_guard lock(tickLock_);
            if (std::find(tickList_.begin(), tickList_.end(), c) == tickList_.end()) continue;
        }
        // Only controls whose timer runs, that are visible and whose parents are visible get the
        // tick.
        if (c->IsRunTimer() && c->IsVisible() && c->IsParentVisible()) c->OnTimer();
    }
}

} // namespace Pelta
