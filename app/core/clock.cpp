/*
 * Supplies the real Clock, steady_clock time and a true thread sleep, as one function-local static
 * shared by the whole process.
 */
#include "app/core/clock.h"

#include <thread>

namespace vantrel {
namespace {

class RealClock final : public Clock {
public:
    TimePoint Now() const override { return std::chrono::steady_clock::now(); }
    void Sleep(Duration duration) override { std::this_thread::sleep_for(duration); }
};

} // namespace

Clock& SteadyClock() {
    // Built on the first call, and the language makes that first initialisation thread-safe.
    static RealClock clock;
    return clock;
}

} // namespace vantrel
