/*
 * Exercises DeviceInfo, which reads config.xml and the per-model description files under layouts/
 * in a temporary directory. It reports each configured keyboard, the version and the loaded
 * model's pages to a recording view, and registers each connection mode with an HID device list.
 * LoadConfiguration parses the configuration and then loads a default model. After that, LoadModel
 * switches to another device type and refreshes the view. The cases cover odd attribute values,
 * damaged or foreign files, which model the announcement callback names, and the data files
 * shipped in the source tree.
 */
#include "app/core/files.h"
#include "app/device/device_info.h"
#include "app/device/hid_device_list.h"
#include "app/device/sim_backend.h"
#include "tests/support/recording_views.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <set>

namespace vantrel {
namespace {

using testing::RecordingInfoView;
using testing::TempDir;

// Each test gets a fresh temporary directory, a view that records what it is shown, and a device
// list over a simulated HID backend, so registered interfaces can be inspected.
class DeviceInfoTest : public ::testing::Test {
protected:
    // Creates any missing parent folders first, so names such as layouts/a.xml can be written
    // directly; a failed write aborts the current test.
    void Write(const std::string& name, const std::string& text) {
        std::filesystem::create_directories((dir_ / name).parent_path());
        ASSERT_TRUE(WriteFileAtomically(dir_ / name, text));
    }
    TempDir dir_;
    RecordingInfoView view_;
    SimulatedHid hid_;
    // Declared after hid_, so the simulated backend already exists when the list is built over it.
    HidDeviceList link_{hid_};
};

TEST_F(DeviceInfoTest, ConfigurationRecords) {
    // The first keyboard has two modes with unusual id spellings, the third has neither a device
    // type nor a description name, and the software element comes before device.info.
    Write("config.xml", R"X(<?xml version="1.0"?>
<config>
<software name="Early" version="9"/>
<device.info>
<keyboard name="One" device_type="201" device_info="one">
<mode value="" desc="cable" vid="1A2C" pid="0x00FF" hid_interface="VID_1A2C"/>
<mode value="2" vid="0x1A2C" pid="zz" product_name="BT kb"/>
</keyboard>
<keyboard name="Twin" device_type="201" device_info="twin"/>
<keyboard name="Bare"/>
</device.info>
</config>)X");
    // Only one and twin get description files, so Bare has nothing to load.
    Write("layouts/one.xml", "<device.info/>");
    Write("layouts/twin.xml", "<device.info/>");
    DeviceInfo info(dir_.path(), view_, &link_);
    info.LoadConfiguration();
    // Every keyboard element is reported as name/type, even one without a type or description.
    ASSERT_EQ(view_.devices.size(), 3u);
    EXPECT_EQ(view_.devices[0], "One/201");
    EXPECT_EQ(view_.devices[1], "Twin/201");
    // rfind from position 0 can only match at the start, so this checks the prefix; Bare shows
    // type 0 because it has no device_type.
    EXPECT_EQ(view_.devices[2].rfind("Bare/0 unusable: ", 0), 0u) << view_.devices[2]; // names no description
    ASSERT_EQ(info.Modes().size(), 2u);
    const ModelRecord& cable = info.Modes()[0];
    EXPECT_EQ(cable.modeValue, 0); // empty value: cable
    // vid "1A2C" is read as hexadecimal even without a 0x prefix, and "0x00FF" gives 0xFF.
    EXPECT_EQ(cable.vendorId, 0x1A2C);
    EXPECT_EQ(cable.productId, 0xFF);
    EXPECT_EQ(cable.name, u"");    // no product_name: matches any product string
    EXPECT_EQ(cable.deviceType, 201);
    EXPECT_EQ(cable.deviceInfo, u"one");
    // The pid "zz" is not a number and leaves the product id at 0; this mode sets no
    // hid_interface, so its pattern stays empty.
    EXPECT_EQ(info.Modes()[1].productId, 0);
    EXPECT_EQ(info.Modes()[1].name, u"BT kb");
    EXPECT_EQ(info.Modes()[1].interfacePattern, u"");
    // Each mode in the configuration is registered with the device list, two here.
    EXPECT_EQ(link_.SupportedInterfaces().size(), 2u);
    EXPECT_EQ(info.Software().version, u""); // software before device.info is not found
    EXPECT_EQ(info.Model().name, u"One");    // LoadModel(201) takes the first model of that type
}

TEST_F(DeviceInfoTest, MenuPagesAndViews) {
    Write("config.xml", R"X(<config><device.info>
<keyboard name="A" device_type="201" device_info="a"/><keyboard name="B" device_type="100" device_info="b"/>
</device.info><software name="X" version="1.2"><copyright info="(c)"/></software></config>)X");
    // Keyboard geometry used by the view checks below: origin 10,20, size 300 by 100, and two
    // keys.
    const std::string keys = R"X(<Keyboard xpos="10" ypos="20" width="300" height="100" image="k.png"><KeyItems>
<key code="0x04" row_col="0#0" rect="1#1#10#10"/><key code="0x05" row_col="0#1" rect="12#1#10#10"/></KeyItems></Keyboard>)X";
    Write("layouts/a.xml", R"X(<device.info><menu macro="0" light_mode="1"/><firmware version="105" file="t.bin" url="u"/>
<light rgb_keyboard="1" brightness_max="5" speed_max="4"><info name="401" mode="1" attribute="49"/>
<info name="409" mode="9" attribute="2049"/></light>)X" + keys + "</device.info>");
    Write("layouts/b.xml", R"X(<device.info><menu/><Keyboard image="b.png"><KeyItems><key code="0x29"/></KeyItems></Keyboard></device.info>)X");
    DeviceInfo info(dir_.path(), view_, &link_);
    info.LoadConfiguration();

