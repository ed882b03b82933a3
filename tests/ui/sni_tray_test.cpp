// The tray icon on a private session bus, with a small StatusNotifierWatcher of the test's own
// standing in for the desktop's panel.
#include "app/core/user_settings.h"
#include "app/ui/close_behaviour.h"
#include "app/ui/sni_tray.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <systemd/sd-bus.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

namespace vantrel::ui {
namespace {

// A dbus-daemon of the test's own, gone with it.
class PrivateBus {
public:
    // Starts a session daemon that forks into the background. With --print-address=1 and
    // --print-pid=1, both values go to standard output, the address on the first line and the pid
    // on the next, which is the order the two fgets calls read them. If popen fails or nothing is
    // printed, the address stays empty and SetUp stops the test.
    PrivateBus() {
        FILE* out = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 --nopidfile", "r");
        if (!out) return;
        char line[512];
        // Keeps the text before the newline so the address can be handed to sd_bus_set_address
        // unchanged.
        if (fgets(line, sizeof line, out)) address_ = std::string(line).substr(0, std::string(line).find('\n'));
        if (fgets(line, sizeof line, out)) pid_ = std::atoi(line);
        pclose(out);
    }
    ~PrivateBus() {
        // Only a pid that was actually read is signalled; pid_ stays 0 when no second line came,
        // and then nothing is killed.
        if (pid_ > 0) kill(pid_, SIGTERM);
    }
    const std::string& Address() const { return address_; }

private:
    std::string address_;
    int pid_ = 0;
};

// Returns a started client connection, or nullptr if any step fails, dropping the half-built bus
// first so callers only need a null check. sd_bus_set_bus_client makes the connection register
// with the daemon, which gives it a unique name and lets it request well-known names.
sd_bus* Connect(const std::string& address) {
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0) return nullptr;
    if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0) {
        sd_bus_unref(bus);
        return nullptr;
    }
    return bus;
}

