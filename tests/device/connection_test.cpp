/*
 * Drives the device Connection against a simulated HID bus, using a fake clock, the shipped
 * config.xml and layouts, and recording views and hooks that log what the connection asks of the
 * UI and of the sync steps. Device notices come from the simulator or are given directly to
 * OnDeviceChange, which queues task ids. Drain pops those ids so tests can compare them, and
 * ScanAndApply then scans and applies the result, as the program does after a notice. Checks read
 * DeviceFound, ConnectionKind, the model's page flags and the recorded traces.
 */
#include "app/core/files.h"
#include "app/device/connection.h"
#include "app/device/sim_backend.h"
#include "tests/support/fake_clock.h"
#include "tests/support/recording_views.h"
#include "tests/support/sim_models.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using namespace vantrel::testing;

// Appends one word per sync hook in call order, so a test can compare the whole sequence;
// reconcile also records entry 14 of the slot table it received.
class RecordingHooks : public SyncHooks {
public:
    void ReloadMacroList() override { trace += "macros "; }
    void ReconcileKeyFunctions(const SlotTable& t) override { trace += "reconcile:" + std::to_string(t[14]) + " "; }
    void ReloadProfileList() override { trace += "profiles "; }
    void ReloadLightingPage() override { trace += "lighting "; }
    void LoadMusicLayers() override { trace += "music "; }
    std::string trace;
};

// The shipped configuration, the simulator and the connection, as the program wires them.
class ConnectionTest : public ::testing::Test {
protected:
    // Builds a private data folder: a minimal English language file holding just the texts the
    // status and connected lines use, plus copies of the shipped config and layouts. The
    // configuration is loaded only after these copies exist. The keyboard is added to the
    // simulator but not plugged.
    void SetUp() override {
        std::filesystem::create_directories(dir_ / "language");
        ASSERT_TRUE(WriteFileAtomically(dir_ / "language" / "1033.lan", "[KB.DIALOG]\n51=Keyboard\n60=Found\n61=None\n760=No access\n"));
        std::filesystem::copy(std::filesystem::path(VANTREL_SOURCE_DIR) / "data" / "config.xml", dir_ / "config.xml");
        std::filesystem::copy(std::filesystem::path(VANTREL_SOURCE_DIR) / "data" / "layouts", dir_ / "layouts");
        info_.LoadConfiguration();
        keyboard_ = hid_.AddKeyboard(FamilyBSpec());
    }
    // Empties the queue front to back and returns the task ids in order, so each check sees only
    // what was queued since the last drain.
    std::vector<int> Drain() {
        std::vector<int> tasks;
        while (auto t = queue_.Front()) {
            tasks.push_back(*t);
            queue_.RemoveFront();
        }
        return tasks;
    }
    void ScanAndApply() {
        connection_.ScanDevices();
        connection_.ApplyConnectionState();
    }

    // Members are built in declaration order, so each one can take references to those above it;
    // connection_ comes last because it takes most of them.
    TempDir dir_;
    FakeClock clock_; // the resets' and feature reports' pauses cost no time
    SimulatedHid hid_{clock_};
    HidDeviceList link_{hid_, clock_};
    RecordingInfoView infoView_;
    DeviceInfo info_{dir_.path(), infoView_, &link_};
    WorkerState state_;
    DeviceTaskQueue queue_;
    LanguageTexts texts_{dir_ / "language", 1033};
    RecordingConnectionView view_;
    RecordingHooks hooks_;
    Connection connection_{link_, info_, state_, queue_, texts_, view_, hooks_};
    int keyboard_ = -1;
};

// Only an arrival whose path matches a configured interface pattern queues kDeviceArrived. The
// match accepts lower-case hex such as 000b, while other vendors and the Bluetooth path queue
// nothing. Removal of a connection never found also queues nothing.
TEST_F(ConnectionTest, NoticesQueueScansOnlyForConfiguredConnections) {
    struct Case {
        const char* name;
        bool arrival;
        std::string path;
        std::vector<int> tasks;
    } cases[] = {
        {"our receiver arrives", true, "/sys/devices/usb1/1-2/0003:1209:0003.000A/hidraw/hidraw4", {kDeviceArrived}},
        {"lower-case path", true, "/sys/devices/usb1/0003:1209:0002.000b/hidraw/hidraw5", {kDeviceArrived}},
        {"unrelated device", true, "/sys/devices/usb1/0003:046D:C52B.0001/hidraw/hidraw0", {}},
        {"bluetooth LE", true, "/sys/devices/virtual/misc/uhid/{00001812-0000-1000-8000-00805f9b34fb}/0005:1209:0004.0001", {}},
        {"removal of a connection never found", false, "/sys/devices/usb1/0003:1209:0003.000A/hidraw/hidraw4", {}},
    };
    for (const Case& c : cases) {
        connection_.OnDeviceChange(c.arrival, c.path);
        EXPECT_EQ(Drain(), c.tasks) << c.name;
    }
}