    EXPECT_EQ(view_.version, "Ver: 1.2");
    EXPECT_EQ(view_.copyright, "(c)");
    // 0x45 has bits 0, 2 and 6 set, matching tabs 1, 3 and 7 reported enabled below and tab 2
    // reported disabled.
    EXPECT_EQ(info.Model().pageFlags, 0x45);
    EXPECT_EQ(view_.tabs, (std::map<int, bool>{{1, true}, {2, false}, {3, true}, {7, true}}));
    EXPECT_TRUE(view_.firmwareButton);
    // The pair is brightness_max followed by speed_max from the light element.
    EXPECT_EQ(view_.maxima, (std::pair<int, int>{5, 4}));
    ASSERT_EQ(info.Model().lightModes.size(), 2u);
    EXPECT_EQ(info.Model().lightModes[1].attribute, 2049u);
    // The keys page and the lighting page both receive the key codes in file order.
    EXPECT_EQ(view_.keys[kPageKeys], (std::vector<int>{4, 5}));
    EXPECT_EQ(view_.keys[kPageLighting], (std::vector<int>{4, 5}));
    // The rectangle runs from xpos,ypos to xpos+width,ypos+height: 10+300 gives 310 and 20+100
    // gives 120.
    EXPECT_EQ(view_.rects[kPageKeys], (Rect{10, 20, 310, 120}));
    // The picture path is the image attribute placed under the keyboard folder.
    EXPECT_EQ(view_.pictures[kPageTab7], "keyboard/k.png");

    // The second model has pages 0x41: its keys replace the first model's in the enabled views,
    // the lighting page's view keeps what it had.
    info.LoadModel(100);
    EXPECT_EQ(info.Model().pageFlags, 0x41);
    EXPECT_EQ(view_.keys[kPageKeys], (std::vector<int>{0x29}));
    EXPECT_EQ(view_.keys[kPageLighting], (std::vector<int>{4, 5}));
    EXPECT_TRUE(info.Model().lightModes.empty()); // no light element: none, not the other model's