// What a panel's watcher does: takes the well-known name, records the items that register.
class TestWatcher {
public:
    // Exports the watcher object, requests the well-known name, then serves calls on its own
    // thread until destroyed. Tests that build the tray before the watcher see the tray become
    // available only once this name is taken.
    explicit TestWatcher(const std::string& address) : bus_(Connect(address)) {
        // Static because sd-bus keeps using the vtable after registration; `this` goes in as
        // userdata so the static callbacks can reach the instance.
        static const sd_bus_vtable kVtable[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("RegisterStatusNotifierItem", "s", "", &TestWatcher::OnRegister, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("RegisterStatusNotifierHost", "s", "", &TestWatcher::OnHost, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_PROPERTY("IsStatusNotifierHostRegistered", "b", &TestWatcher::GetTrue, 0, 0),
            SD_BUS_PROPERTY("ProtocolVersion", "i", &TestWatcher::GetVersion, 0, 0),
            SD_BUS_SIGNAL("StatusNotifierItemRegistered", "s", 0),
            SD_BUS_VTABLE_END,
        };
        // Without a connection the watcher stays not Ok and no thread starts, so the destructor's
        // join is skipped.
        if (!bus_) return;
        sd_bus_add_object_vtable(bus_, nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher", kVtable, this);
        // Ok() reports whether the daemon granted the name with these flags.
        ok_ = sd_bus_request_name(bus_, "org.kde.StatusNotifierWatcher", 0) >= 0;
        thread_ = std::thread([this] {
            while (!stop_) {
                // Drains every ready message, then waits at most 20000 microseconds, so stop_ is
                // seen about every 20 ms and the destructor's join returns promptly.
                while (sd_bus_process(bus_, nullptr) > 0) {
                }
                sd_bus_wait(bus_, 20000);
            }
        });
    }
    ~TestWatcher() {
        // The loop must stop before the bus is closed because the thread still uses bus_. Closing
        // the connection gives up the well-known name, and that is how the last test makes the
        // panel disappear.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (bus_) sd_bus_flush_close_unref(bus_);
    }
    bool Ok() const { return ok_; }
    // Returns a copy taken under the lock, since OnRegister appends from the bus thread.
    std::vector<std::string> Items() {
        std::lock_guard lock(mutex_);
        return items_;
    }

private:
    // Runs on the watcher's thread. It stores the service string the item sent, or an empty string
    // if none could be read, and replies with no values. The first test expects exactly one entry,
    // equal to the tray's service name.
    static int OnRegister(sd_bus_message* m, void* userdata, sd_bus_error*) {
        auto* self = static_cast<TestWatcher*>(userdata);
        const char* service = nullptr;
        sd_bus_message_read(m, "s", &service);
        {
            std::lock_guard lock(self->mutex_);
            self->items_.push_back(service ? service : "");
        }
        return sd_bus_reply_method_return(m, "");
    }
    static int OnHost(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, ""); }
    // Always answers true, whatever is asked.
    static int GetTrue(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
        return sd_bus_message_append(reply, "b", 1);
    }
    static int GetVersion(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
        // The protocol version is answered as 0.
        return sd_bus_message_append(reply, "i", 0);
    }

    sd_bus* bus_;
    bool ok_ = false;
    // Atomic because the destructor writes it while the bus thread reads it.
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::string> items_;
    std::thread thread_;
};

// The window's thread as the test runs it: jobs posted by the tray's thread wait here.
struct JobQueue {
    std::mutex mutex;
    std::deque<std::function<void()>> jobs;
    // Called from the tray's thread through setup.post; the job runs later on whichever thread is
    // inside RunUntil.
    void Post(std::function<void()> job) {
        std::lock_guard lock(mutex);
        jobs.push_back(std::move(job));
    }
    // Runs what arrives until `done` holds or two seconds passed.
    bool RunUntil(const std::function<bool()>& done) {
        // The deadline is fixed on entry, so a condition that never holds returns false after
        // about two seconds instead of hanging the test. A condition that already holds returns
        // true without running any job.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            // Swapping the whole deque out under the lock lets the jobs run without holding it, so
            // a job that posts another does not deadlock. Jobs posted meanwhile wait for the next
            // round.
            std::deque<std::function<void()>> now;
            {
                std::lock_guard lock(mutex);
                now.swap(jobs);
            }
            for (auto& job : now) job();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
};

// Records each window action by name so tests can compare the exact sequence CloseBehaviour
// produced. Tooltip changes are not recorded. Tests read calls without a lock, on the thread that
// runs the queued jobs.
class RecordingWindow : public ClosableWindow {
public:
    void HideWindow() override { calls.push_back("hide"); }
    void MinimiseWindow() override { calls.push_back("minimise"); }
    void RaiseWindow() override { calls.push_back("raise"); }
    void Quit() override { calls.push_back("quit"); }
    void CloseSecondaryWindows() override { calls.push_back("close boxes"); }
    void ShowCloseTip() override { calls.push_back("dialog"); }
    void SetCloseTooltip(const std::u16string&) override {}
    std::vector<std::string> calls;
};

class SniTrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty address means the daemon never reported one, and this assertion ends the test
        // before anything connects.
        ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
        client = Connect(bus.Address());
        ASSERT_NE(client, nullptr);
    }
    void TearDown() override {
        // The tray goes first, while the client connection and the daemon still exist. The daemon
        // is stopped only when the bus member is destroyed, after TearDown.
        tray.reset();
        if (client) sd_bus_flush_close_unref(client);
    }
    // The event callbacks read behaviour only when they are invoked. That lets behaviour be built
    // after Create, which it must be, because CloseBehaviour takes the tray pointer.
    void MakeTray() {
        SniTray::Setup setup;
        setup.busAddress = bus.Address();
        setup.title = u"Vantrel";
        setup.closeBehaviour = u"Close behaviour…";
        setup.exit = u"Exit";
        setup.iconFile = std::filesystem::path(VANTREL_PROGRAM_DIR) / "skins" / "theme1" / "logo" / "logo.png";
        setup.events.activate = [this] { behaviour->OnTrayActivate(); };
        setup.events.command = [this](int command) { behaviour->OnTrayCommand(command); };
        setup.post = [this](std::function<void()> job) { jobs.Post(std::move(job)); };
        std::string error;
        tray = SniTray::Create(setup, &error);
        ASSERT_NE(tray, nullptr) << error;
        behaviour = std::make_unique<CloseBehaviour>(settings, texts, window, tray.get());
    }
    bool WaitAvailable(bool wanted) {
        // Polls Available while running posted jobs; false means the wanted state did not arrive
        // within two seconds.
        return jobs.RunUntil([&] { return tray->Available() == wanted; });
    }
    // Supports two argument shapes only. "ii" sends a and 0, the x and y of Activate. Anything
    // else sends dbusmenu Event arguments: id a, event name s, a variant holding an empty string,
    // and timestamp 0. For example, (…, "isvu", 200, "clicked") sends (200, "clicked", <"">, 0).
    // The error text is dropped; callers only check the sign of the result.
    int Call(const char* path, const char* interface, const char* member, const char* types, int a, const char* s) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        int r = std::string(types) == "ii"
                    ? sd_bus_call_method(client, tray->ServiceName().c_str(), path, interface, member, &error, nullptr, "ii", a, 0)
                    : sd_bus_call_method(client, tray->ServiceName().c_str(), path, interface, member, &error, nullptr, "isvu",
                                         a, s, "s", "", 0u);
        sd_bus_error_free(&error);
        return r;
    }
    // The menu's items below the root, as (id, label).
    std::vector<std::pair<int, std::string>> Menu() {
        std::vector<std::pair<int, std::string>> items;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        // Asks for the layout from parent 0 with depth -1, meaning all levels, and an empty
        // property filter. The reply is a revision followed by the root's (id, properties,
        // children).
        int r = sd_bus_call_method(client, tray->ServiceName().c_str(), "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                                   &error, &reply, "iias", 0, -1, 0);
        sd_bus_error_free(&error);
        EXPECT_GE(r, 0) << "GetLayout";
        if (r < 0) return items;
        uint32_t revision = 0;
        int32_t root = -1;
        EXPECT_GE(sd_bus_message_read(reply, "u", &revision), 0);
        EXPECT_GE(sd_bus_message_enter_container(reply, 'r', "ia{sv}av"), 0);
        EXPECT_GE(sd_bus_message_read(reply, "i", &root), 0);
        EXPECT_EQ(root, 0);
        // The root's own properties are not needed, only its children.
        EXPECT_GE(sd_bus_message_skip(reply, "a{sv}"), 0);
        EXPECT_GE(sd_bus_message_enter_container(reply, 'a', "v"), 0);
        // Each child is a variant wrapping a struct. The loop ends when enter_container returns 0
        // at the end of the children array. A child with no label property is listed with an empty
        // string.
        while (sd_bus_message_enter_container(reply, 'v', "(ia{sv}av)") > 0) {
            int32_t id = 0;
            std::string label;
            sd_bus_message_enter_container(reply, 'r', "ia{sv}av");
            sd_bus_message_read(reply, "i", &id);
            sd_bus_message_enter_container(reply, 'a', "{sv}");
            while (sd_bus_message_enter_container(reply, 'e', "sv") > 0) {
                const char* key = nullptr;
                sd_bus_message_read(reply, "s", &key);
                if (key && std::string_view(key) == "label") {
                    const char* value = nullptr;
                    sd_bus_message_read(reply, "v", "s", &value);
                    label = value ? value : "";
                } else {
                    sd_bus_message_skip(reply, "v");
                }
                sd_bus_message_exit_container(reply);
            }
            // Leaves the properties array, skips the grandchildren, then leaves the struct and the
            // variant, in that order. This keeps the cursor at the next child.
            sd_bus_message_exit_container(reply);
            sd_bus_message_skip(reply, "av");
            sd_bus_message_exit_container(reply);
            sd_bus_message_exit_container(reply);
            items.emplace_back(id, label);
        }
        sd_bus_message_unref(reply);
        return items;
    }
    // Opaque pixels of the icon as (red, green, blue); nothing when the property cannot be read.
    std::vector<std::array<int, 3>> IconPixels() {
        // Only the first pixmap in the array is read. Each pixel takes 4 bytes, alpha first and
        // then red, green and blue, so a pixel with zero alpha is skipped and a transparent
        // background does not count.
        std::vector<std::array<int, 3>> pixels;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        int r = sd_bus_get_property(client, tray->ServiceName().c_str(), "/StatusNotifierItem",
                                    "org.kde.StatusNotifierItem", "IconPixmap", &error, &reply, "a(iiay)");
        sd_bus_error_free(&error);
        if (r < 0) return pixels;
        int32_t w = 0, h = 0;
        const void* data = nullptr;
        size_t size = 0;
        if (sd_bus_message_enter_container(reply, 'a', "(iiay)") > 0 &&
            sd_bus_message_enter_container(reply, 'r', "iiay") > 0 && sd_bus_message_read(reply, "ii", &w, &h) >= 0 &&
            sd_bus_message_read_array(reply, 'y', &data, &size) >= 0) {
            // For example, a 22×22 pixmap must carry 22·22·4 = 1936 bytes.
            EXPECT_EQ(size, size_t(w) * h * 4);
            auto* p = static_cast<const uint8_t*>(data);
            for (size_t i = 0; i + 3 < size; i += 4)
                if (p[i] > 0) pixels.push_back({p[i + 1], p[i + 2], p[i + 3]});
        }
        sd_bus_message_unref(reply);
        return pixels;
    }

    PrivateBus bus;
    sd_bus* client = nullptr;
    vantrel::testing::TempDir home;
    SettingsStore settings{home / "settings.ini"};
    LanguageTexts texts{std::filesystem::path(VANTREL_PROGRAM_DIR) / "language"};
    RecordingWindow window;
    JobQueue jobs;
    std::unique_ptr<SniTray> tray;
    std::unique_ptr<CloseBehaviour> behaviour;
};

TEST_F(SniTrayTest, RegistersWithTheWatcherAndServesTheTwoItemMenu) {
    TestWatcher watcher(bus.Address());
    ASSERT_TRUE(watcher.Ok());
    MakeTray();
    ASSERT_TRUE(WaitAvailable(true)) << "the item never registered";
    EXPECT_EQ(watcher.Items(), std::vector<std::string>{tray->ServiceName()});

    // Exit is id 100 and the close-behaviour item is id 200. These are the ids the Event calls in
    // the next test send, and the close-behaviour item is served first.
    const std::vector<std::pair<int, std::string>> menu{{200, "Close behaviour…"}, {100, "Exit"}};
    EXPECT_EQ(Menu(), menu);
    tray->SetTexts(u"Vantrel", u"Al cerrar…", u"Salir");
    // Polled until the new exit label is served, for up to two seconds, and only then is the first
    // label checked.
    ASSERT_TRUE(jobs.RunUntil([&] { return Menu().back().second == "Salir"; }));
    EXPECT_EQ(Menu().front().second, "Al cerrar…");
}

TEST_F(SniTrayTest, ActivateAndTheMenuReachTheWindowOnItsThread) {
    TestWatcher watcher(bus.Address());
    MakeTray();
    ASSERT_TRUE(WaitAvailable(true));

    // Activate at (10, 0); CloseBehaviour answers with a single raise.
    ASSERT_GE(Call("/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", "ii", 10, nullptr), 0);
    ASSERT_TRUE(jobs.RunUntil([&] { return !window.calls.empty(); }));
    EXPECT_EQ(window.calls, std::vector<std::string>{"raise"});

    window.calls.clear();
    // Clicking item 200 closes the secondary windows first, then shows the close-behaviour dialog.
    ASSERT_GE(Call("/MenuBar", "com.canonical.dbusmenu", "Event", "isvu", 200, "clicked"), 0);
    ASSERT_TRUE(jobs.RunUntil([&] { return window.calls.size() >= 2; }));
    EXPECT_EQ(window.calls, (std::vector<std::string>{"close boxes", "dialog"}));

    // Hovering and unknown items change nothing; exit ends the program.
    window.calls.clear();
    // Sent before the exit click, so any action caused by the hover or by unknown id 7 would
    // appear ahead of "quit" and fail the comparison.
    ASSERT_GE(Call("/MenuBar", "com.canonical.dbusmenu", "Event", "isvu", 100, "hovered"), 0);
    ASSERT_GE(Call("/MenuBar", "com.canonical.dbusmenu", "Event", "isvu", 7, "clicked"), 0);
    ASSERT_GE(Call("/MenuBar", "com.canonical.dbusmenu", "Event", "isvu", 100, "clicked"), 0);
    ASSERT_TRUE(jobs.RunUntil([&] { return !window.calls.empty(); }));
    EXPECT_EQ(window.calls, std::vector<std::string>{"quit"});
}

TEST_F(SniTrayTest, TheIconIsGreyWhileNoKeyboardIsConnected) {
    // No watcher is started here; the pixmap is read directly from the item. A pixel counts as
    // grey when all three channels are equal.
    MakeTray();
    const auto grey = IconPixels();
    ASSERT_FALSE(grey.empty()) << "no icon pixmap";
    for (const auto& p : grey) ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << "a coloured pixel while disconnected";

    // The pixels are read again right away, with no queued jobs run. The same visible pixels must
    // remain, and at least one must now have unequal channels.
    tray->SetConnected(true);
    const auto colour = IconPixels();
    ASSERT_EQ(colour.size(), grey.size());
    EXPECT_TRUE(std::any_of(colour.begin(), colour.end(), [](const auto& p) { return p[0] != p[1] || p[1] != p[2]; }));
}

TEST_F(SniTrayTest, WithoutAWatcherTheCloseButtonMinimisesUntilOneAppears) {
    settings.ReadSetting(kExitModeSetting); // the store exists
    settings.WriteSetting(kExitModeSetting, u"1");
    MakeTray();
    // A fixed sleep rather than a poll, because Available is expected to stay false; no queued job
    // is run here.
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the refused registration has come back
    EXPECT_FALSE(tray->Available());
    behaviour->OnCloseButton();
    EXPECT_EQ(window.calls, std::vector<std::string>{"minimise"});

    // A panel started later takes the icon, and closing hides the window from then on.
    {
        // This scope bounds the watcher's life. When it ends, the destructor closes its connection
        // and the name is released.
        TestWatcher watcher(bus.Address());
        ASSERT_TRUE(WaitAvailable(true));
        window.calls.clear();
        behaviour->OnCloseButton();
        EXPECT_EQ(window.calls, std::vector<std::string>{"hide"});
    }
    // The panel went away: a hidden window could not be found again.
    ASSERT_TRUE(WaitAvailable(false));
    window.calls.clear();
    behaviour->OnCloseButton();
    EXPECT_EQ(window.calls, std::vector<std::string>{"minimise"});
}

} // namespace
} // namespace vantrel::ui
