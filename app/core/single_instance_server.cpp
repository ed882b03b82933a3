/*
 * Serves the instance socket from one epoll thread. Loop accepts clients of the same user and
 * reads one line per connection. Dispatch then hands it either to a new thread per quick request
 * or to the queue that RunOrdered works through one at a time. Answers come back through Reply,
 * which queues them under mutex_ and wakes the loop through the eventfd; the loop writes each
 * answer and closes the connection. Deadlines close clients that stay silent or do not read.
 */
#include "app/core/single_instance_server.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>

namespace vantrel {
namespace {

// Epoll tags for the two fixed descriptors; connection ids from nextId_, used as tags too, must
// not equal either, or Loop would treat a client as the listener or the wake.
constexpr uint64_t kListenTag = 0;
constexpr uint64_t kWakeTag = 1;

// One try at a short answer on a connection about to be closed; it may be lost.
void TellAndClose(int fd, const char* line) {
    [[maybe_unused]] ssize_t ignored = ::send(fd, line, std::char_traits<char>::length(line), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
}

} // namespace

SingleInstanceServer::SingleInstanceServer(int listenFd, Handler handler, Quick quick)
    : listenFd_(listenFd), handler_(std::move(handler)), quick_(std::move(quick)) {}

SingleInstanceServer::~SingleInstanceServer() {
    Stop();
    if (epollFd_ >= 0) ::close(epollFd_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

bool SingleInstanceServer::Start() {
    epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // On failure the descriptors already made are closed by the destructor, and no thread has
    // started.
    if (epollFd_ < 0 || wakeFd_ < 0) return false;
    const int flags = ::fcntl(listenFd_, F_GETFL);
    // Non-blocking so that Accept's loop ends on EAGAIN instead of blocking the loop thread.
    if (flags < 0 || ::fcntl(listenFd_, F_SETFL, flags | O_NONBLOCK) != 0) return false;
    epoll_event listen{};
    listen.events = EPOLLIN;
    listen.data.u64 = kListenTag;
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.u64 = kWakeTag;
    if (::epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &listen) != 0 ||
        ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &wake) != 0)
        return false;
    ordered_ = std::thread([this] { RunOrdered(); });
    loop_ = std::thread([this] { Loop(); });
    return true;
}

void SingleInstanceServer::Stop() {
    {
        MutexLock lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
    }
    orderedSignal_.notify_all();
    // The command in progress ends and its answer is posted; meanwhile the loop still answers.
    if (ordered_.joinable()) ordered_.join();
    {
        MutexLock lock(mutex_);
        // closing_ is what Loop checks on a wake; stopping_ alone only ends the ordered thread.
        closing_ = true;
    }
    if (wakeFd_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t ignored = ::write(wakeFd_, &one, sizeof one);
    }
    if (loop_.joinable()) loop_.join();
}

void SingleInstanceServer::Loop() {
    epoll_event events[64];
    for (;;) {
        // The timeout is the nearest deadline of a reading or writing connection, or none (-1)
        // when there is no such connection.
        const int ready = ::epoll_wait(epollFd_, events, 64, NextTimeoutMs(Clock::now()));
        if (ready < 0 && errno != EINTR) break;
        bool woken = false;
        // ready is -1 after EINTR, so no events are looked at; an event for a connection closed
        // earlier in the same batch finds no entry and is skipped.
        for (int i = 0; i < std::max(ready, 0); ++i) {
            const uint64_t tag = events[i].data.u64;
            if (tag == kListenTag) {
                Accept();
            } else if (tag == kWakeTag) {
                woken = true;
            } else if (auto it = connections_.find(tag); it != connections_.end()) {
                if (it->second.state == State::kReading) Read(tag, it->second);
                else if (it->second.state == State::kWriting) Write(tag, it->second);
            }
        }
        if (woken) {
            uint64_t count = 0;
            // Reading resets the eventfd counter to zero, so several wakes posted before this
            // point are handled by one pass.
            [[maybe_unused]] ssize_t ignored = ::read(wakeFd_, &count, sizeof count);
            {
                MutexLock lock(mutex_);
                if (closing_) break;
            }
            TakeReplies();
            // Threads of quick requests that have finished are joined here; running ones are left
            // for a later wake.
            JoinEndedQuickRuns(false);
        }
        CloseExpired(Clock::now());
    }
    // The answers already made (the quit's own "ok", the last command's) get one try each without
    // waiting for their clients; then every connection closes.
    JoinEndedQuickRuns(true);
    TakeReplies();
    while (!connections_.empty()) Close(connections_.begin()->first);
}

void SingleInstanceServer::Accept() {
    for (;;) {
        // Accepting until EAGAIN drains every pending client, since one readiness event may stand
        // for several.
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return; // EAGAIN: all taken; anything else (out of descriptors) is tried again at the next wake
        }
        ucred cred{};
        socklen_t length = sizeof cred;
        // SO_PEERCRED gives the connecting process's user id; a client whose credentials cannot be
        // read is closed without a word.
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) {
            ::close(fd);
            continue;
        }
        // Only the same user may talk to us; another is told so rather than left waiting.
        if (cred.uid != ::getuid()) {
            TellAndClose(fd, "error another user\n");
            continue;
        }
        if (connections_.size() >= static_cast<size_t>(kMaxConnections)) {
            // A client that has said what it wants is never dropped for one that has not said it
            // yet: the oldest silent one goes.
            auto oldest = std::find_if(connections_.begin(), connections_.end(),
                                       [](const auto& entry) { return entry.second.state == State::kReading; });
            if (oldest == connections_.end()) {
                TellAndClose(fd, "error busy\n");
                continue;
            }
            Close(oldest->first);
        }
        const uint64_t id = nextId_++;
        epoll_event watch{};
        watch.events = EPOLLIN;
        watch.data.u64 = id;
        if (::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &watch) != 0) {
            ::close(fd);
            continue;
        }
        Connection& c = connections_[id];
        c.fd = fd;
        // The request must arrive within kRequestTimeoutMs of being accepted; reading more bytes
        // does not extend it.
        c.deadline = Clock::now() + std::chrono::milliseconds(kRequestTimeoutMs);
    }
}

