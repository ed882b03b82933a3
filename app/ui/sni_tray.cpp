/*
 * Shows a tray icon and a two-item menu over the session bus through the StatusNotifierItem and
 * dbusmenu interfaces, using sd-bus. SniTray forwards to Impl, whose Start opens the bus, exports
 * both objects, takes a per-process name, registers with the watcher and then starts a thread that
 * runs the bus from then on. The window's thread changes state only through atomics and the
 * mutex-guarded texts, then writes to an eventfd so the bus thread wakes and emits the change
 * signals. Bus callbacks answer property reads from that shared state and pass activations and
 * menu clicks on through Setup's post function.
 */
#include "app/ui/sni_tray.h"

#include "app/core/text_encoding.h"

#include <cairo.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace vantrel::ui {

namespace {

// Object paths and interfaces the item and its menu are served under, and the watcher they are
// registered with.
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

// One icon size in the item's pixel format: ARGB32, not premultiplied, bytes in network order.
struct Pixmap {
    // Zero width marks a missing icon; AppendPixmaps then sends an empty list.
    int width = 0, height = 0;
    std::vector<uint8_t> argb;
};

// The grey icon comes from converting the same file again; a file cairo cannot read gives an empty
// Pixmap, not an error.
Pixmap LoadPixmap(const std::filesystem::path& file, bool grey) {
    Pixmap pixmap;
    cairo_surface_t* png = cairo_image_surface_create_from_png(file.c_str());
    if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_format(png) != CAIRO_FORMAT_INVALID) {
        // Drawn into a known format, whatever the file held.
        const int w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png);
        // Painting onto a new ARGB32 surface turns whatever format the PNG had into the one layout
        // read below.
        cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(argb);
        cairo_set_source_surface(cr, png, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        // Flushed so the painted pixels are in memory before the data pointer is read.
        cairo_surface_flush(argb);
        const unsigned char* data = cairo_image_surface_get_data(argb);
        const int stride = cairo_image_surface_get_stride(argb);
        pixmap.width = w;
        pixmap.height = h;
        pixmap.argb.reserve(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                uint32_t p;
                // Each pixel is one native-endian 32-bit word, so alpha sits in the top byte
                // whatever the machine's byte order.
                std::memcpy(&p, data + y * stride + x * 4, 4);
                uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                if (a != 0 && a != 255) { // cairo keeps colours premultiplied
                    // Example: alpha 128 with a stored red of 64 gives 64 * 255 / 128 = 127; the
                    // min keeps rounding from passing 255. Alpha 0 and 255 need no undoing.
                    r = std::min(255u, r * 255 / a);
                    g = std::min(255u, g * 255 / a);
                    b = std::min(255u, b * 255 / a);
                }
                if (grey) {
                    // A disconnected keyboard: the same mark, grey and faded.
                    const uint32_t l = (r * 299 + g * 587 + b * 114) / 1000;
                    r = g = b = l;
                    a = a * 6 / 10;
                }
                // Pushed as a, r, g, b bytes, which puts each pixel in network order on any host.
                pixmap.argb.insert(pixmap.argb.end(), {uint8_t(a), uint8_t(r), uint8_t(g), uint8_t(b)});
            }
        }
        cairo_surface_destroy(argb);
    }
    cairo_surface_destroy(png);
    return pixmap;
}

int AppendPixmaps(sd_bus_message* m, const Pixmap& pixmap) {
    // The array holds one (width, height, bytes) entry, or none for an empty Pixmap; the first
    // negative r from any step is returned as the sd-bus error.
    int r = sd_bus_message_open_container(m, 'a', "(iiay)");
    if (r < 0) return r;
    if (pixmap.width > 0) {
        if ((r = sd_bus_message_open_container(m, 'r', "iiay")) < 0) return r;
        if ((r = sd_bus_message_append(m, "ii", pixmap.width, pixmap.height)) < 0) return r;
        if ((r = sd_bus_message_append_array(m, 'y', pixmap.argb.data(), pixmap.argb.size())) < 0) return r;
        if ((r = sd_bus_message_close_container(m)) < 0) return r;
    }
    return sd_bus_message_close_container(m);
}