    // A model without a description cannot be used and has no keys.
    info.LoadModel(555);
    // Type 555 matches no keyboard element, so instead of keeping model B the loaded model carries
    // a non-empty unusable reason.
    EXPECT_FALSE(info.Model().unusable.empty());
    EXPECT_TRUE(info.Layout().keys.empty());
    EXPECT_TRUE(view_.keys[kPageKeys].empty());
}

// Each case builds its own view and a DeviceInfo with no device list, so a null list must be
// accepted.
TEST_F(DeviceInfoTest, BrokenFilesAreSkipped) {
    struct Case {
        const char* name;
        std::string config;
    } cases[] = {{"missing", ""}, {"not xml", "\x01\x02garbage"}, {"unended", "<config><device.info><keyboard name='A'"}};
    for (const Case& c : cases) {
        // Removed first so the missing case really has no file and no earlier case's file
        // survives.
        std::filesystem::remove(dir_ / "config.xml");
        if (!c.config.empty()) Write("config.xml", c.config);
        RecordingInfoView view;
        DeviceInfo info(dir_.path(), view, nullptr);
        info.LoadConfiguration();
        EXPECT_TRUE(info.Models().empty()) << c.name;
        // With no models, the fallback keeps device type 201, an empty name and every page
        // enabled.
        EXPECT_EQ(info.Model().deviceType, 201) << c.name;
        EXPECT_EQ(info.Model().name, u"") << c.name;
        EXPECT_EQ(info.Model().pageFlags, kAllPages) << c.name;
    }
}

TEST_F(DeviceInfoTest, ThousandsOfOddKeysStayInBounds) {
    Write("config.xml", "<config><device.info><keyboard name='A' device_type='201' device_info='a'/></device.info></config>");
    std::string keys;
    // Every seventh key repeats code 4, key_index grows to 2,999,000, row and column climb to
    // 2999, odd keys get a two-field rect and even keys get "x".
    for (int i = 0; i < 3000; ++i)
        keys += "<key code='" + std::to_string(i % 7 == 0 ? 4 : i) + "' key_index='" + std::to_string(i * 1000) +
                "' row_col='" + std::to_string(i) + "#" + std::to_string(i) + "' rect='" + (i % 2 ? "1#2" : "x") + "'/>";
    Write("layouts/a.xml", "<device.info><Keyboard><KeyItems>" + keys + "</KeyItems></Keyboard></device.info>");
    DeviceInfo info(dir_.path(), view_, nullptr);
    info.LoadConfiguration();
    // None of the 3000 keys is dropped for its odd values, either in the layout or in the view.
    EXPECT_EQ(info.Layout().keys.size(), 3000u);
    EXPECT_EQ(view_.keys[kPageKeys].size(), 3000u);
}

// The callback receives the name and device type of each model loaded, whether by
// LoadConfiguration or by LoadModel.
TEST_F(DeviceInfoTest, EachLoadedModelIsAnnounced) {
    Write("config.xml", "<config><device.info><keyboard name='Deck 75' device_type='201' device_info='a'/>"
                        "<keyboard name='Other' device_type='100' device_info='b'/>"
                        "<keyboard name='Broken' device_type='101' device_info='c'/></device.info></config>");
    Write("layouts/a.xml", "<device.info/>\n");
    Write("layouts/b.xml", "<device.info/>\n");
    // Left unclosed, so c.xml does not load whole and model 101 counts as damaged.
    Write("layouts/c.xml", "<device.info>\n");
    std::vector<std::pair<std::u16string, int>> loaded;
    DeviceInfo info(dir_.path(), view_, nullptr,
                    [&](const std::u16string& name, int deviceType) { loaded.emplace_back(name, deviceType); });
    info.LoadConfiguration();
    info.LoadModel(100);
    info.LoadModel(555); // not configured: announced without a name, so no store is opened
    info.LoadModel(101); // damaged: the same
    // The first entry comes from the default load of type 201 inside LoadConfiguration.
    const std::vector<std::pair<std::u16string, int>> expected = {
        {u"Deck 75", 201}, {u"Other", 100}, {u"", 555}, {u"", 101}};
    EXPECT_EQ(loaded, expected);
}

// A description that does not load whole leaves its model unusable, with no keys, no pages of
// another model and the file and line named: never the model loaded before under this one's name.
TEST_F(DeviceInfoTest, DamagedDescriptionLeavesTheModelUnusable) {
    // Tkl, type 201, is the model loaded by default; full.xml is replaced by each broken case in
    // turn.
    Write("config.xml", "<config><device.info><keyboard name='Tkl' device_type='201' device_info='tkl'/>"
                        "<keyboard name='Full' device_type='100' device_info='full'/></device.info></config>\n");
    Write("layouts/tkl.xml", R"X(<device.info><menu macro="1" light_mode="1"/><light brightness_max="4"><info name="1" mode="1"/></light>
<Keyboard image="tkl.png"><KeyItems><key code="0x39" key_index="50"/></KeyItems></Keyboard></device.info>
)X");
    const std::string full = R"X(<device.info><menu macro="0" light_mode="1"/>
<light brightness_max="5"><info name="2" mode="2"/></light>
<Keyboard image="full.png"><KeyItems>
<key code="0x39" key_index="58"/>
<key code="0x04" key_index="30"/>
</KeyItems></Keyboard></device.info>
)X";
    const struct Case {
        const char* name;
        std::string text;
        const char* why; // in the reason, besides the file name
    } cases[] = {
        {"truncated", full.substr(0, full.find("<key code=\"0x04\"")), "line 5"},
        {"garbled", full.substr(0, 90) + "\x01<<\xFF>\"" + full.substr(100), "line 2"},
        {"empty", "", "empty"},
        {"foreign", "<profile/>\n", "no keyboard description"},
    };
    for (const Case& c : cases) {
        Write("layouts/full.xml", c.text);
        RecordingInfoView view;
        std::vector<std::u16string> opened;
        DeviceInfo info(dir_.path(), view, nullptr, [&](const std::u16string& name, int) { opened.push_back(name); });
        info.LoadConfiguration();
        // LoadConfiguration already checks full.xml and reports it unusable, naming the file and
        // the reason, while Tkl stays usable.
        ASSERT_EQ(view.devices.size(), 2u) << c.name;
        EXPECT_EQ(view.devices[0], "Tkl/201") << c.name;
        EXPECT_NE(view.devices[1].find("Full/100 unusable: "), std::string::npos) << c.name << ": " << view.devices[1];
        EXPECT_NE(view.devices[1].find("full.xml"), std::string::npos) << view.devices[1];
        EXPECT_NE(view.devices[1].find(c.why), std::string::npos) << view.devices[1];
        // The default model is Tkl, whose code 0x39 sits at key index 50.
        EXPECT_EQ(info.Layout().keyPosition.at(0x39), 50) << c.name;

        info.LoadModel(100);
        // Copied, so later loads cannot change the values being checked.
        const ModelSettings model = info.Model();
        EXPECT_EQ(model.deviceType, 100) << c.name;
        EXPECT_NE(model.unusable.find("full.xml"), std::string::npos) << c.name << ": " << model.unusable;
        EXPECT_NE(model.unusable.find(c.why), std::string::npos) << model.unusable;
        EXPECT_TRUE(model.lightModes.empty()) << c.name; // not the other model's
        EXPECT_EQ(model.brightnessMax, 0) << c.name;
        // Switching to a broken model clears the layout instead of keeping Tkl's keys.
        EXPECT_TRUE(info.Layout().keys.empty()) << c.name;
        EXPECT_TRUE(info.Layout().keyPosition.empty()) << c.name; // Caps is nowhere, not at 50
        EXPECT_TRUE(view.keys[kPageKeys].empty()) << c.name;
        // Both page views are emptied, unlike a usable model without a lighting page, which leaves
        // the lighting view as it was.
        EXPECT_TRUE(view.keys[kPageLighting].empty()) << c.name;
        // The broken model is announced with an empty name, so the list holds Tkl and then an
        // empty string.
        EXPECT_EQ(opened, (std::vector<std::u16string>{u"Tkl", u""})) << c.name;

        // The same file mended: the model is whole again.
        Write("layouts/full.xml", full);
        // LoadModel reads the file again, so the repaired text is picked up without building a new
        // DeviceInfo.
        info.LoadModel(100);
        EXPECT_EQ(info.Model().unusable, "") << c.name;
        EXPECT_EQ(info.Layout().keyPosition.at(0x39), 58) << c.name;
        // The keys follow file order, 0x39 then 0x04.
        EXPECT_EQ(view.keys[kPageKeys], (std::vector<int>{0x39, 0x04})) << c.name;
    }
}

