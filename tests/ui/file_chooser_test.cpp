// The file choosers against stand-ins of what the desktop gives: a small portal service on a
// private session bus, and a `zenity` script on PATH. The owner window must keep handling its
// messages while the chooser is open, and take no input until it is gone.
#include "app/ui/file_chooser_factory.h"
#include "app/ui/portal_file_chooser.h"
#include "app/ui/zenity_file_chooser.h"
#include "pelta/core/dialog.h"
#include "pelta/core/headless_window_system.h"
#include "pelta/core/manager.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

namespace vantrel::ui::testing {
namespace {

// A user message number the owner treats as a probe; it reaches Owner only if something dispatches
// the owner's queued messages while a chooser call is blocked.
constexpr unsigned kProbe = Pelta::WM_USER + 77;

// The window a chooser is opened over; notes whether it was enabled when a probe arrived.
class Owner : public Pelta::MDialog {
public:
    // On a probe, records whether the window was enabled at that moment and stops there, so the
    // probe never reaches MDialog; every other message goes to the base handler.
    long OnWindowMessage(unsigned msg, unsigned wParam, long lParam) override {
        if (msg == kProbe) {
            probes.push_back(IsWindowEnabled());
            return 0;
        }
        return MDialog::OnWindowMessage(msg, wParam, lParam);
    }
    // One entry per probe received, in order of arrival; the tests expect exactly {false}: one
    // probe, handled while the chooser had the owner disabled.
    std::vector<bool> probes;
};

// Sets an environment variable for the test's life.
class ScopedEnv {
public:
    // Saves any existing value before overwriting, so the destructor can restore it; an unset
    // variable leaves old_ empty and is unset again on destruction.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name passed in must outlive this object; the tests pass
    // string literals.
    const char* name_;
    std::optional<std::string> old_;
};

class ChooserTest : public ::testing::Test {
protected:
    // The headless window system has to be installed before the owner is created, since Create and
    // ShowWindow go through it.
    void SetUp() override {
        Pelta::WindowSystem::Install(std::make_unique<Pelta::HeadlessWindowSystem>());
        owner.Create(0, u"Owner", 0, 0, Pelta::CRect::FromSize(0, 0, 400, 300));
        owner.ShowWindow(Pelta::SW_SHOW);
    }
    void TearDown() override {
        owner.DestroyWindow();
        // Pumps the messages queued by DestroyWindow before the window system is removed, so they
        // are handled by the system that created the window.
        Pelta::Manager::PumpMessages();
        Pelta::WindowSystem::Install(nullptr);
    }
    // A message that reaches the owner only if the window is served while the chooser waits.
    void ProbeDuringWait() { owner.PostMessageW(kProbe, 0, 0); }

    vantrel::testing::TempDir dir;
    Owner owner;
};

// ---- the portal ---------------------------------------------------------------------------------

// A private session bus: dbus-daemon in the test's folder.
class PrivateBus {
public:
    // Starts dbus-daemon in a child with its stdout on a pipe; --print-address=1 makes the daemon
    // write its address there. If pipe, fork or exec fails, address_ stays empty, and callers
    // treat that as "no bus".
    explicit PrivateBus(const std::filesystem::path& folder) {
        int out[2];
        if (::pipe(out) != 0) return;
        // In the child, exec replaces the process; _exit(127) runs only if exec fails, which
        // closes the pipe with no output.
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            const std::string address = "--address=unix:path=" + (folder / "bus").string();
            ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1", address.c_str(),
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        char buffer[512];
        std::string line;
        ssize_t n;
        // Reads until the first newline or end of input; the parent has closed its write end, so a
        // child that dies early gives end of input instead of a hang.
        while (line.find('\n') == std::string::npos && (n = ::read(out[0], buffer, sizeof buffer)) > 0)
            line.append(buffer, static_cast<size_t>(n));
        ::close(out[0]);
        // Keeps only the first line, e.g. "unix:path=/tmp/x/bus,guid=..." with the trailing
        // newline dropped.
        if (const size_t nl = line.find('\n'); nl != std::string::npos) address_ = line.substr(0, nl);
    }
    // pid_ stays -1 if pipe failed and is -1 if fork failed, so only a started child is signalled;
    // waitpid reaps it so no zombie is left.
    ~PrivateBus() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
};

// Answers OpenFile and SaveFile like the desktop portal: the request object's path at once, then
// the user's answer in its Response signal.
class FakePortal {
public:
    struct Call {
        std::string method, title;
        std::vector<std::string> options;
        std::string currentName;
    };

