// A clock whose time moves only when someone sleeps on it: pauses cost nothing and every pause
// is recorded, so tests check a report schedule exactly.
#pragma once

#include "app/core/clock.h"

#include <mutex>
#include <vector>

namespace vantrel::testing {

class FakeClock final : public Clock {
public:
    TimePoint Now() const override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    void Sleep(Duration duration) override {
        std::lock_guard lock(mutex_);
        now_ += duration;
        sleeps_.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(duration));
    }
    std::vector<std::chrono::milliseconds> Sleeps() const {
        std::lock_guard lock(mutex_);
        return sleeps_;
    }
    void ClearSleeps() {
        std::lock_guard lock(mutex_);
        sleeps_.clear();
    }

private:
    mutable std::mutex mutex_;
    TimePoint now_{std::chrono::hours(1)};
    std::vector<std::chrono::milliseconds> sleeps_;
};

} // namespace vantrel::testing