// A configuration file that does not load whole gives no model at all: no keyboard is matched,
// no store is opened (so no empty database appears), and the reason names the file and line.
TEST_F(DeviceInfoTest, DamagedConfigurationGivesNoModel) {
    const std::string config = "<config><device.info>\n<keyboard name='A' device_type='201' device_info='a'>\n"
                               "<mode value='0' vid='1A2C' pid='00FF'/>\n</keyboard>\n</device.info></config>\n";
    Write("layouts/a.xml", "<device.info/>\n");
    const struct Case {
        const char* name;
        std::string text;
        const char* why;
    } cases[] = {
        {"truncated", config.substr(0, config.find("<mode")), "line 3"},
        {"garbled", config.substr(0, 40) + std::string("\xFF\x00<</", 5) + config.substr(45), "line 2"},
        {"empty", "", "empty"},
    };
    for (const Case& c : cases) {
        Write("config.xml", c.text);
        RecordingInfoView view;
        std::vector<std::u16string> opened;
        DeviceInfo info(dir_.path(), view, &link_, [&](const std::u16string& name, int) { opened.push_back(name); });
        // The Status converts to false on failure and carries the message checked below.
        const Status status = info.LoadConfiguration();
        EXPECT_FALSE(status) << c.name;
        EXPECT_NE(status.message().find("config.xml"), std::string::npos) << status.message();
        EXPECT_NE(status.message().find(c.why), std::string::npos) << status.message();
        EXPECT_TRUE(info.Models().empty()) << c.name;
        EXPECT_TRUE(info.Modes().empty()) << c.name;
        // No mode is registered with the device list when the configuration fails, not even one
        // read before the damage.
        EXPECT_TRUE(link_.SupportedInterfaces().empty()) << c.name;
        // The fallback model uses the same message as its unusable reason.
        EXPECT_EQ(info.Model().unusable, status.message()) << c.name;
        // The fallback is still announced once, with an empty name.
        EXPECT_EQ(opened, (std::vector<std::u16string>{u""})) << c.name;
    }
}

