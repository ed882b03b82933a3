// The single-instance socket's server: one event loop owns the listening socket and every
// connection, so no client, however slow, idle or hostile, holds up another.
//
// Each connection gets until kRequestTimeoutMs after it was accepted to send its request line,
// at most kMaxRequest bytes; it is closed when it does not. When kMaxConnections are open, the
// oldest one that has not sent a complete line makes room for the new one. A complete line goes
// to the handler off the loop: requests the `quick` test picks each run at once on a thread of
// their own (they must not wait for one another), all the others one at a time in the order their
// lines came. Answers are written without blocking; a client that takes none of its answer for
// kAnswerTimeoutMs is closed. A client of another user is told so and closed.
#pragma once

#include "app/core/thread_annotations.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vantrel {

class SingleInstanceServer {
public:
    using Handler = std::function<std::string(const std::string& request)>;
    using Quick = std::function<bool(const std::string& request)>;
    static constexpr int kMaxConnections = 64;
    static constexpr int kRequestTimeoutMs = 3000;
    static constexpr int kAnswerTimeoutMs = 10000; // since the client last took part of it
    static constexpr size_t kMaxRequest = 64 * 1024;

    // `listenFd` stays the caller's; it is made non-blocking.
    SingleInstanceServer(int listenFd, Handler handler, Quick quick);
    ~SingleInstanceServer();
    SingleInstanceServer(const SingleInstanceServer&) = delete;
    SingleInstanceServer& operator=(const SingleInstanceServer&) = delete;

    // False when the loop cannot be set up (no epoll or eventfd).
    bool Start();
    // Ends the loop and closes every connection without waiting for any client: the command the
    // lane is running ends first (the loop answers quick requests meanwhile), the commands queued
    // behind it are dropped, and the answers made by then get one try each.
    void Stop();

private:
    using Clock = std::chrono::steady_clock;
    enum class State { kReading, kRunning, kWriting };
    struct Connection {
        int fd = -1;
        State state = State::kReading;
        std::string data; // the request as it comes, then the answer
        size_t sent = 0;
        Clock::time_point deadline;
    };
    struct QuickRun {
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void Loop();
    void Accept();
    void Read(uint64_t id, Connection& c);
    void Write(uint64_t id, Connection& c);
    void Dispatch(uint64_t id, std::string request);
    void Reply(uint64_t id, std::string answer); // from any thread
    void TakeReplies();
    void StartWriting(uint64_t id, Connection& c, std::string answer);
    void Close(uint64_t id);
    void CloseExpired(Clock::time_point now);
    int NextTimeoutMs(Clock::time_point now) const;
    void RunOrdered();
    void JoinEndedQuickRuns(bool all);

    const int listenFd_;
    const Handler handler_;
    const Quick quick_;
    int epollFd_ = -1;
    int wakeFd_ = -1; // eventfd: replies to send, or stop
    std::thread loop_;
    std::thread ordered_;

    // The loop thread's own.
    std::map<uint64_t, Connection> connections_; // by id: oldest first
    uint64_t nextId_ = 2;                          // 0 and 1 tag the listening socket and the wake fd
    std::list<QuickRun> quickRuns_;

    Mutex mutex_;
    std::condition_variable_any orderedSignal_;
    bool stopping_ GUARDED_BY(mutex_) = false; // the lane takes nothing more
    bool closing_ GUARDED_BY(mutex_) = false;  // the loop ends
    std::deque<std::pair<uint64_t, std::string>> orderedQueue_ GUARDED_BY(mutex_);
    std::vector<std::pair<uint64_t, std::string>> replies_ GUARDED_BY(mutex_);
};

} // namespace vantrel
