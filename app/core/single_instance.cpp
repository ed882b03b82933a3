#include "app/core/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace vantrel {
namespace {

bool FillAddress(const std::filesystem::path& path, sockaddr_un* addr) {
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    const std::string& s = path.native();
    if (s.size() >= sizeof addr->sun_path) return false;
    std::memcpy(addr->sun_path, s.c_str(), s.size() + 1);
    return true;
}

// Sends all of `data`, blocking: the client's own socket.
bool WriteAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        ssize_t put = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        sent += static_cast<size_t>(put);
    }
    return true;
}

} // namespace

SingleInstance::SingleInstance(std::filesystem::path runtimeFolder, const std::string& productFileName)
    : lockPath_(runtimeFolder / (productFileName + ".lock")),
      socketPath_(runtimeFolder / (productFileName + ".sock")) {}

void SingleInstance::StopServing() {
    if (server_) server_->Stop();
}

SingleInstance::~SingleInstance() {
    StopServing();
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        ::unlink(socketPath_.c_str());
    }
    if (lockFd_ >= 0) ::close(lockFd_); // releases the lock
}

bool SingleInstance::IsRunning(const std::filesystem::path& runtimeFolder, const std::string& productFileName) {
    const int fd = ::open((runtimeFolder / (productFileName + ".lock")).c_str(), O_RDONLY | O_CLOEXEC);
    // A lock file we may not open is another user's instance.
    if (fd < 0) return errno == EACCES;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

SingleInstance::Claim SingleInstance::Acquire(Handler handler, Quick quick) {
    lockFd_ = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ < 0) return Claim::kUnavailable;
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(lockFd_);
        lockFd_ = -1;
        if (errno != EWOULDBLOCK) return Claim::kUnavailable;
        // The first instance may still be setting up its socket: try for a moment.
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (Send(socketPath_, "raise")) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return Claim::kHandedOver;
    }

    // We hold the lock, so any socket file left is from an instance that died.
    ::unlink(socketPath_.c_str());
    sockaddr_un addr;
    if (!FillAddress(socketPath_, &addr)) return Claim::kFirst;
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return Claim::kFirst;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, SOMAXCONN) != 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        return Claim::kFirst;
    }
    ::chmod(socketPath_.c_str(), 0600);
    server_ = std::make_unique<SingleInstanceServer>(listenFd_, std::move(handler), std::move(quick));
    if (!server_->Start()) server_.reset(); // the guard still holds; only requests go unanswered
    return Claim::kFirst;
}

SingleInstance::Exchange SingleInstance::Ask(const std::filesystem::path& socketPath, const std::string& request,
                                             int timeoutMs) {
    Exchange exchange;
    sockaddr_un addr;
    if (!FillAddress(socketPath, &addr)) return exchange;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return exchange;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return exchange;
    }
    // Once connected, the request may have been taken even when writing it failed part way: from
    // here on the outcome is never "not sent". The answer may still be there to read (a refusal).
    [[maybe_unused]] const bool sent = WriteAll(fd, request + "\n");
    std::string& line = exchange.answer;
    exchange.outcome = Exchange::Outcome::kTimedOut;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // The server never answers without a line break: an answer cut short is none.
            exchange.outcome = Exchange::Outcome::kLost;
            break;
        }
        const size_t before = line.size();
        line.append(buffer.data(), static_cast<size_t>(got));
        const size_t eol = line.find('\n', before);
        if (eol != std::string::npos) {
            line.resize(eol);
            exchange.outcome = Exchange::Outcome::kAnswered;
            break;
        }
        if (line.size() > kMaxAnswer) {
            exchange.outcome = Exchange::Outcome::kTooLong;
            break;
        }
    }
    ::close(fd);
    if (exchange.outcome != Exchange::Outcome::kAnswered) line.clear();
    return exchange;
}

std::optional<std::string> SingleInstance::Send(const std::filesystem::path& socketPath, const std::string& request,
                                                int timeoutMs) {
    Exchange exchange = Ask(socketPath, request, timeoutMs);
    if (exchange.outcome != Exchange::Outcome::kAnswered) return std::nullopt;
    return std::move(exchange.answer);
}

} // namespace vantrel