void SingleInstanceServer::Read(uint64_t id, Connection& c) {
    char buffer[16384];
    for (;;) {
        // Never more than one byte past the limit is kept, however much the client sends.
        const size_t room = std::min(sizeof buffer, kMaxRequest + 1 - c.data.size());
        const ssize_t got = ::recv(c.fd, buffer, room, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (got <= 0) {
            // The client stopped sending: what it sent is its request, if anything.
            if (got == 0 && !c.data.empty()) {
                std::string request = std::move(c.data);
                Dispatch(id, std::move(request));
            } else {
                Close(id);
            }
            return;
        }
        const size_t before = c.data.size();
        c.data.append(buffer, static_cast<size_t>(got));
        // Only the newly appended part is searched for the line break; anything after it is
        // dropped by the resize.
        const size_t eol = c.data.find('\n', before);
        if (eol != std::string::npos) {
            c.data.resize(eol);
            std::string request = std::move(c.data);
            Dispatch(id, std::move(request));
            return;
        }
        if (c.data.size() > kMaxRequest) {
            // The connection is still watched for reading here, so StartWriting changes the watch
            // instead of adding one.
            StartWriting(id, c, "error request too long");
            return;
        }
    }
}

void SingleInstanceServer::Dispatch(uint64_t id, std::string request) {
    Connection& c = connections_.at(id);
    c.state = State::kRunning;
    c.data.clear();
    c.data.shrink_to_fit();
    // Nothing is read while the request runs: the connection is watched again for its answer.
    ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, c.fd, nullptr);
    // A trailing carriage return is removed, so "raise\r\n" from a client using CRLF is the same
    // request as "raise".
    if (!request.empty() && request.back() == '\r') request.pop_back();
    if (quick_ && quick_(request)) {
        QuickRun& run = quickRuns_.emplace_back();
        // Each quick request gets its own thread and may run at the same time as an ordered one,
        // so the handler must allow that for the requests quick picks. The thread refers to run,
        // so that entry must stay in place until it is joined.
        run.thread = std::thread([this, id, &run, request = std::move(request)] {
            std::string answer;
            try {
                answer = handler_ ? handler_(request) : "error no handler";
            } catch (...) {
                answer = "error internal";
            }
            Reply(id, std::move(answer));
            run.done = true;
        });
        return;
    }
    {
        MutexLock lock(mutex_);
        orderedQueue_.emplace_back(id, std::move(request));
    }
    orderedSignal_.notify_one();
}