// A keyboard this user may not open is listed as such, never as "no keyboard"; the change notice
// udev sends once a rule grants access ("udevadm trigger") connects it without a plug.
TEST_F(ConnectionTest, KeyboardWithoutAccessIsListedAndAChangeNoticeConnectsIt) {
    // Plug, Unplug and Trigger in the simulator call this handler, standing in for udev notices.
    hid_.SetNoticeHandler([this](DeviceNotice notice, const std::string& path) { connection_.OnDeviceChange(notice, path); });
    hid_.DenyOpen(keyboard_, true);
    hid_.Plug(keyboard_, 0);
    EXPECT_EQ(Drain(), std::vector<int>{kDeviceArrived});
    ScanAndApply();
    EXPECT_FALSE(connection_.DeviceFound());
    EXPECT_EQ(view_.inaccessible, 3u); // its three collections
    EXPECT_EQ(view_.noAccess, std::set<int>{201});
    EXPECT_TRUE(view_.connected.empty());
    EXPECT_NE(view_.Trace().find("status No access"), std::string::npos);

    hid_.DenyOpen(keyboard_, false);
    // Trigger sends a change notice, which here queues the same task as an arrival.
    hid_.Trigger(keyboard_);
    EXPECT_EQ(Drain(), std::vector<int>{kDeviceArrived});
    ScanAndApply();
    EXPECT_TRUE(connection_.DeviceFound());
    EXPECT_EQ(view_.inaccessible, 0u);
    EXPECT_EQ(view_.connected, std::set<int>{201});
    EXPECT_TRUE(view_.noAccess.empty());
    // Only a successful connection queues the firmware check and the device sync, in that order.
    EXPECT_EQ(Drain(), (std::vector<int>{kCheckFirmwareUpdate, kSyncDevice}));
    // A change of an interface that is no keyboard of ours starts nothing.
    connection_.OnDeviceChange(DeviceNotice::kChange, "/sys/devices/usb1/0003:046D:C52B.0001/hidraw/hidraw0");
    EXPECT_TRUE(Drain().empty());
}

TEST_F(ConnectionTest, EmptyPatternMatchesEveryArrival) {
    // With the pattern empty, even an unrelated vendor's device queues a scan.
    info_.Modes()[0].interfacePattern.clear();
    connection_.OnDeviceChange(true, "/sys/devices/usb1/0003:046D:C52B.0001/hidraw/hidraw0");
    EXPECT_EQ(Drain(), std::vector<int>{kDeviceArrived});
}

TEST_F(ConnectionTest, ReceiverUnpluggedWhileCabledStaysConnectedOnCable) {
    hid_.SetNoticeHandler([this](DeviceNotice notice, const std::string& path) { connection_.OnDeviceChange(notice, path); });
    hid_.Plug(keyboard_, 1);
    EXPECT_EQ(Drain(), std::vector<int>{kDeviceArrived});
    ScanAndApply();
    EXPECT_TRUE(connection_.DeviceFound());
    EXPECT_EQ(connection_.ConnectionKind(), 1);
    EXPECT_EQ(info_.Model().pageFlags, 0x44); // keys and macros off on wireless
    // The view log lists the steps in order: windows closed, status set, tabs 1 and 2 hidden for
    // this connection, then the connection shown.
    EXPECT_EQ(view_.Trace(),
              "close-windows, status Found, hide-tab 1, hide-tab 2, select-tab 0, show-tab 3, show-tab 4, "
              "settings-button, connected Keyboard icon/icon_keyboard.png, select-tab 3");
    EXPECT_EQ(Drain(), (std::vector<int>{kCheckFirmwareUpdate, kSyncDevice}));
    connection_.SyncDevice();
    EXPECT_EQ(hooks_.trace, "lighting music "); // only lighting on a wireless connection

    // The cable joins while the receiver stays, and after the scan the connection switches to kind
    // 0.
    hid_.Plug(keyboard_, 0);
    Drain();
    ScanAndApply();
    EXPECT_EQ(connection_.ConnectionKind(), 0);
    Drain();
    // Removing the receiver queues a removal, but the scan still finds the cable, so kind 0 stays
    // and the hidden tabs come back.
    hid_.Unplug(keyboard_, 1);
    EXPECT_EQ(Drain(), std::vector<int>{kDeviceRemoved});
    ScanAndApply();
    EXPECT_EQ(connection_.ConnectionKind(), 0);
    EXPECT_EQ(info_.Model().pageFlags, 0x47);
    EXPECT_NE(view_.Trace().find("show-tab 1, show-tab 2, select-tab 1"), std::string::npos);
    EXPECT_EQ(view_.connected, std::set<int>{201});

    hooks_.trace.clear();
    // On the cable every sync step runs, and the changed key reaches the reconciled table as 4 at
    // entry 14.
    hid_.With(keyboard_, [](SimKeyboard& k) { k.MutableB().simpleKeys[1] = 0x04; });
    connection_.SyncDevice();
    EXPECT_EQ(hooks_.trace, "macros reconcile:4 profiles lighting music ");

    // Pulling the last link ends the connection: the status falls back to None and the first tab
    // is selected.
    hid_.Unplug(keyboard_, 0);
    ScanAndApply();
    EXPECT_FALSE(connection_.DeviceFound());
    EXPECT_EQ(view_.Trace(), "close-windows, status None, select-tab 0, disconnected");
}

TEST_F(ConnectionTest, FactoryResetOverTheReceiverThenReloads) {
    hid_.Plug(keyboard_, 1);
    ScanAndApply();
    // The reset counts once on the simulated keyboard and reloads macros, profiles and lighting,
    // but not the music layers.
    connection_.FactoryReset();
    EXPECT_EQ(hid_.With(keyboard_, [](SimKeyboard& k) { return k.B().resets; }), 1);
    EXPECT_EQ(hooks_.trace, "macros profiles lighting ");
}

} // namespace
} // namespace vantrel
