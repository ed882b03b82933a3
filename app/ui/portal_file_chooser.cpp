/*
 * Picks a file to open or save through the desktop portal's file chooser over the session bus. Run
 * opens a fresh user-bus connection and listens for the Response signal at the request path it
 * predicts from its unique name and a token; only then does it send OpenFile or SaveFile
 * asynchronously. OnReply and OnResponse record their outcome in one Request on Run's stack while
 * Run pumps the bus until an answer, a failure or the loss of the bus. The first returned URI
 * becomes a local path through PathFromFileUri, and failures land in error_ and unavailable_.
 */
#include "app/ui/portal_file_chooser.h"

#include "app/core/text_encoding.h"
#include "app/ui/chooser_wait.h"

#include <systemd/sd-bus.h>

#include <unistd.h>

#include <atomic>
#include <memory>
#include <system_error>

namespace vantrel::ui {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kChooserInterface = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
// The method call itself answers at once; the user's choice comes later in the signal.
constexpr uint64_t kCallTimeoutUs = 5'000'000;
// Pattern kind sent with every pattern; the name marks it as a glob such as "*.txt".
constexpr uint32_t kGlobPattern = 0;

struct BusDeleter {
    void operator()(sd_bus* b) const { sd_bus_flush_close_unref(b); }
};
struct SlotDeleter {
    void operator()(sd_bus_slot* s) const { sd_bus_slot_unref(s); }
};
struct MessageDeleter {
    void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using BusPtr = std::unique_ptr<sd_bus, BusDeleter>;
using SlotPtr = std::unique_ptr<sd_bus_slot, SlotDeleter>;
using MessagePtr = std::unique_ptr<sd_bus_message, MessageDeleter>;

// sd-bus returns negative errno values; negating gives the system's text for the error.
std::string Errno(int r) {
    return std::system_category().message(-r);
}

// What one request is waiting for.
struct Request {
    std::string expectedPath; // where the portal will put the request object
    bool replied = false;     // the method call came back
    bool answered = false;    // the Response signal came
    bool failed = false;
    bool noPortal = false;
    std::string error;
    // Stays 2 unless a Response code is read, so an unreadable or missing code falls to the "ended
    // without a choice" branch in Run.
    uint32_t response = 2;
    std::vector<std::string> uris;
    // Slot of the second match OnReply may add; held here so it is released together with the
    // request it points to.
    SlotPtr otherPath; // a portal that names the request differently
};

int OnResponse(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* req = static_cast<Request*>(userdata);
    // Only the first Response counts. answered is set before anything is read, so even an
    // unreadable signal ends the wait.
    if (req->answered) return 0;
    req->answered = true;
    if (sd_bus_message_read(m, "u", &req->response) < 0) {
        req->response = 2;
        return 0;
    }
    // With no results dictionary, uris stays empty, which Run reports as a chooser that named no
    // file.
    if (sd_bus_message_enter_container(m, 'a', "{sv}") <= 0) return 0;
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
        const char* key = nullptr;
        if (sd_bus_message_read(m, "s", &key) < 0) break;
        // Only a "uris" entry holding a string array is collected; any other key, or a uris entry
        // of another type, is skipped whole.
        if (std::string_view(key) == "uris" && sd_bus_message_enter_container(m, 'v', "as") > 0) {
            if (sd_bus_message_enter_container(m, 'a', "s") > 0) {
                const char* uri = nullptr;
                while (sd_bus_message_read(m, "s", &uri) > 0) req->uris.emplace_back(uri);
                sd_bus_message_exit_container(m);
            }
            sd_bus_message_exit_container(m);
        } else {
            sd_bus_message_skip(m, "v");
        }
        sd_bus_message_exit_container(m);
    }
    sd_bus_message_exit_container(m);
    return 0;
}

int OnReply(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* req = static_cast<Request*>(userdata);
    req->replied = true;
    // For a method error, noPortal marks the errors meaning there is no portal service, method,
    // interface or object, or that it never answered in time.
    if (sd_bus_message_is_method_error(m, nullptr)) {
        const sd_bus_error* e = sd_bus_message_get_error(m);
        const std::string name = e && e->name ? e->name : "";
        req->failed = true;
        req->noPortal = name == SD_BUS_ERROR_SERVICE_UNKNOWN || name == SD_BUS_ERROR_UNKNOWN_METHOD ||
                        name == SD_BUS_ERROR_UNKNOWN_INTERFACE || name == SD_BUS_ERROR_UNKNOWN_OBJECT ||
                        name == SD_BUS_ERROR_NAME_HAS_NO_OWNER || name == SD_BUS_ERROR_NO_REPLY ||
                        name == SD_BUS_ERROR_TIMEOUT;
        req->error = "the desktop portal refused the request (" + name + (e && e->message ? ": " + std::string(e->message) : "") + ")";
        return 0;
    }
    const char* handle = nullptr;
    if (sd_bus_message_read(m, "o", &handle) < 0) {
        req->failed = true;
        req->error = "the desktop portal gave an answer that cannot be read";
        return 0;
    }
    // The reply names the actual request path. If it differs from the predicted one, a second
    // Response match is added there with the same Request as userdata.
    if (req->expectedPath != handle) {
        sd_bus_slot* slot = nullptr;
        if (sd_bus_match_signal(sd_bus_message_get_bus(m), &slot, nullptr, handle, kRequestInterface, "Response",
                                OnResponse, req) >= 0)
            req->otherPath.reset(slot);
    }
    return 0;
}

// Appends one "{sv}" entry whose variant holds a single basic value.
template <typename T>
int AppendOption(sd_bus_message* m, const char* key, const char* type, T value) {
    // Each step runs only while the earlier ones succeeded, so the first negative result is
    // returned. `type` is both the variant signature and the append format, so only single basic
    // values fit; e.g. ("modal", "b", 1) adds {"modal": <true>}.
    int r = sd_bus_message_open_container(m, 'e', "sv");
    if (r >= 0) r = sd_bus_message_append(m, "s", key);
    if (r >= 0) r = sd_bus_message_open_container(m, 'v', type);
    if (r >= 0) r = sd_bus_message_append(m, type, value);
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

int AppendFilter(sd_bus_message* m, const FileFilter& f) {
    // A filter as (sa(us)): its name, then each pattern paired with kGlobPattern, e.g. ("Text",
    // [(0, "*.txt")]).
    int r = sd_bus_message_open_container(m, 'r', "sa(us)");
    if (r >= 0) r = sd_bus_message_append(m, "s", f.name.c_str());
    if (r >= 0) r = sd_bus_message_open_container(m, 'a', "(us)");
    for (const std::string& p : f.patterns)
        if (r >= 0) r = sd_bus_message_append(m, "(us)", kGlobPattern, p.c_str());
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

int AppendFilters(sd_bus_message* m, const std::vector<FileFilter>& filters) {
    // With no filters nothing is appended and 0 is returned, so the call carries no filter
    // options.
    if (filters.empty()) return 0;
    int r = sd_bus_message_open_container(m, 'e', "sv");
    if (r >= 0) r = sd_bus_message_append(m, "s", "filters");
    if (r >= 0) r = sd_bus_message_open_container(m, 'v', "a(sa(us))");
    if (r >= 0) r = sd_bus_message_open_container(m, 'a', "(sa(us))");
    for (const FileFilter& f : filters)
        if (r >= 0) r = AppendFilter(m, f);
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r < 0) return r;
    // The first filter is also sent as current_filter, so it is the one preselected.
    r = sd_bus_message_open_container(m, 'e', "sv");
    if (r >= 0) r = sd_bus_message_append(m, "s", "current_filter");
    if (r >= 0) r = sd_bus_message_open_container(m, 'v', "(sa(us))");
    if (r >= 0) r = AppendFilter(m, filters.front());
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

// Returns -1 for anything not hex, which makes PathFromFileUri keep a '%' and what follows as they
// are.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::filesystem::path> PathFromFileUri(std::string_view uri) {
    constexpr std::string_view kScheme = "file://";
    if (uri.substr(0, kScheme.size()) != kScheme) return std::nullopt;
    uri.remove_prefix(kScheme.size());
    // "file://host/path": only the local host is ours.
    const size_t slash = uri.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = uri.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;
    std::string path;
    for (size_t i = slash; i < uri.size(); ++i) {
        // Both digits must lie within the string, so a trailing "%4" stays literal. Decoded values
        // are raw bytes, so a UTF-8 name comes back byte for byte.
        if (uri[i] == '%' && i + 2 < uri.size()) {
            const int hi = HexDigit(uri[i + 1]), lo = HexDigit(uri[i + 2]);
            if (hi >= 0 && lo >= 0) {
                const char c = static_cast<char>(hi * 16 + lo);
                if (c == '\0') return std::nullopt; // no path holds a NUL
                path += c;
                i += 2;
                continue;
            }
        }
        path += uri[i];
    }
    return std::filesystem::path(path);
}

PortalFileChooser::PortalFileChooser(Pelta::MWindow* parent) : parent_(parent) {}

std::optional<std::filesystem::path> PortalFileChooser::Open(const std::u16string& title,
                                                             const std::vector<FileFilter>& filters) {
    return Run(false, title, u"", filters);
}

std::optional<std::filesystem::path> PortalFileChooser::Save(const std::u16string& title, const std::u16string& suggestedName,
                                                             const std::vector<FileFilter>& filters) {
    return Run(true, title, suggestedName, filters);
}

std::optional<std::filesystem::path> PortalFileChooser::Run(bool save, const std::u16string& title,
                                                            const std::u16string& suggestedName,
                                                            const std::vector<FileFilter>& filters) {
    // Cleared first so error_ and unavailable_ describe only this call; a user's cancel returns
    // nullopt with error_ left empty.
    error_.clear();
    unavailable_ = false;
    auto fail = [this](std::string why, bool noPortal) -> std::optional<std::filesystem::path> {
        error_ = std::move(why);
        unavailable_ = noPortal;
        return std::nullopt;
    };

    sd_bus* raw = nullptr;
    // A new connection for each call, closed by BusPtr on every return path.
    int r = sd_bus_open_user(&raw);
    if (r < 0) return fail("no session bus to reach the desktop portal (" + Errno(r) + ")", true);
    BusPtr bus(raw);
    const char* unique = nullptr;
    if ((r = sd_bus_get_unique_name(bus.get(), &unique)) < 0)
        return fail("no session bus to reach the desktop portal (" + Errno(r) + ")", true);

    // The request object's path is known before the call, so the answer cannot slip past.
    static std::atomic<unsigned> counter{0};
    // The token is unique within the process: pid plus a counter shared by all calls. For unique
    // name ":1.42", pid 1234 and the third call, the path ends in "/request/1_42/vantrel1234_3":
    // the sender loses its ':' and its dots become '_'.
    const std::string token = "vantrel" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    std::string sender(unique + 1);
    for (char& c : sender)
        if (c == '.') c = '_';
    Request req;
    req.expectedPath = std::string(kPortalPath) + "/request/" + sender + "/" + token;

    sd_bus_slot* slot = nullptr;
    // responseSlot is declared after req, so this match is removed before req is destroyed.
    if ((r = sd_bus_match_signal(bus.get(), &slot, nullptr, req.expectedPath.c_str(), kRequestInterface, "Response",
                                 OnResponse, &req)) < 0)
        return fail("cannot listen to the desktop portal (" + Errno(r) + ")", true);
    SlotPtr responseSlot(slot);

    sd_bus_message* rawCall = nullptr;
    if ((r = sd_bus_message_new_method_call(bus.get(), &rawCall, kPortal, kPortalPath, kChooserInterface,
                                            save ? "SaveFile" : "OpenFile")) < 0)
        return fail("cannot ask the desktop portal (" + Errno(r) + ")", true);
    MessagePtr call(rawCall);
    const std::string title8 = WideToUtf8(title), name8 = WideToUtf8(suggestedName);
    r = sd_bus_message_append(call.get(), "ss", "", title8.c_str());
    if (r >= 0) r = sd_bus_message_open_container(call.get(), 'a', "{sv}");
    // handle_token makes the portal build the request path predicted above.
    if (r >= 0) r = AppendOption(call.get(), "handle_token", "s", token.c_str());
    if (r >= 0) r = AppendOption(call.get(), "modal", "b", 1);
    // A suggested name is sent only for a save, and only when one was given.
    if (r >= 0 && save && !name8.empty()) r = AppendOption(call.get(), "current_name", "s", name8.c_str());
    if (r >= 0) r = AppendFilters(call.get(), filters);
    if (r >= 0) r = sd_bus_message_close_container(call.get());
    if (r < 0) return fail("cannot ask the desktop portal (" + Errno(r) + ")", true);

    // Asynchronous so the loop below keeps processing the bus; replySlot, declared after req, is
    // likewise released before req.
    if ((r = sd_bus_call_async(bus.get(), &slot, call.get(), OnReply, &req, kCallTimeoutUs)) < 0)
        return fail("cannot ask the desktop portal (" + Errno(r) + ")", true);
    SlotPtr replySlot(slot);

    {
        ModalScope modal(parent_);
        bool lost = false;
        // sd_bus_process runs until it has nothing more to do, and a negative step marks the
        // connection lost. The wait ends on an answer, a failure from OnReply or that loss.
        WaitPumping([&] { return sd_bus_get_fd(bus.get()); },
                    [&] { return static_cast<short>(sd_bus_get_events(bus.get())); },
                    [&] {
                        int step;
                        while ((step = sd_bus_process(bus.get(), nullptr)) > 0) {
                        }
                        if (step < 0) lost = true;
                        return !lost;
                    },
                    [&] { return req.answered || req.failed || lost; });
        // A Response that arrived before the bus broke is still used.
        if (lost && !req.answered) return fail("the session bus went away while the file chooser was open", true);
    }
    if (req.failed) return fail(req.error, req.noPortal);
    // Response 0 is a choice and 1 is the user's cancel, returned as nullopt with no error. Any
    // other code, including the default 2, is a failure.
    switch (req.response) {
    case 0: break;
    case 1: return std::nullopt; // cancelled by the user
    default: return fail("the desktop's file chooser ended without a choice", false);
    }
    if (req.uris.empty()) return fail("the desktop's file chooser named no file", false);
    // Only the first URI is used, even when several come back.
    std::optional<std::filesystem::path> path = PathFromFileUri(req.uris.front());
    if (!path) return fail("the chosen file is not a local file (" + req.uris.front() + ")", false);
    return path;
}

} // namespace vantrel::ui