void SingleInstanceServer::RunOrdered() {
    for (;;) {
        std::pair<uint64_t, std::string> next;
        {
            MutexLock lock(mutex_);
            orderedSignal_.wait(mutex_, [this]() REQUIRES(mutex_) { return stopping_ || !orderedQueue_.empty(); });
            if (stopping_) return;
            next = std::move(orderedQueue_.front());
            orderedQueue_.pop_front();
        }
        std::string answer;
        try {
            answer = handler_ ? handler_(next.second) : "error no handler";
        } catch (...) {
            answer = "error internal";
        }
        Reply(next.first, std::move(answer));
    }
}

void SingleInstanceServer::Reply(uint64_t id, std::string answer) {
    {
        MutexLock lock(mutex_);
        // Called from worker threads; only this queue is shared with the loop, and the eventfd
        // write makes the loop collect it.
        replies_.emplace_back(id, std::move(answer));
    }
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = ::write(wakeFd_, &one, sizeof one);
}

void SingleInstanceServer::TakeReplies() {
    std::vector<std::pair<uint64_t, std::string>> replies;
    {
        MutexLock lock(mutex_);
        replies.swap(replies_);
    }
    for (auto& [id, answer] : replies) {
        auto it = connections_.find(id);
        // An answer whose connection is gone is dropped.
        if (it != connections_.end()) StartWriting(id, it->second, std::move(answer));
    }
}

void SingleInstanceServer::StartWriting(uint64_t id, Connection& c, std::string answer) {
    // A connection that ran a request was taken out of epoll by Dispatch and must be added again;
    // one still reading is modified.
    const bool watched = c.state == State::kReading;
    c.state = State::kWriting;
    c.data = std::move(answer);
    c.data += '\n';
    c.sent = 0;
    // kAnswerTimeoutMs bounds how long a client may leave the answer unread; Write renews it each
    // time bytes go out.
    c.deadline = Clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
    epoll_event watch{};
    watch.events = EPOLLOUT;
    watch.data.u64 = id;
    if (::epoll_ctl(epollFd_, watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, c.fd, &watch) != 0) {
        Close(id);
        return;
    }
    Write(id, c);
}

void SingleInstanceServer::Write(uint64_t id, Connection& c) {
    while (c.sent < c.data.size()) {
        const ssize_t put = ::send(c.fd, c.data.data() + c.sent, c.data.size() - c.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return; // the rest when the client reads
        // Any other failure, such as the client having gone, ends the connection just as a
        // finished answer does.
        if (put <= 0) break;
        c.sent += static_cast<size_t>(put);
        c.deadline = Clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
    }
    Close(id);
}

void SingleInstanceServer::Close(uint64_t id) {
    auto it = connections_.find(id);
    if (it == connections_.end()) return;
    ::close(it->second.fd); // leaves the epoll set too
    connections_.erase(it);
}

void SingleInstanceServer::CloseExpired(Clock::time_point now) {
    for (auto it = connections_.begin(); it != connections_.end();) {
        const Connection& c = it->second;
        const uint64_t id = it->first;
        // The iterator moves on before Close erases the entry it pointed to.
        ++it;
        // A connection whose request is running has no deadline, however long the handler takes.
        if (c.state != State::kRunning && c.deadline <= now) Close(id);
    }
}

int SingleInstanceServer::NextTimeoutMs(Clock::time_point now) const {
    std::optional<Clock::time_point> next;
    for (const auto& [id, c] : connections_)
        if (c.state != State::kRunning && (!next || c.deadline < *next)) next = c.deadline;
    if (!next) return -1;
    if (*next <= now) return 0;
    // Rounded up, so that the loop does not wake a moment early and spin.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*next - now).count());
}

void SingleInstanceServer::JoinEndedQuickRuns(bool all) {
    for (auto it = quickRuns_.begin(); it != quickRuns_.end();) {
        // Joining a thread marked done waits at most for its last statements; with all set,
        // running quick requests are waited for to the end.
        if (all || it->done) {
            it->thread.join();
            it = quickRuns_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace vantrel