// One "{sv}" entry of a menu item's properties.
int AppendStringProperty(sd_bus_message* m, const char* key, const std::string& value) {
    int r;
    // The value is a variant holding a string.
    if ((r = sd_bus_message_open_container(m, 'e', "sv")) < 0) return r;
    if ((r = sd_bus_message_append(m, "s", key)) < 0) return r;
    if ((r = sd_bus_message_append(m, "v", "s", value.c_str())) < 0) return r;
    return sd_bus_message_close_container(m);
}

} // namespace

class SniTray::Impl {
public:
    // Only keeps the setup; nothing touches the bus until Start.
    explicit Impl(Setup setup) : setup_(std::move(setup)) {}
    // Stop and wake come first, so the thread leaves its poll and is joined before the slots and
    // bus it works with are released; the eventfd closes last.
    ~Impl() {
        if (thread_.joinable()) {
            stop_ = true;
            Wake();
            thread_.join();
        }
        for (sd_bus_slot* slot : slots_) sd_bus_slot_unref(slot);
        if (bus_) sd_bus_flush_close_unref(bus_);
        if (wake_ >= 0) close(wake_);
    }

    bool Start(std::string* error) {
        int r;
        // An empty address means the user's own session bus; otherwise a client connection is made
        // to the given address.
        if (setup_.busAddress.empty()) {
            r = sd_bus_open_user(&bus_);
        } else {
            r = sd_bus_new(&bus_);
            if (r >= 0) r = sd_bus_set_address(bus_, setup_.busAddress.c_str());
            if (r >= 0) r = sd_bus_set_bus_client(bus_, 1);
            if (r >= 0) r = sd_bus_start(bus_);
        }
        if (r < 0) return Fail(error, "no session bus", r);
        // Both icons are made once here; GetIconPixmap picks one on each read.
        connectedIcon_ = LoadPixmap(setup_.iconFile, false);
        disconnectedIcon_ = LoadPixmap(setup_.iconFile, true);

        // Properties without the const flag are computed on each read, which lets Title,
        // IconPixmap and ToolTip follow later changes.
        static const sd_bus_vtable kItem[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_PROPERTY("Category", "s", &Impl::GetCategory, 0, SD_BUS_VTABLE_PROPERTY_CONST),
            SD_BUS_PROPERTY("Id", "s", &Impl::GetId, 0, SD_BUS_VTABLE_PROPERTY_CONST),
            SD_BUS_PROPERTY("Title", "s", &Impl::GetTitle, 0, 0),
            SD_BUS_PROPERTY("Status", "s", &Impl::GetStatus, 0, 0),
            SD_BUS_PROPERTY("WindowId", "i", &Impl::GetWindowId, 0, SD_BUS_VTABLE_PROPERTY_CONST),
            SD_BUS_PROPERTY("IconName", "s", &Impl::GetEmptyString, 0, 0),
            SD_BUS_PROPERTY("IconPixmap", "a(iiay)", &Impl::GetIconPixmap, 0, 0),
            SD_BUS_PROPERTY("OverlayIconName", "s", &Impl::GetEmptyString, 0, 0),
            SD_BUS_PROPERTY("OverlayIconPixmap", "a(iiay)", &Impl::GetNoPixmap, 0, 0),
            SD_BUS_PROPERTY("AttentionIconName", "s", &Impl::GetEmptyString, 0, 0),
            SD_BUS_PROPERTY("AttentionIconPixmap", "a(iiay)", &Impl::GetNoPixmap, 0, 0),
            SD_BUS_PROPERTY("AttentionMovieName", "s", &Impl::GetEmptyString, 0, 0),
            SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", &Impl::GetToolTip, 0, 0),
            SD_BUS_PROPERTY("ItemIsMenu", "b", &Impl::GetFalse, 0, SD_BUS_VTABLE_PROPERTY_CONST),
            SD_BUS_PROPERTY("Menu", "o", &Impl::GetMenu, 0, SD_BUS_VTABLE_PROPERTY_CONST),
            SD_BUS_METHOD("ContextMenu", "ii", "", &Impl::OnIgnored, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("Activate", "ii", "", &Impl::OnActivate, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("SecondaryActivate", "ii", "", &Impl::OnActivate, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("Scroll", "is", "", &Impl::OnIgnored, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_SIGNAL("NewTitle", "", 0),
            SD_BUS_SIGNAL("NewIcon", "", 0),
            SD_BUS_SIGNAL("NewAttentionIcon", "", 0),
            SD_BUS_SIGNAL("NewOverlayIcon", "", 0),
            SD_BUS_SIGNAL("NewToolTip", "", 0),
            SD_BUS_SIGNAL("NewStatus", "s", 0),
            SD_BUS_VTABLE_END,
        };
        // The dbusmenu object that the item's Menu property points to.
        static const sd_bus_vtable kMenu[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_PROPERTY("Version", "u", &Impl::GetMenuVersion, 0, SD_BUS_VTABLE_PROPERTY_CONST),
            SD_BUS_PROPERTY("TextDirection", "s", &Impl::GetTextDirection, 0, SD_BUS_VTABLE_PROPERTY_CONST),
            SD_BUS_PROPERTY("Status", "s", &Impl::GetMenuStatus, 0, SD_BUS_VTABLE_PROPERTY_CONST),
            SD_BUS_PROPERTY("IconThemePath", "as", &Impl::GetNoPaths, 0, SD_BUS_VTABLE_PROPERTY_CONST),
            SD_BUS_METHOD("GetLayout", "iias", "u(ia{sv}av)", &Impl::OnGetLayout, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("GetGroupProperties", "aias", "a(ia{sv})", &Impl::OnGetGroupProperties, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("GetProperty", "is", "v", &Impl::OnGetProperty, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("Event", "isvu", "", &Impl::OnEvent, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("EventGroup", "a(isvu)", "ai", &Impl::OnEventGroup, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("AboutToShow", "i", "b", &Impl::OnAboutToShow, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("AboutToShowGroup", "ai", "aiai", &Impl::OnAboutToShowGroup, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_SIGNAL("ItemsPropertiesUpdated", "a(ia{sv})a(ias)", 0),
            SD_BUS_SIGNAL("LayoutUpdated", "ui", 0),
            SD_BUS_SIGNAL("ItemActivationRequested", "iu", 0),
            SD_BUS_VTABLE_END,
        };
        sd_bus_slot* slot = nullptr;
        // Both objects are exported before the name is taken, so a call that arrives under the
        // name finds them.
        if ((r = sd_bus_add_object_vtable(bus_, &slot, kItemPath, kItemInterface, kItem, this)) < 0)
            return Fail(error, "cannot serve the tray item", r);
        slots_.push_back(slot);
        if ((r = sd_bus_add_object_vtable(bus_, &slot, kMenuPath, kMenuInterface, kMenu, this)) < 0)
            return Fail(error, "cannot serve the tray menu", r);
        slots_.push_back(slot);

        static std::atomic<int> instances{0};
        // Example: the second tray in process 1234 takes org.kde.StatusNotifierItem-1234-2; the
        // counter keeps the names of several trays in one process apart.
        service_ = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++instances);
        if ((r = sd_bus_request_name(bus_, service_.c_str(), 0)) < 0) return Fail(error, "cannot take the bus name " + service_, r);

        // The watcher may come, go and come back (a panel restarted): register each time it appears.
        if ((r = sd_bus_match_signal(bus_, &slot, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                     "NameOwnerChanged", &Impl::OnNameOwnerChanged, this)) < 0)
            return Fail(error, "cannot follow the tray watcher", r);
        slots_.push_back(slot);
        // Registration is asynchronous; available_ stays false until OnRegistered accepts the
        // answer.
        Register();

        // Non-blocking, so Wake's write and Serve's drain never block; a failure here leaves the
        // bus, slots and name for the destructor to release.
        wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake_ < 0) return Fail(error, "cannot make the tray's wake-up event", -errno);
        // The thread starts last; from here on it alone processes the bus.
        thread_ = std::thread([this] { Serve(); });
        return true;
    }

    bool Available() const { return available_.load(); }
    const std::string& Service() const { return service_; }

    void SetConnected(bool connected) {
        // exchange returns the old value, so setting the same state again sends no signal.
        if (connected_.exchange(connected) == connected) return;
        iconChanged_ = true;
        Wake();
    }
    void SetTexts(const std::u16string& title, const std::u16string& closeBehaviour, const std::u16string& exit) {
        {
            std::lock_guard lock(mutex_);
            setup_.title = title;
            setup_.closeBehaviour = closeBehaviour;
            setup_.exit = exit;
        }
        // The texts are swapped under the lock before the flag is set, so the bus thread reads the
        // new ones once it sees the flag.
        textsChanged_ = true;
        Wake();
    }

private:
    bool Fail(std::string* error, const std::string& what, int r) {
        // r is a negative errno, as sd-bus returns it.
        if (error) *error = what + ": " + std::strerror(-r);
        return false;
    }
    void Wake() {
        if (wake_ < 0) return;
        // Adds 1 to the eventfd counter; several wakes before Serve reads collapse into one
        // wake-up.
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(wake_, &one, sizeof one);
    }

    // The answer arrives on the bus thread; the call is owned by the bus, which goes first.
    void Register() {
        sd_bus_call_method_async(bus_, nullptr, kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                                 &Impl::OnRegistered, this, "s", service_.c_str());
    }

    // The bus thread: sleeps until the bus or a change from the window needs it.
    void Serve() {
        // Each pass drains every pending bus message, emits the changes flagged since, flushes,
        // then sleeps in poll on the bus fd and the eventfd.
        while (!stop_) {
            int r;
            while ((r = sd_bus_process(bus_, nullptr)) > 0) {
            }
            if (r < 0) break; // the bus went away: the icon is gone with it
            // exchange clears each flag as it is read, so a change flagged during the emits is
            // picked up on the next pass.
            if (iconChanged_.exchange(false)) sd_bus_emit_signal(bus_, kItemPath, kItemInterface, "NewIcon", "");
            if (textsChanged_.exchange(false)) {
                sd_bus_emit_signal(bus_, kItemPath, kItemInterface, "NewTitle", "");
                sd_bus_emit_signal(bus_, kItemPath, kItemInterface, "NewToolTip", "");
                // The menu's labels live in its layout, so the revision grows and GetLayout
                // reports the new one.
                sd_bus_emit_signal(bus_, kMenuPath, kMenuInterface, "LayoutUpdated", "ui", ++revision_, 0);
            }
            sd_bus_flush(bus_);
            uint64_t until = 0;
            int timeout = -1;
            // With no deadline from sd-bus, or UINT64_MAX, poll waits without limit.
            if (sd_bus_get_timeout(bus_, &until) > 0 && until != UINT64_MAX) {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                const uint64_t nowUs = uint64_t(now.tv_sec) * 1000000 + uint64_t(now.tv_nsec) / 1000;
                // Example: 1500 µs left gives (1500 + 999) / 1000 = 2 ms, rounded up so poll does
                // not wake early and spin; a passed deadline gives 0.
                timeout = until > nowUs ? int((until - nowUs + 999) / 1000) : 0;
            }
            pollfd fds[2] = {{sd_bus_get_fd(bus_), short(sd_bus_get_events(bus_)), 0}, {wake_, POLLIN, 0}};
            // An interrupted poll just loops; any other failure ends the thread.
            if (poll(fds, 2, timeout) < 0 && errno != EINTR) break;
            if (fds[1].revents & POLLIN) {
                uint64_t count;
                // Reading resets the counter, so the next poll sleeps again.
                [[maybe_unused]] ssize_t n = read(wake_, &count, sizeof count);
            }
        }
        // Once the loop ends the tray reports itself unavailable; nothing restarts the thread.
        available_ = false;
    }

    void Post(std::function<void()> job) {
        // Without a post function the job is dropped.
        if (setup_.post) setup_.post(std::move(job));
    }

    // Copies one text field out under the lock, converted to UTF-8 for the bus.
    std::string Text(const std::u16string Setup::*field) {
        std::lock_guard lock(mutex_);
        return WideToUtf8(setup_.*field);
    }

    // --- bus callbacks (bus thread) ------------------------------------------------------------
    static Impl* Self(void* userdata) { return static_cast<Impl*>(userdata); }

    // A method error, whether no watcher answered or it refused, leaves the tray unavailable.
    static int OnRegistered(sd_bus_message* reply, void* userdata, sd_bus_error*) {
        Impl* self = Self(userdata);
        if (sd_bus_message_is_method_error(reply, nullptr)) {
            self->available_ = false;
            return 0;
        }
        // A watcher without any host shows nothing; one that cannot tell is trusted.
        int hosted = 1;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        // A blocking property read, made on the bus thread from inside this callback.
        if (sd_bus_get_property_trivial(self->bus_, kWatcherName, kWatcherPath, kWatcherName,
                                        "IsStatusNotifierHostRegistered", &error, 'b', &hosted) < 0)
            hosted = 1;
        sd_bus_error_free(&error);
        self->available_ = hosted != 0;
        return 0;
    }
    static int OnNameOwnerChanged(sd_bus_message* m, void* userdata, sd_bus_error*) {
        const char *name = nullptr, *before = nullptr, *after = nullptr;
        // Only the watcher's name matters: a non-empty new owner means it has appeared again, an
        // empty one that it has gone.
        if (sd_bus_message_read(m, "sss", &name, &before, &after) < 0 || !name) return 0;
        if (std::string_view(name) != kWatcherName) return 0;
        Impl* self = Self(userdata);
        if (after && *after)
            self->Register();
        else
            self->available_ = false;
        return 0;
    }

    static int GetCategory(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
        return sd_bus_message_append(reply, "s", "Hardware");
    }
    static int GetId(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata, sd_bus_error*) {
        // The id is read without the lock, since SetTexts never changes it.
        return sd_bus_message_append(reply, "s", Self(userdata)->setup_.id.c_str());
    }
    static int GetTitle(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata, sd_bus_error*) {
        return sd_bus_message_append(reply, "s", Self(userdata)->Text(&Setup::title).c_str());
    }
    static int GetStatus(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
        return sd_bus_message_append(reply, "s", "Active");
    }
    static int GetWindowId(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
        return sd_bus_message_append(reply, "i", 0);
    }
    static int GetEmptyString(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
        return sd_bus_message_append(reply, "s", "");
    }
    static int GetFalse(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
        return sd_bus_message_append(reply, "b", 0);
    }
    static int GetMenu(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
        return sd_bus_message_append(reply, "o", kMenuPath);
    }
    static int GetIconPixmap(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
                             sd_bus_error*) {
        Impl* self = Self(userdata);
        // Read on each query, so after SetConnected and its NewIcon signal a reader gets the
        // matching icon.
        return AppendPixmaps(reply, self->connected_ ? self->connectedIcon_ : self->disconnectedIcon_);
    }
    static int GetNoPixmap(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
        return AppendPixmaps(reply, Pixmap{});
    }
    static int GetToolTip(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
                          sd_bus_error*) {
        Impl* self = Self(userdata);
        int r;
        // An empty string, no pixmaps, the title and another empty string, in that order.
        if ((r = sd_bus_message_open_container(reply, 'r', "sa(iiay)ss")) < 0) return r;
        if ((r = sd_bus_message_append(reply, "s", "")) < 0) return r;
        if ((r = AppendPixmaps(reply, Pixmap{})) < 0) return r;
        if ((r = sd_bus_message_append(reply, "ss", self->Text(&Setup::title).c_str(), "")) < 0) return r;
        return sd_bus_message_close_container(reply);
    }
    static int GetMenuVersion(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
        return sd_bus_message_append(reply, "u", 3u);
    }
    static int GetTextDirection(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                                sd_bus_error*) {
        return sd_bus_message_append(reply, "s", "ltr");
    }
    static int GetMenuStatus(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
        return sd_bus_message_append(reply, "s", "normal");
    }
    static int GetNoPaths(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
        // An empty string array.
        return sd_bus_message_append(reply, "as", 0);
    }

    static int OnIgnored(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, ""); }
    // Activate and SecondaryActivate both hand the same activate handler to post and reply at
    // once.
    static int OnActivate(sd_bus_message* m, void* userdata, sd_bus_error*) {
        Impl* self = Self(userdata);
        if (self->setup_.events.activate) self->Post(self->setup_.events.activate);
        return sd_bus_reply_method_return(m, "");
    }

    // The menu: a root (0) holding the close-behaviour item (200) and exit (100), in that order.
    std::vector<std::pair<int, std::string>> Items() {
        // Rebuilt on each call from the current texts.
        return {{kTrayCloseBehaviourCommand, Text(&Setup::closeBehaviour)}, {kTrayExitCommand, Text(&Setup::exit)}};
    }
    // A non-null child list makes a submenu root that carries only children-display and nests each
    // child as a variant; a null list makes a leaf carrying only its label.
    static int AppendItem(sd_bus_message* m, int id, const std::string& label, const std::vector<std::pair<int, std::string>>* children) {
        int r;
        if ((r = sd_bus_message_open_container(m, 'r', "ia{sv}av")) < 0) return r;
        if ((r = sd_bus_message_append(m, "i", id)) < 0) return r;
        if ((r = sd_bus_message_open_container(m, 'a', "{sv}")) < 0) return r;
        if (children) {
            if ((r = AppendStringProperty(m, "children-display", "submenu")) < 0) return r;
        } else {
            if ((r = AppendStringProperty(m, "label", label)) < 0) return r;
        }
        if ((r = sd_bus_message_close_container(m)) < 0) return r;
        if ((r = sd_bus_message_open_container(m, 'a', "v")) < 0) return r;
        if (children) {
            for (const auto& [childId, childLabel] : *children) {
                if ((r = sd_bus_message_open_container(m, 'v', "(ia{sv}av)")) < 0) return r;
                if ((r = AppendItem(m, childId, childLabel, nullptr)) < 0) return r;
                if ((r = sd_bus_message_close_container(m)) < 0) return r;
            }
        }
        if ((r = sd_bus_message_close_container(m)) < 0) return r;
        return sd_bus_message_close_container(m);
    }
    // Parent 0 answers with the root: with both children for any depth but 0, with none for depth
    // 0. Another known id answers with that item alone; an unknown id gets an invalid-arguments
    // error.
    static int OnGetLayout(sd_bus_message* m, void* userdata, sd_bus_error* error) {
        Impl* self = Self(userdata);
        int32_t parent = 0, depth = 0;
        int r = sd_bus_message_read(m, "ii", &parent, &depth);
        if (r < 0) return r;
        // The reply is built in pieces by hand and unreffed on every path.
        sd_bus_message* reply = nullptr;
        if ((r = sd_bus_message_new_method_return(m, &reply)) < 0) return r;
        const auto items = self->Items();
        if ((r = sd_bus_message_append(reply, "u", self->revision_.load())) >= 0) {
            if (parent == 0) {
                r = AppendItem(reply, 0, "", depth == 0 ? &kNoChildren : &items);
            } else {
                r = -ENOENT;
                for (const auto& [id, label] : items)
                    if (id == parent) r = AppendItem(reply, id, label, nullptr);
                if (r == -ENOENT) {
                    sd_bus_message_unref(reply);
                    return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "no menu item %d", parent);
                }
            }
        }
        if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
        sd_bus_message_unref(reply);
        return r < 0 ? r : 1;
    }
    static int OnGetGroupProperties(sd_bus_message* m, void* userdata, sd_bus_error*) {
        Impl* self = Self(userdata);
        std::vector<int32_t> ids;
        const void* data = nullptr;
        size_t size = 0;
        int r = sd_bus_message_read_array(m, 'i', &data, &size);
        if (r < 0) return r;
        // size is in bytes; dividing by the size of an int32 gives the number of ids.
        ids.assign(static_cast<const int32_t*>(data), static_cast<const int32_t*>(data) + size / sizeof(int32_t));
        sd_bus_message* reply = nullptr;
        if ((r = sd_bus_message_new_method_return(m, &reply)) < 0) return r;
        const auto items = self->Items();
        r = sd_bus_message_open_container(reply, 'a', "(ia{sv})");
        for (const auto& [id, label] : items) {
            // An empty id list asks for every item.
            const bool wanted = ids.empty() || std::find(ids.begin(), ids.end(), id) != ids.end();
            // After a failure the loop skips the remaining items, and the close and send below are
            // skipped too.
            if (!wanted || r < 0) continue;
            if ((r = sd_bus_message_open_container(reply, 'r', "ia{sv}")) < 0) break;
            if ((r = sd_bus_message_append(reply, "i", id)) < 0) break;
            if ((r = sd_bus_message_open_container(reply, 'a', "{sv}")) < 0) break;
            if ((r = AppendStringProperty(reply, "label", label)) < 0) break;
            if ((r = sd_bus_message_close_container(reply)) < 0) break;
            r = sd_bus_message_close_container(reply);
        }
        if (r >= 0) r = sd_bus_message_close_container(reply);
        if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
        sd_bus_message_unref(reply);
        return r < 0 ? r : 1;
    }
    static int OnGetProperty(sd_bus_message* m, void* userdata, sd_bus_error* error) {
        Impl* self = Self(userdata);
        int32_t id = 0;
        const char* name = nullptr;
        int r = sd_bus_message_read(m, "is", &id, &name);
        if (r < 0) return r;
        // Only the label property of the two items is known; anything else gets an
        // invalid-arguments error.
        for (const auto& [itemId, label] : self->Items())
            if (itemId == id && name && std::string_view(name) == "label")
                return sd_bus_reply_method_return(m, "v", "s", label.c_str());
        return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "no property %s on menu item %d", name ? name : "", id);
    }
    void Clicked(int id) {
        // Ids other than the two items, the root among them, are ignored.
        if (id != kTrayCloseBehaviourCommand && id != kTrayExitCommand) return;
        // The command function is copied into the job along with the id, so the job does not
        // depend on setup_ when it runs.
        if (setup_.events.command) Post([command = setup_.events.command, id] { command(id); });
    }
    static int OnEvent(sd_bus_message* m, void* userdata, sd_bus_error*) {
        int32_t id = 0;
        const char* event = nullptr;
        int r = sd_bus_message_read(m, "is", &id, &event);
        if (r < 0) return r;
        // Only clicked events act; the others are acknowledged and ignored.
        if (event && std::string_view(event) == "clicked") Self(userdata)->Clicked(id);
        return sd_bus_reply_method_return(m, "");
    }
    static int OnEventGroup(sd_bus_message* m, void* userdata, sd_bus_error*) {
        int r = sd_bus_message_enter_container(m, 'a', "(isvu)");
        if (r < 0) return r;
        // Reads each entry's id and event name and skips its variant and number.
        while ((r = sd_bus_message_enter_container(m, 'r', "isvu")) > 0) {
            int32_t id = 0;
            const char* event = nullptr;
            if ((r = sd_bus_message_read(m, "is", &id, &event)) < 0) return r;
            if ((r = sd_bus_message_skip(m, "vu")) < 0) return r;
            if ((r = sd_bus_message_exit_container(m)) < 0) return r;
            if (event && std::string_view(event) == "clicked") Self(userdata)->Clicked(id);
        }
        if (r < 0) return r;
        // Replies with an empty id list.
        return sd_bus_reply_method_return(m, "ai", 0);
    }
    // Both reply false or empty lists: nothing is rebuilt when the menu is shown.
    static int OnAboutToShow(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, "b", 0); }
    static int OnAboutToShowGroup(sd_bus_message* m, void*, sd_bus_error*) {
        return sd_bus_reply_method_return(m, "aiai", 0, 0);
    }

    // An empty child list, so a depth-0 request still gets a submenu root without children.
    static inline const std::vector<std::pair<int, std::string>> kNoChildren;

    Setup setup_;
    std::mutex mutex_; // the texts, written by the window's thread, read by the bus thread
    sd_bus* bus_ = nullptr;
    std::vector<sd_bus_slot*> slots_;
    std::string service_;
    Pixmap connectedIcon_, disconnectedIcon_;
    // Flags shared between the window's thread and the bus thread; revision_ starts at 1 and grows
    // with each text change.
    std::atomic<bool> available_{false}, connected_{false}, iconChanged_{false}, textsChanged_{false}, stop_{false};
    std::atomic<uint32_t> revision_{1};
    // The eventfd that wakes Serve; -1 until Start makes it.
    int wake_ = -1;
    std::thread thread_;
};

std::unique_ptr<SniTray> SniTray::Create(Setup setup, std::string* error) {
    // On failure the partly started Impl is destroyed here, releasing whatever Start took, and the
    // caller gets null with error filled when one was given.
    auto impl = std::make_unique<Impl>(std::move(setup));
    if (!impl->Start(error)) return nullptr;
    return std::unique_ptr<SniTray>(new SniTray(std::move(impl)));
}

SniTray::SniTray(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SniTray::~SniTray() = default;

bool SniTray::Available() const { return impl_->Available(); }
void SniTray::SetConnected(bool connected) { impl_->SetConnected(connected); }
void SniTray::SetTexts(const std::u16string& title, const std::u16string& closeBehaviour, const std::u16string& exit) {
    impl_->SetTexts(title, closeBehaviour, exit);
}
// Returns a copy of the bus name taken in Start.
std::string SniTray::ServiceName() const { return impl_->Service(); }

} // namespace vantrel::ui
