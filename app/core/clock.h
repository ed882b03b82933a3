// The clock that paces the keyboard's reports. Code that waits between reports asks a Clock, so
// that tests can run the exact schedule on a fake one without sleeping.
#pragma once

#include <chrono>

namespace vantrel {

class Clock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;

    virtual ~Clock() = default;
    virtual TimePoint Now() const = 0;
    virtual void Sleep(Duration duration) = 0;
};

// The monotonic clock and the thread's real sleep; one for the process.
Clock& SteadyClock();

} // namespace vantrel