    // Connects as a client to the private bus, claims the portal's well-known name and routes
    // every message for the desktop object path to OnCall. A background thread then drains the bus
    // until stop_ is set.
    FakePortal(const std::string& address, uint32_t response, std::string uri)
        : response_(response), uri_(std::move(uri)) {
        sd_bus_new(&bus_);
        sd_bus_set_address(bus_, address.c_str());
        sd_bus_set_bus_client(bus_, 1);
        // The && chain skips the later steps once one fails; Ok() lets a test stop before waiting
        // on a portal that never answers.
        ok_ = sd_bus_start(bus_) >= 0 && sd_bus_request_name(bus_, "org.freedesktop.portal.Desktop", 0) >= 0 &&
              sd_bus_add_object(bus_, nullptr, "/org/freedesktop/portal/desktop", &FakePortal::OnCall, this) >= 0;
        thread_ = std::thread([this] {
            while (!stop_) {
                while (sd_bus_process(bus_, nullptr) > 0) {
                }
                // Waits at most 20 ms for traffic, so the destructor's stop_ is seen within about
                // that long.
                sd_bus_wait(bus_, 20'000);
            }
        });
    }
    // Stops and joins the thread before closing the bus, so the thread never touches a freed
    // connection.
    ~FakePortal() {
        stop_ = true;
        thread_.join();
        sd_bus_flush_close_unref(bus_);
    }
    bool Ok() const { return ok_; }
    // Returns a copy taken under the lock, since calls_ is appended from the bus thread.
    std::vector<Call> Calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    // Returning 0 leaves a message unhandled for sd-bus; returning 1 marks it answered. Each
    // FileChooser call is recorded, answered with a request object path, then followed at once by
    // a Response signal on that path.
    static int OnCall(sd_bus_message* m, void* userdata, sd_bus_error*) {
        auto* self = static_cast<FakePortal*>(userdata);
        const char* member = sd_bus_message_get_member(m);
        if (!sd_bus_message_is_method_call(m, "org.freedesktop.portal.FileChooser", nullptr)) return 0;
        Call call;
        call.method = member;
        const char* parent = nullptr;
        const char* title = nullptr;
        // The portal signature starts with the parent window and the title; the parent is read
        // only to reach the title.
        sd_bus_message_read(m, "ss", &parent, &title);
        call.title = title;
        std::string token;
        sd_bus_message_enter_container(m, 'a', "{sv}");
        // Walks the a{sv} options dictionary. Each key is recorded, so a test can check that
        // "filters" was sent.
        while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
            const char* key = nullptr;
            sd_bus_message_read(m, "s", &key);
            call.options.emplace_back(key);
            const char* text = nullptr;
            // Only handle_token and current_name have their string values read; any other option's
            // variant is skipped whole so the next entry can be read.
            if ((std::string_view(key) == "handle_token" || std::string_view(key) == "current_name") &&
                sd_bus_message_enter_container(m, 'v', "s") > 0) {
                sd_bus_message_read(m, "s", &text);
                (std::string_view(key) == "handle_token" ? token : call.currentName) = text;
                sd_bus_message_exit_container(m);
            } else {
                sd_bus_message_skip(m, "v");
            }
            sd_bus_message_exit_container(m);
        }
        // The sender is a unique name such as ":1.42". Dropping the colon and turning dots into
        // underscores gives "1_42", the form used in a portal request path together with the
        // caller's handle_token.
        std::string sender(sd_bus_message_get_sender(m) + 1);
        for (char& c : sender)
            if (c == '.') c = '_';
        const std::string path = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
        {
            std::lock_guard lock(self->mutex_);
            self->calls_.push_back(call);
        }
        // The reply comes first, then the signal. The path follows from the caller's own token, so
        // a chooser that subscribed to it before calling receives the answer.
        sd_bus_reply_method_return(m, "o", path.c_str());
        sd_bus_message* signal = nullptr;
        sd_bus_message_new_signal(self->bus_, &signal, path.c_str(), "org.freedesktop.portal.Request", "Response");
        sd_bus_message_append(signal, "u", self->response_);
        sd_bus_message_open_container(signal, 'a', "{sv}");
        // An empty uri sends an empty results dictionary; the cancel and failure cases rely on
        // this.
        if (!self->uri_.empty()) sd_bus_message_append(signal, "{sv}", "uris", "as", 1, self->uri_.c_str());
        sd_bus_message_close_container(signal);
        sd_bus_send(self->bus_, signal, nullptr);
        sd_bus_message_unref(signal);
        return 1;
    }

