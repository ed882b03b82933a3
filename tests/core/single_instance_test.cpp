#include "app/core/single_instance.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <random>
#include <thread>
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

bool SendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t put = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (put <= 0) return false;
        sent += static_cast<size_t>(put);
    }
    return true;
}

// Whether the server hung up on `fd`: reads whatever is left until the end. The deadline only
// decides that it never did.
bool HungUp(int fd) {
    char bytes[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 60000) <= 0) return false;
        const ssize_t got = ::recv(fd, bytes, sizeof bytes, 0);
        if (got == 0 || (got < 0 && errno == ECONNRESET)) return true;
        if (got < 0) return false;
    }
}

// Whether the server hung up on `fd` while its answer lies unread.
bool HungUpUnread(int fd) {
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 60000) == 1 && (p.revents & (POLLRDHUP | POLLHUP));
}

// The program's way of serving: "status", "quit" and "big" (`bigAnswer` bytes) are answered at
// once beside the others; "slow" runs until the test lets it end; every other request runs in
// turn and is logged when it ends.
class Served : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(instance_.Acquire(
                      [this](const std::string& request) {
                          if (request == "slow") {
                              std::unique_lock lock(m_);
                              slowStarted_ = true;
                              cv_.notify_all();
                              cv_.wait(lock, [&] { return release_; });
                          }
                          if (request == "big") return std::string(bigAnswer, 'x');
                          if (request != "status" && request != "quit") {
                              std::lock_guard lock(m_);
                              ran_.push_back(request);
                              maxAtOnce_ = std::max(maxAtOnce_, ++atOnce_);
                          }
                          std::this_thread::yield();
                          if (request != "status" && request != "quit") {
                              std::lock_guard lock(m_);
                              --atOnce_;
                          }
                          return "ok " + request;
                      },
                      [](const std::string& request) {
                          return request == "status" || request == "quit" || request == "big";
                      }),
                  SingleInstance::Claim::kFirst);
    }
    void TearDown() override { Release(); }
    // Starts "slow" and waits until it runs: the one-at-a-time lane is taken from then on.
    std::future<std::optional<std::string>> StartSlow() {
        auto slow = std::async(std::launch::async, [&] { return Send("slow"); });
        std::unique_lock lock(m_);
        EXPECT_TRUE(cv_.wait_for(lock, std::chrono::seconds(60), [&] { return slowStarted_; }));
        return slow;
    }
    void Release() {
        {
            std::lock_guard lock(m_);
            release_ = true;
        }
        cv_.notify_all();
    }
    std::optional<std::string> Send(const std::string& request) {
        return SingleInstance::Send(instance_.SocketPath(), request, 60000);
    }
    std::vector<std::string> Ran() {
        std::lock_guard lock(m_);
        return ran_;
    }

    TempDir dir_;
    SingleInstance instance_{dir_.path(), "Vantrel"};
    size_t bigAnswer = 4 << 20;
    std::mutex m_;
    std::condition_variable cv_;
    bool release_ = false, slowStarted_ = false;
    std::vector<std::string> ran_;
    int atOnce_ = 0, maxAtOnce_ = 0;
};

