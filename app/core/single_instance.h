// One running instance per product and user: a lock file held for the life of the process and a
// Unix-domain socket beside it, both named by the product, in the runtime folder.
//
// A second start finds the lock taken, asks the first instance over the socket to raise its
// window, and ends. The same socket carries the other outside requests, one text line each:
//   "raise"                          bring the window to the front (even from the tray)
//   "message <msg> <wparam> <lparam>" a window message: 1691 0 610 quits, 1092 0 <id> runs a
//                                     stored host action
// Anything else is handed to the handler as it is, which answers with one line.
//
// The socket is served by one event loop (single_instance_server.h): idle, slow or hostile
// clients hold nothing up. Requests the `quick` test picks (raise, the window's state, quit) are
// answered at once beside the others; every other request runs one at a time, in the order the
// requests came, so the handler needs no lock of its own for them.
#pragma once

#include "app/core/single_instance_server.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vantrel {

inline constexpr unsigned kQuitMessage = 1691;       // 0x069B
inline constexpr long kQuitMessageParam = 610;       // 0x0262
inline constexpr unsigned kHostActionMessage = 0x0444;

class SingleInstance {
public:
    enum class Claim {
        kFirst,       // this process is the instance; requests reach the handler
        kHandedOver,  // another instance runs and was asked to raise itself
        kUnavailable, // no lock could be taken (no runtime folder): run without the guard
    };
    // Runs off the socket's loop; returns the answer line (without line break).
    using Handler = SingleInstanceServer::Handler;
    using Quick = SingleInstanceServer::Quick;
    // What became of a request sent to the running instance.
    struct Exchange {
        enum class Outcome {
            kAnswered,  // `answer` holds the whole answer line
            kNotSent,   // no instance took the request: nothing was done
            kLost,      // the request went out but the connection ended before the whole answer
            kTimedOut,  // the request went out and no whole answer came in time
            kTooLong,   // the answer passed kMaxAnswer
        };
        Outcome outcome = Outcome::kNotSent;
        std::string answer;
    };
    static constexpr size_t kMaxAnswer = 64 * 1024 * 1024; // a long macro list in JSON is a few MB

    SingleInstance(std::filesystem::path runtimeFolder, const std::string& productFileName);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // `quick` picks the requests answered at once, beside the others; none without it.
    Claim Acquire(Handler handler, Quick quick = {});
    // Stops answering requests and closes every connection; a request being run ends first. The
    // lock stays held. The destructor does it too.
    void StopServing();

    const std::filesystem::path& SocketPath() const { return socketPath_; }

    // Whether an instance holds the lock, asked without disturbing it.
    static bool IsRunning(const std::filesystem::path& runtimeFolder, const std::string& productFileName);

    // Sends one request line to the running instance and reads its whole answer line.
    // `timeoutMs` bounds the wait for the answer (a command on the keyboard may take a while).
    static Exchange Ask(const std::filesystem::path& socketPath, const std::string& request, int timeoutMs = 2000);
    // The answer alone, or nothing when there is no whole one.
    static std::optional<std::string> Send(const std::filesystem::path& socketPath, const std::string& request,
                                           int timeoutMs = 2000);

private:
    std::filesystem::path lockPath_;
    std::filesystem::path socketPath_;
    int lockFd_ = -1;
    int listenFd_ = -1;
    std::unique_ptr<SingleInstanceServer> server_;
};

} // namespace vantrel
