// A stand-in for a desktop panel's StatusNotifierWatcher, for the end-to-end tests: it takes the
// watcher's name on the session bus and prints "registered SERVICE" for every item that registers.
#include <systemd/sd-bus.h>

#include <csignal>
#include <cstdio>

namespace {

// Set by the SIGTERM handler and polled by the main loop; sig_atomic_t keeps the write from the
// handler well defined.
volatile std::sig_atomic_t stop = 0;

int OnRegister(sd_bus_message* m, void*, sd_bus_error*) {
    const char* service = nullptr;
    // The reply below is sent even when the argument cannot be read, so the caller gets an answer
    // either way.
    if (sd_bus_message_read(m, "s", &service) >= 0 && service) {
        std::printf("registered %s\n", service);
        // Flushed at once so a test reading the pipe sees the line without waiting for the buffer
        // to fill.
        std::fflush(stdout);
    }
    return sd_bus_reply_method_return(m, "");
}
int OnHost(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, ""); }
// The property always reads true.
int GetTrue(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
    return sd_bus_message_append(reply, "b", 1);
}

const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("RegisterStatusNotifierItem", "s", "", OnRegister, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("RegisterStatusNotifierHost", "s", "", OnHost, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("IsStatusNotifierHostRegistered", "b", GetTrue, 0, 0),
    SD_BUS_VTABLE_END,
};

} // namespace

int main() {
    std::signal(SIGTERM, [](int) { stop = 1; });
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) {
        std::fprintf(stderr, "sni-watcher: no session bus\n");
        return 1;
    }
    if (sd_bus_add_object_vtable(bus, nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher", kVtable,
                                 nullptr) < 0 ||
        sd_bus_request_name(bus, "org.kde.StatusNotifierWatcher", 0) < 0) {
        std::fprintf(stderr, "sni-watcher: cannot take the watcher's name\n");
        return 1;
    }
    // Printed only after the name is held, so a test can start the item once it reads this line.
    std::printf("ready\n");
    std::fflush(stdout);
    while (!stop) {
        while (sd_bus_process(bus, nullptr) > 0) {
        }
        // Waits at most 0.2 s (the timeout is in microseconds), so a SIGTERM ends the loop within
        // about that time.
        sd_bus_wait(bus, 200000);
    }
    sd_bus_flush_close_unref(bus);
    return 0;
}