    sd_bus* bus_ = nullptr;
    bool ok_ = false;
    uint32_t response_;
    std::string uri_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<Call> calls_;
    std::thread thread_;
};

class PortalTest : public ChooserTest {
protected:
    // Under GTEST_SKIP the test body is skipped. The environment variable is set only once a bus
    // exists, so choosers connect to this bus instead of the desktop's.
    void SetUp() override {
        ChooserTest::SetUp();
        bus = std::make_unique<PrivateBus>(dir.path());
        if (bus->Address().empty()) GTEST_SKIP() << "dbus-daemon cannot start here";
        env = std::make_unique<ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", bus->Address());
    }
    // Undoes SetUp in reverse: the old bus address is restored before the daemon is stopped.
    void TearDown() override {
        env.reset();
        bus.reset();
        ChooserTest::TearDown();
    }
    std::unique_ptr<PrivateBus> bus;
    std::unique_ptr<ScopedEnv> env;
};

// Response 0 with a file URI is a success. The chooser must percent-decode it, so %20 becomes a
// space and %2B a plus sign.
TEST_F(PortalTest, OpenAndSaveReturnTheChosenLocalPath) {
    FakePortal portal(bus->Address(), 0, "file:///home/user/My%20profiles/Gaming%2B.xml");
    ASSERT_TRUE(portal.Ok());
    PortalFileChooser chooser(&owner);
    // Posted before Open, so it is handled only if Open serves the owner's queue while it waits.
    ProbeDuringWait();
    const auto opened = chooser.Open(u"Import profile", {{"Profile (*.xml)", {"*.xml"}}});
    ASSERT_TRUE(opened) << chooser.Error();
    EXPECT_EQ(*opened, std::filesystem::path("/home/user/My profiles/Gaming+.xml"));
    EXPECT_EQ(owner.probes, std::vector<bool>{false}); // served while waiting, and disabled
    EXPECT_TRUE(owner.IsWindowEnabled());

    const auto saved = chooser.Save(u"Export profile", u"Profile 1.xml", {{"Profile (*.xml)", {"*.xml"}}});
    ASSERT_TRUE(saved) << chooser.Error();
    const auto calls = portal.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "OpenFile");
    EXPECT_EQ(calls[0].title, "Import profile");
    // A filter list was given, so the OpenFile options must include "filters".
    EXPECT_NE(std::find(calls[0].options.begin(), calls[0].options.end(), "filters"), calls[0].options.end());
    EXPECT_EQ(calls[1].method, "SaveFile");
    EXPECT_EQ(calls[1].currentName, "Profile 1.xml");
}

TEST_F(PortalTest, CancelAndForeignAnswersGiveNoPath) {
    // Portal response 1 is a user cancel and must stay quiet. A success naming a non-file URI, or
    // response 2, must give an error. None of them is "unavailable", since a portal did answer.
    struct Case {
        uint32_t response;
        const char* uri;
        bool error;
    } cases[] = {{1, "", false}, {0, "https://example.org/p.xml", true}, {2, "", true}};
    for (const Case& c : cases) {
        FakePortal portal(bus->Address(), c.response, c.uri);
        ASSERT_TRUE(portal.Ok());
        PortalFileChooser chooser(&owner);
        EXPECT_FALSE(chooser.Open(u"Import profile", {}));
        EXPECT_EQ(chooser.Error().empty(), !c.error) << c.response << " " << c.uri << ": " << chooser.Error();
        EXPECT_FALSE(chooser.Unavailable());
    }
}

// No FakePortal owns the name on this private bus, so the call cannot be delivered. That must be
// reported as unavailable with an error, unlike a cancel.
TEST_F(PortalTest, NoPortalOnTheBusIsUnavailableNotACancel) {
    PortalFileChooser chooser(&owner);
    EXPECT_FALSE(chooser.Open(u"Import profile", {}));
    EXPECT_TRUE(chooser.Unavailable());
    EXPECT_FALSE(chooser.Error().empty());
}

// Accepts an empty host or "localhost" only. A decoded NUL byte is refused, and a trailing "%"
// with no hex digits is kept as written.
TEST(FileUri, DecodesLocalPathsOnly) {
    EXPECT_EQ(PathFromFileUri("file:///tmp/a%20b.xml"), std::filesystem::path("/tmp/a b.xml"));
    EXPECT_EQ(PathFromFileUri("file://localhost/tmp/x"), std::filesystem::path("/tmp/x"));
    EXPECT_EQ(PathFromFileUri("file:///tmp/100%"), std::filesystem::path("/tmp/100%"));
    EXPECT_FALSE(PathFromFileUri("file://server/share/x"));
    EXPECT_FALSE(PathFromFileUri("file:///tmp/a%00b"));
    EXPECT_FALSE(PathFromFileUri("sftp:///tmp/x"));
}

// ---- zenity -------------------------------------------------------------------------------------

class ZenityTest : public ChooserTest {
protected:
    // A zenity on PATH that notes its arguments, prints `answer` and exits with `status`.
    void FakeZenity(const std::string& answer, int status) {
        // The fake zenity lives in a bin folder inside the test folder, and PATH is pointed there
        // below.
        const auto bin = dir.path() / "bin";
        std::filesystem::create_directories(bin);
        std::ofstream script(bin / "zenity");
        // The script writes each argument on its own line to the args file, then sleeps briefly,
        // so the chooser has a real wait during which the posted probe can be served.
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << (dir.path() / "args").string()
               << "'\nsleep 0.1\n";
        // With no answer the script prints nothing, as a cancelled zenity would; then it exits
        // with the given status.
        if (!answer.empty()) script << "printf '%s\\n' '" << answer << "'\n";
        script << "exit " << status << "\n";
        script.close();
        // owner_all sets the execute bit the shell needs to run the script.
        std::filesystem::permissions(bin / "zenity", std::filesystem::perms::owner_all);
        // Without the reset, the new ScopedEnv would be built first, saving the fake PATH as
        // "old". The old one's destructor would then put back the earlier PATH over the new value.
        path.reset(); // the old value first, then the new one
        path = std::make_unique<ScopedEnv>("PATH", bin.string() + ":/usr/bin:/bin");
    }
    // Reads back the arguments the script recorded, one per line.
    std::vector<std::string> Args() {
        std::ifstream in(dir.path() / "args");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::unique_ptr<ScopedEnv> path;
};

TEST_F(ZenityTest, SaveAsksToConfirmOverwriteAndReturnsTheFile) {
    FakeZenity("/home/user/Gaming profile.xml", 0);
    ZenityFileChooser chooser(&owner);
    // Same probe check as the portal test: Save must keep the owner served and disabled while
    // zenity runs.
    ProbeDuringWait();
    const auto saved = chooser.Save(u"Export profile", u"Profile 1.xml", {{"Profile (*.xml)", {"*.xml"}}});
    ASSERT_TRUE(saved) << chooser.Error();
    EXPECT_EQ(*saved, std::filesystem::path("/home/user/Gaming profile.xml"));
    EXPECT_EQ(owner.probes, std::vector<bool>{false});
    EXPECT_TRUE(owner.IsWindowEnabled());
    const auto args = Args();
    // Each wanted string must appear as one whole argument. The filter is formatted as name, " |
    // ", then the patterns.
    for (const char* wanted : {"--file-selection", "--save", "--confirm-overwrite", "--title=Export profile",
                               "--filename=Profile 1.xml", "--file-filter=Profile (*.xml) | *.xml"})
        EXPECT_NE(std::find(args.begin(), args.end(), wanted), args.end()) << wanted;
}

// Status 1 is treated as cancel, with an empty error. Any other failing status, here 5, must
// appear in the error. The same chooser object is reused after the script is rewritten.
TEST_F(ZenityTest, CancelIsQuietAndFailureIsNamed) {
    FakeZenity("", 1);
    ZenityFileChooser chooser(&owner);
    EXPECT_FALSE(chooser.Open(u"Import profile", {}));
    EXPECT_TRUE(chooser.Error().empty());
    FakeZenity("", 5);
    EXPECT_FALSE(chooser.Open(u"Import profile", {}));
    EXPECT_NE(chooser.Error().find("status 5"), std::string::npos) << chooser.Error();
}

// The private bus has no portal on it, so the factory's chooser has to fall back to zenity from
// PATH.
TEST_F(ZenityTest, FactoryFallsBackToZenityWithoutAPortalAndSaysWhenNeitherCanBeShown) {
    PrivateBus bus(dir.path());
    if (bus.Address().empty()) GTEST_SKIP() << "dbus-daemon cannot start here";
    ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", bus.Address());
    FakeZenity("/tmp/chosen.xml", 0);
    auto chooser = MakeFileChooser(&owner);
    EXPECT_EQ(chooser->Open(u"Import profile", {}), std::filesystem::path("/tmp/chosen.xml"));

    // The same reset-first order as in FakeZenity. The "empty" folder holds no zenity, so both
    // ways fail and the error must mention both.
    path.reset();
    path = std::make_unique<ScopedEnv>("PATH", (dir.path() / "empty").string());
    EXPECT_FALSE(chooser->Open(u"Import profile", {}));
    EXPECT_NE(chooser->Error().find("zenity is not installed"), std::string::npos) << chooser->Error();
    EXPECT_NE(chooser->Error().find("portal"), std::string::npos) << chooser->Error();
}

} // namespace
} // namespace vantrel::ui::testing