// Quick requests are answered while a command runs; the others wait for it and run one at a time.
TEST_F(Served, QuickRequestsPassALongCommandOthersWaitTheirTurn) {
    struct stat info{};
    ASSERT_EQ(::stat(instance_.SocketPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(SingleInstance::IsRunning(dir_.path(), "Vantrel"));
    EXPECT_FALSE(SingleInstance::IsRunning(dir_.path(), "Other"));

    auto slow = StartSlow();
    std::vector<std::future<std::optional<std::string>>> queued;
    for (int i = 0; i < 5; ++i)
        queued.push_back(std::async(std::launch::async, [this, i] { return Send("cmd" + std::to_string(i)); }));
    EXPECT_EQ(Send("status"), "ok status");
    EXPECT_EQ(Send("quit"), "ok quit");
    // The answers above came while "slow" still held the lane: nothing queued has run.
    EXPECT_EQ(slow.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    EXPECT_TRUE(Ran().empty());
    Release();
    EXPECT_EQ(slow.get(), "ok slow");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(queued[i].get(), "ok cmd" + std::to_string(i));
    const auto ran = Ran();
    ASSERT_EQ(ran.size(), 6u);
    EXPECT_EQ(ran.front(), "slow");
    EXPECT_EQ(maxAtOnce_, 1);
}

// Clients that misbehave, while a command holds the lane: status is still answered, every one of
// them is hung up on, and none keeps more than a request's worth of memory on the server.
TEST_F(Served, AbusiveClientsHoldNothingUp) {
    auto slow = StartSlow();
    const auto socket = instance_.SocketPath();
    struct Row {
        const char* name;
        std::function<std::vector<int>()> start; // the clients, connected and misbehaving
        // How the server ends with them: it hangs up (the test reads what it sent first, or
        // leaves it unread), or a request line among the bytes waits for its turn behind "slow".
        enum { kHangsUp, kHangsUpUnread, kTakesItsTurn } end = kHangsUp;
    };
    std::atomic<bool> stopDribbling{false};
    std::vector<std::thread> helpers;
    const std::vector<Row> rows = {
        {"200 idle connections",
         [&] {
             std::vector<int> fds;
             for (int i = 0; i < 200; ++i) fds.push_back(Idle(socket));
             return fds;
         }},
        {"50 clients sending a byte at a time",
         [&] {
             std::vector<int> fds;
             for (int i = 0; i < 50; ++i) fds.push_back(Idle(socket));
             // Each keeps sending until it is hung up on: its line never ends.
             helpers.emplace_back([fds, &stopDribbling] {
                 std::vector<bool> open(fds.size(), true);
                 while (!stopDribbling) {
                     for (size_t i = 0; i < fds.size(); ++i)
                         if (open[i]) open[i] = ::send(fds[i], "s", 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1;
                     std::this_thread::sleep_for(std::chrono::milliseconds(100)); // pace of the client, not a verdict
                 }
             });
             return fds;
         }},
        {"a 100 MB line",
         [&] {
             const int fd = Idle(socket);
             helpers.emplace_back([fd] {
                 const std::string chunk(1 << 20, 'a');
                 size_t sent = 0;
                 while (sent < (100u << 20) && SendAll(fd, chunk)) sent += chunk.size();
                 // Refused long before the end: the server keeps no more than a request's worth.
                 EXPECT_LT(sent, 100u << 20);
             });
             return std::vector<int>{fd};
         }},
        {"random bytes",
         [&] {
             std::vector<int> fds;
             std::mt19937 random(30);
             for (int i = 0; i < 10; ++i) {
                 std::string bytes(200000, '\0');
                 for (char& c : bytes) c = static_cast<char>(random());
                 const int fd = Idle(socket);
                 SendAll(fd, bytes);
                 fds.push_back(fd);
             }
             return fds;
         },
         Row::kTakesItsTurn},
        {"clients that never read their answer",
         [&] {
             std::vector<int> fds;
             for (int i = 0; i < 16; ++i) {
                 const int fd = Idle(socket);
                 SendAll(fd, "big\n");
                 fds.push_back(fd);
             }
             return fds;
         },
         Row::kHangsUpUnread},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<int> fds = row.start();
        for (int fd : fds) ASSERT_GE(fd, 0);
        EXPECT_EQ(Send("status"), "ok status");
        for (int fd : fds) {
            if (row.end != Row::kTakesItsTurn) {
                EXPECT_TRUE(row.end == Row::kHangsUp ? HungUp(fd) : HungUpUnread(fd));
            }
            ::close(fd);
        }
        stopDribbling = true;
        for (std::thread& t : helpers) t.join();
        helpers.clear();
        stopDribbling = false;
    }
    EXPECT_EQ(slow.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    Release();
    EXPECT_EQ(slow.get(), "ok slow");
}

// A full server makes room by closing the oldest connection that has not said what it wants: a
// client that sent its line keeps its place however many come after it.
TEST_F(Served, ACompleteRequestKeepsItsPlaceWhenConnectionsRunOut) {
    auto slow = StartSlow();
    const int waiting = Idle(instance_.SocketPath());
    ASSERT_TRUE(SendAll(waiting, "after slow\n"));
    // Its line was there before status connected, so the loop has read it by the time status is
    // answered.
    ASSERT_EQ(Send("status"), "ok status");
    std::vector<int> idle;
    for (int i = 0; i < 3 * SingleInstanceServer::kMaxConnections; ++i) idle.push_back(Idle(instance_.SocketPath()));
    // The oldest idle ones were closed to make room: the first has been hung up on already.
    EXPECT_TRUE(HungUp(idle.front()));
    Release();
    EXPECT_EQ(slow.get(), "ok slow");
    std::string answer(64, '\0');
    const ssize_t got = ::recv(waiting, answer.data(), answer.size(), MSG_WAITALL);
    answer.resize(got > 0 ? static_cast<size_t>(got) : 0);
    EXPECT_EQ(answer, "ok after slow\n");
    ::close(waiting);
    for (int fd : idle) ::close(fd);
}

// Stopping is never held up by clients: not by ones that never read a long answer, nor by idle
// ones. The lane's command in progress ends first.
TEST_F(Served, StoppingWaitsForNoClient) {
    std::vector<int> readers;
    for (int i = 0; i < 8; ++i) {
        const int fd = Idle(instance_.SocketPath());
        ASSERT_TRUE(SendAll(fd, "big\n"));
        readers.push_back(fd);
    }
    const int idle = Idle(instance_.SocketPath());
    EXPECT_EQ(Send("status"), "ok status");
    instance_.StopServing();
    for (int fd : readers) {
        EXPECT_TRUE(HungUp(fd));
        ::close(fd);
    }
    EXPECT_TRUE(HungUp(idle));
    ::close(idle);
}

// An answer of many megabytes arrives whole; a connection lost before the answer is told apart
// from one never made.
TEST_F(Served, AnswersArriveWholeAndALostConnectionIsToldApart) {
    bigAnswer = 20 << 20;
    const auto big = SingleInstance::Ask(instance_.SocketPath(), "big", 60000);
    EXPECT_EQ(big.outcome, SingleInstance::Exchange::Outcome::kAnswered);
    EXPECT_EQ(big.answer.size(), bigAnswer);

    EXPECT_EQ(SingleInstance::Ask(dir_ / "none.sock", "raise").outcome, SingleInstance::Exchange::Outcome::kNotSent);

    // A server that reads the request and dies before answering.
    const auto path = dir_ / "dies.sock";
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    std::thread dies([listener] {
        const int fd = ::accept(listener, nullptr, nullptr);
        char byte = 0;
        while (::recv(fd, &byte, 1, 0) == 1 && byte != '\n') {
        }
        SendAll(fd, "half an answer"); // no line break: not an answer
        ::close(fd);
    });
    const auto lost = SingleInstance::Ask(path, "ctl\x1Fmacro\x1Fimport", 60000);
    dies.join();
    ::close(listener);
    EXPECT_EQ(lost.outcome, SingleInstance::Exchange::Outcome::kLost);
    EXPECT_TRUE(lost.answer.empty());
}

// A client of another user is told so rather than served or left waiting.
TEST_F(Served, AnotherUsersClientIsToldSo) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    // The folder and socket let everyone connect, so that only the server's own check stands.
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(instance_.SocketPath().c_str(), 0666), 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, instance_.SocketPath().c_str(), sizeof addr.sun_path - 1);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls after the fork: the parent has threads.
        char answer[64] = {};
        ssize_t got = -1;
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
                // The refusal may come before the request has gone out.
                [[maybe_unused]] ssize_t put = ::send(fd, "status\n", 7, MSG_NOSIGNAL);
                got = ::recv(fd, answer, sizeof answer - 1, MSG_WAITALL);
            }
        }
        if (got > 0) [[maybe_unused]] ssize_t put = ::write(pipeFds[1], answer, static_cast<size_t>(got));
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string answer;
    char bytes[64];
    ssize_t got;
    while ((got = ::read(pipeFds[0], bytes, sizeof bytes)) > 0) answer.append(bytes, static_cast<size_t>(got));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(answer, "error another user\n");
    EXPECT_EQ(Send("status"), "ok status"); // and the owner is still served
}

TEST(SingleInstance, NoRuntimeFolder) {
    TempDir dir;
    SingleInstance instance(dir / "missing", "Vantrel");
    EXPECT_EQ(instance.Acquire(nullptr), SingleInstance::Claim::kUnavailable);
    EXPECT_FALSE(SingleInstance::Send(dir / "missing" / "Vantrel.sock", "raise"));
}

} // namespace
} // namespace vantrel
