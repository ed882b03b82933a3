#include "app/core/single_instance.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <vector>

namespace vantrel {
namespace {

using testing::TempDir;

TEST(SingleInstance, SecondStartHandsOverToTheFirst) {
    TempDir dir;
    std::atomic<int> raises{0};
    {
        SingleInstance first(dir.path(), "Vantrel");
        ASSERT_EQ(first.Acquire([&](const std::string& request) {
            if (request == "raise") ++raises;
            return std::string("ok ") + request;
        }),
                  SingleInstance::Claim::kFirst);

        SingleInstance second(dir.path(), "Vantrel");
        EXPECT_EQ(second.Acquire(nullptr), SingleInstance::Claim::kHandedOver);
        EXPECT_EQ(raises.load(), 1);

        // Another product is another instance.
        SingleInstance other(dir.path(), "Other");
        EXPECT_EQ(other.Acquire(nullptr), SingleInstance::Claim::kFirst);

        EXPECT_EQ(SingleInstance::Send(first.SocketPath(), "message 1691 0 610"), "ok message 1691 0 610");
    }
    // The first instance ended: the next start is the instance again, despite the old files.
    SingleInstance again(dir.path(), "Vantrel");
    EXPECT_EQ(again.Acquire(nullptr), SingleInstance::Claim::kFirst);
    EXPECT_EQ(SingleInstance::Send(again.SocketPath(), "raise"), "error no handler");
}

// A client that connects and says nothing, as a stuck or slow one does.
int Idle(const std::filesystem::path& socket) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Idle clients hold nothing up, a slow request does not keep others waiting, and only the owner
// may use the socket.
TEST(SingleInstance, ServesConnectionsAtOnceAndDropsIdleOnes) {
    TempDir dir;
    std::mutex m;
    std::condition_variable cv;
    bool release = false, slowStarted = false;
    SingleInstance first(dir.path(), "Vantrel");
    ASSERT_EQ(first.Acquire([&](const std::string& request) {
        if (request == "slow") {
            std::unique_lock lock(m);
            slowStarted = true;
            cv.notify_all();
            cv.wait(lock, [&] { return release; });
        }
        return "ok " + request;
    }),
              SingleInstance::Claim::kFirst);
    struct stat info{};
    ASSERT_EQ(::stat(first.SocketPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(SingleInstance::IsRunning(dir.path(), "Vantrel"));
    EXPECT_FALSE(SingleInstance::IsRunning(dir.path(), "Other"));

    // One request in progress for as long as the test wants.
    auto slow = std::async(std::launch::async, [&] { return SingleInstance::Send(first.SocketPath(), "slow", 30000); });
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return slowStarted; }));
    }
    // Thirty clients that never send a line: served one at a time each would hold the socket for
    // its timeout, and an answer would take many seconds.
    std::vector<int> idle;
    for (int i = 0; i < 30; ++i) idle.push_back(Idle(first.SocketPath()));
    for (int fd : idle) EXPECT_GE(fd, 0);
    // Within a second the idle ones are dropped and the request is answered; the slow one still waits.
    std::optional<std::string> answer;
    for (int attempt = 0; attempt < 10 && answer != "ok status"; ++attempt) {
        answer = SingleInstance::Send(first.SocketPath(), "status", 1000);
        if (answer == "error busy") std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_EQ(answer, "ok status");
    EXPECT_EQ(slow.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    EXPECT_EQ(slow.get(), "ok slow");
    for (int fd : idle) {
        // Each idle client was hung up on (some told first that the server was busy): reading
        // finds the end.
        char bytes[64];
        ssize_t got;
        while ((got = ::recv(fd, bytes, sizeof bytes, 0)) > 0) {
        }
        EXPECT_EQ(got, 0);
        ::close(fd);
    }
}

TEST(SingleInstance, NoRuntimeFolder) {
    TempDir dir;
    SingleInstance instance(dir / "missing", "Vantrel");
    EXPECT_EQ(instance.Acquire(nullptr), SingleInstance::Claim::kUnavailable);
    EXPECT_FALSE(SingleInstance::Send(dir / "missing" / "Vantrel.sock", "raise"));
}

} // namespace
} // namespace vantrel
