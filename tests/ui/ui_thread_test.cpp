// Work handed to the window's thread: answers come back to the caller, nothing waits forever once
// the window is gone.
#include "tests/ui/page_fixture.h"

#include <atomic>
#include <thread>

namespace vantrel::ui::testing {
namespace {

class UiThreadTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        host->SetPage(nullptr);
        hwnd = host->Open();
        ASSERT_NE(hwnd, 0u);
    }
};

TEST_F(UiThreadTest, CallsFromOtherThreadsRunOnTheWindowsThreadInOrder) {
    const std::thread::id windowThread = std::this_thread::get_id();
    std::vector<int> order;
    std::optional<int> answer;
    std::thread worker([&] {
        host->Ui().Post([&] { order.push_back(1); });
        answer = host->Ui().Call<int>([&] {
            EXPECT_EQ(std::this_thread::get_id(), windowThread);
            order.push_back(2);
            return 42;
        });
    });
    // The window's loop runs the jobs; the worker waits for its answer meanwhile.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!answer && std::chrono::steady_clock::now() < until) Settle();
    worker.join();
    ASSERT_EQ(answer, 42);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(UiThreadTest, OnTheWindowsThreadACallRunsAtOnce) {
    EXPECT_EQ(host->Ui().Call<int>([] { return 7; }), 7);
}

TEST_F(UiThreadTest, ShutdownReleasesAWaitingCallerAndRefusesLaterWork) {
    std::atomic<bool> started{false};
    std::optional<int> answer = 1;
    std::thread worker([&] {
        started = true;
        answer = host->Ui().Call<int>([] { return 5; });
    });
    while (!started) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the call is queued, nobody runs it
    host->Ui().Shutdown();
    worker.join();
    EXPECT_EQ(answer, std::nullopt);

    bool ran = false;
    std::thread later([&] { EXPECT_EQ(host->Ui().Call<int>([&] { ran = true; return 1; }), std::nullopt); });
    later.join();
    Settle();
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace vantrel::ui::testing