// The files we ship: both models load completely and describe sane keyboards.
TEST(ShippedData, BothModelsLoad) {
    // VANTREL_SOURCE_DIR comes from outside this file and points the test at the data folder in
    // the source tree.
    const std::filesystem::path data = std::filesystem::path(VANTREL_SOURCE_DIR) / "data";
    RecordingInfoView view;
    SimulatedHid hid;
    HidDeviceList link(hid);
    DeviceInfo info(data, view, &link);
    info.LoadConfiguration();
    ASSERT_EQ(info.Models().size(), 2u);
    EXPECT_EQ(info.Modes().size(), 4u);
    struct Expect {
        int type;
        size_t keys;
        KeyboardFamily family;
    } models[] = {{100, 104, KeyboardFamily::kA}, {201, 87, KeyboardFamily::kB}};
    for (const Expect& m : models) {
        info.LoadModel(m.type);
        const KeyLayout& layout = info.Layout();
        EXPECT_EQ(FamilyForDeviceType(m.type), m.family);
        ASSERT_EQ(layout.keys.size(), m.keys) << m.type;
        // Codes and key indexes go into sets, so any duplicate shows up as a set smaller than the
        // key count.
        std::set<int> codes, indexes;
        unsigned capabilities = 0;
        // OR-ing every light mode's attribute gives the model's combined capability bits.
        for (const auto& mode : info.Model().lightModes) capabilities |= mode.attribute;
        for (const KeyLayoutItem& k : layout.keys) {
            codes.insert(k.code);
            indexes.insert(k.keyIndex);
            // Every key and light index stays below 110, and each key rectangle is non-empty and
            // lies inside the layout and its grid.
            EXPECT_LT(k.keyIndex, 110);
            EXPECT_LT(k.lightIndex, 110);
            EXPECT_FALSE(k.desc.empty());
            EXPECT_GT(k.rect.right, k.rect.left);
            EXPECT_LE(k.rect.right, layout.width);
            EXPECT_LE(k.rect.bottom, layout.height);
            EXPECT_TRUE(k.row >= 0 && k.row < layout.rowCount && k.column >= 0 && k.column < layout.colCount);
        }
        EXPECT_EQ(codes.size(), m.keys) << "duplicate key codes";
        EXPECT_EQ(indexes.size(), m.keys) << "duplicate key positions";
        EXPECT_TRUE(codes.count(175)) << "the Fn key";
        if (m.family == KeyboardFamily::kA) {
            // Family A's light modes together must set all four bits 8 to 11.
            EXPECT_EQ(capabilities & 0xF00, 0xF00u);
        }
    }
}

} // namespace
} // namespace vantrel
