/*
 * Tests HidDeviceList against a simulated HID backend whose keyboards record every report and can
 * be made to fail, vanish or refuse to open. The fixture registers the shipped interfaces; each
 * test then plugs keyboards into connection modes and scans for a device type. FakeClock records
 * each pause instead of sleeping, so retry delays are checked exactly. The cases cover which
 * collections stay open, which connection carries traffic, retries and failure kinds, remembered
 * permission errors, and sending from two threads while rescans reopen devices.
 */
#include "app/device/hid_device_list.h"
#include "app/device/sim_backend.h"
#include "tests/support/fake_clock.h"
#include "tests/support/sim_models.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vantrel {
namespace {

using namespace vantrel::testing;
using std::chrono::milliseconds;

class HidDeviceListTest : public ::testing::Test {
protected:
    // Registers the shipped interfaces before each test, so a scan knows which vendor and product
    // ids to open.
    void SetUp() override { AddShippedInterfaces(link_); }
    // Output report with a recognisable first byte.
    static std::array<uint8_t, 65> Report(uint8_t command) {
        std::array<uint8_t, 65> r{};
        r[1] = command;
        return r;
    }
    FakeClock clock_;
    // Backend and list share clock_, so every pause either one takes lands in clock_.Sleeps().
    SimulatedHid hid_{clock_};
    HidDeviceList link_{hid_, clock_};
};

TEST_F(HidDeviceListTest, OpensOnlyTheVendorCollectionAndTheStreamingInterface) {
    int a = hid_.AddKeyboard(FamilyASpec());
    hid_.Plug(a, 0);
    SimKeyboardSpec stranger; // same vendor, unconfigured product
    // Product id 0x000F is not named by any shipped interface.
    stranger.productIds[0] = 0x000F;
    hid_.Plug(hid_.AddKeyboard(stranger), 0);
    Scan(link_, 0);
    EXPECT_EQ(link_.OpenedCount(), 1); // the keyboard and usage-2 collections were closed again
    EXPECT_TRUE(link_.HasStreamingInterface());
    std::vector<int> types;
    // Only the configured family A type is collected; the stranger adds nothing.
    ASSERT_TRUE(link_.CollectModelInterfaces(&types));
    EXPECT_EQ(types, (std::vector<int>{kFamilyAType}));
}

TEST_F(HidDeviceListTest, SelectionAndConnectionKind) {
    struct Case {
        const char* name;
        bool modes[3];
        int kind;
        int selectedMode; // which connection carries traffic, -1 none
    } cases[] = {
        {"cable and receiver", {true, true, false}, 0, 0},
        {"receiver and bluetooth", {false, true, true}, 2, 1},
        {"bluetooth only", {false, false, true}, 2, 2},
        {"receiver only", {false, true, false}, 1, 1},
        {"nothing", {false, false, false}, -1, -1},
    };
    for (const Case& c : cases) {
        // Every case builds its own clock, backend and list, so plugs from earlier cases do not
        // carry over.
        FakeClock clock;
        SimulatedHid hid(clock);
        HidDeviceList link(hid, clock);
        AddShippedInterfaces(link);
        int b = hid.AddKeyboard(FamilyBSpec());
        for (int m = 0; m < 3; ++m)
            if (c.modes[m]) hid.Plug(b, m);
        Scan(link, kFamilyBType);
        EXPECT_EQ(link.ConnectionKind(), c.kind) << c.name;
        uint8_t probe[8] = {0x07, 0x23, 0x45, 0x67, 0x89, 1, 2, 3};
        // Sending succeeds only when some connection was selected, and the last report's mode
        // shows which one.
        EXPECT_EQ(link.SendFeature8(probe), c.selectedMode >= 0) << c.name;
        if (c.selectedMode >= 0) {
            hid.With(b, [&](SimKeyboard& k) { EXPECT_EQ(k.Reports().back().mode, c.selectedMode) << c.name; });
        }
    }
}

TEST_F(HidDeviceListTest, TwoIdenticalKeyboardsTrafficGoesToTheFirst) {
    int first = hid_.AddKeyboard(FamilyASpec()), second = hid_.AddKeyboard(FamilyASpec());
    hid_.Plug(first, 0);
    hid_.Plug(second, 0);
    Scan(link_, kFamilyAType);
    // Both keyboards stay open, but output goes only to the first one.
    EXPECT_EQ(link_.OpenedCount(), 2);
    auto r = Report(0x88);
    ASSERT_TRUE(link_.WriteOutput65(r.data()));
    EXPECT_EQ(hid_.With(first, [](SimKeyboard& k) { return k.Reports().size(); }), 1u);
    EXPECT_EQ(hid_.With(second, [](SimKeyboard& k) { return k.Reports().size(); }), 0u);
}

TEST_F(HidDeviceListTest, WithoutKeyboardEverythingFailsAtOnce) {
    auto r = Report(0x88);
    uint8_t feature[8] = {0x07};
    EXPECT_FALSE(link_.WriteOutput65(r.data())); // not even scanned
    Scan(link_, kFamilyAType);
    EXPECT_FALSE(link_.WriteOutput65(r.data()));
    EXPECT_FALSE(link_.WriteStreamOutput65(r.data()));
    EXPECT_FALSE(link_.WriteOutput64(r.data() + 1));
    EXPECT_FALSE(link_.SendFeature8(feature));
    // GetFeature8 signals failure with a negative result.
    EXPECT_LT(link_.GetFeature8(feature), 0);
    EXPECT_TRUE(clock_.Sleeps().empty()); // no pause taken
}

TEST_F(HidDeviceListTest, RetriesOnceAfterItsPause) {
    int a = hid_.AddKeyboard(FamilyASpec());
    hid_.Plug(a, 0);
    Scan(link_, kFamilyAType);
    auto r = Report(0x88);

    // One refused write is retried after a 10 ms pause and then accepted.
    hid_.With(a, [](SimKeyboard& k) { k.Faults().failWrites = 1; });
    EXPECT_TRUE(link_.WriteOutput65(r.data()));
    EXPECT_EQ(clock_.Sleeps(), std::vector<milliseconds>{milliseconds(10)});

    EXPECT_EQ(link_.FailedWrites(), 0u); // a write that worked on its retry is no failure
    // Two refusals use up the single retry.
    hid_.With(a, [](SimKeyboard& k) { k.Faults().failWrites = 2; });
    EXPECT_FALSE(link_.WriteOutput65(r.data()));
    EXPECT_EQ(link_.FailedWrites(), 1u);
    EXPECT_EQ(link_.LastFailure(), WriteFailure::kRefused); // still there: it refused
    hid_.With(a, [](SimKeyboard& k) { k.Faults().failWrites = 2; });
    EXPECT_TRUE(link_.WriteStreamOutput65(r.data())); // a lost live frame is not a failure

    hid_.With(a, [](SimKeyboard& k) { k.Faults().failWrites = 1; });
    clock_.ClearSleeps();
    uint8_t payload[64] = {0xBB, 0xAA, 0x99, 0x88};
    // WriteOutput64 retries after 32 ms and sends 65 bytes, with a zero byte in front of the
    // 64-byte payload.
    EXPECT_TRUE(link_.WriteOutput64(payload));
    EXPECT_EQ(clock_.Sleeps(), std::vector<milliseconds>{milliseconds(32)});
    hid_.With(a, [](SimKeyboard& k) {
        const auto& last = k.Reports().back().bytes;
        ASSERT_EQ(last.size(), 65u);
        EXPECT_EQ(last[0], 0x00);
        EXPECT_EQ(last[1], 0xBB);
    });
}

TEST_F(HidDeviceListTest, WrongReportIdIsPassedOn) {
    int b = hid_.AddKeyboard(FamilyBSpec());
    hid_.Plug(b, 0);
    Scan(link_, kFamilyBType);
    hid_.With(b, [](SimKeyboard& k) { k.Faults().wrongReportId = true; });
    // The reply comes back with report id 0x08 instead of 0x07 and is still returned whole, all
    // eight bytes.
    uint8_t reply[8] = {0x07, 0xFD};
    EXPECT_EQ(link_.GetFeature8(reply), 8);
    EXPECT_EQ(reply[0], 0x08);
}

TEST_F(HidDeviceListTest, PermissionDeniedIsRemembered) {
    int b = hid_.AddKeyboard(FamilyBSpec());
    hid_.Plug(b, 0);
    hid_.DenyOpen(b, true);
    Scan(link_, 0);
    EXPECT_EQ(link_.OpenedCount(), 0);
    ASSERT_EQ(link_.Inaccessible().size(), 3u); // its three collections
    // The first collection listed has product id 0x0002.
    EXPECT_EQ(link_.Inaccessible()[0].productId, 0x0002);
    hid_.DenyOpen(b, false);
    // A rescan that can open the keyboard empties the list again.
    Scan(link_, 0);
    EXPECT_TRUE(link_.Inaccessible().empty());
}

TEST_F(HidDeviceListTest, KeyboardVanishingMidTransfer) {
    int a = hid_.AddKeyboard(FamilyASpec());
    hid_.Plug(a, 0);
    Scan(link_, kFamilyAType);
    // The first two writes succeed and the third finds the keyboard gone.
    hid_.With(a, [](SimKeyboard& k) { k.Faults().vanishAfter = 2; });
    auto r = Report(0x8B);
    EXPECT_TRUE(link_.WriteOutput65(r.data()));
    EXPECT_TRUE(link_.WriteOutput65(r.data()));
    EXPECT_FALSE(link_.WriteOutput65(r.data()));
    EXPECT_EQ(link_.LastFailure(), WriteFailure::kGone); // told apart from a refusal
    Scan(link_, kFamilyAType); // the next scan finds it gone
    EXPECT_EQ(link_.OpenedCount(), 0);
    // Unplugging and replugging lets the next scan open the keyboard again.
    hid_.Unplug(a, 0);
    hid_.Plug(a, 0);
    Scan(link_, kFamilyAType);
    EXPECT_EQ(link_.OpenedCount(), 1);
}

// The level-capture thread and the UI thread send while the worker rescans, closing and
// reopening the devices under them.
TEST_F(HidDeviceListTest, ThreeThreadsNeverUseAClosedDevice) {
    int b = hid_.AddKeyboard(FamilyBSpec());
    hid_.Plug(b, 0);
    Scan(link_, kFamilyBType);
    std::atomic<bool> stop{false};
    auto sender = [&](uint8_t command) {
        uint8_t report[8] = {0x07, command, 0x45, 0x67, 0x89};
        while (!stop) {
            link_.SendFeature8(report);
            std::this_thread::yield();
        }
    };
    std::thread level(sender, 0x23), ui(sender, 0xF7);
    // Rescans run on this thread while both senders loop and ignore their results; at the end
    // exactly one device is open.
    for (int i = 0; i < 200; ++i) Scan(link_, kFamilyBType);
    stop = true;
    level.join();
    ui.join();
    EXPECT_EQ(link_.OpenedCount(), 1);
}

} // namespace
} // namespace vantrel
