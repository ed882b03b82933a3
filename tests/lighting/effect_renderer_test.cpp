/*
 * Tests the effect renderer against the two layout files in the source tree. Each file is loaded
 * once into a ShippedModel that holds its key layout, its mode and capability-bit pairs, and its
 * brightness and speed maxima. Rig turns a model and a LightRecord row into an EffectInput,
 * passing the row's raw bits through OfferedControls, and renders single frames with RenderEffect
 * or whole loops with RenderLoop. Crest and X reduce a frame to a horizontal position from 0 at
 * the left edge to 1 at the right, which the wave and area tests compare. Colours keep red in the
 * low byte, as RedOf and the expected values show.
 */
#include "app/device/xml_document.h"
#include "app/lighting/effect_renderer.h"
#include "app/lighting/light_payloads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <regex>
#include <sstream>

namespace vantrel {
namespace {

// One layout file as the tests need it: the family they assign to it, the layout read through
// XmlDocument, and values scraped from the raw XML text.
struct ShippedModel {
    const char* file;
    KeyboardFamily family;
    KeyLayout layout;
    std::vector<std::pair<int, unsigned>> modes; // mode, capability bits
    // Both maxima stay 0 when the file has no matching attributes.
    int brightnessMax = 0, speedMax = 0;
};

// Reads the file twice: once through XmlDocument for the layout, and once as plain text so the
// regexes can collect modes and maxima. A failed load is only an EXPECT failure, so the returned
// model may be empty and the later asserts then fail on it.
ShippedModel Load(const char* file, KeyboardFamily family) {
    ShippedModel m{file, family, {}, {}};
    const std::filesystem::path path = std::filesystem::path(VANTREL_SOURCE_DIR) / "data/layouts" / file;
    XmlDocument doc;
    EXPECT_TRUE(doc.LoadFile(path).ok()) << path;
    // ReadLayout reads from the position these two calls leave the document at, inside
    // device.info.
    doc.FindElement(u"device.info");
    doc.EnterElement();
    m.layout = ReadLayout(doc);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    // An info element counts only with its name, mode and attribute in this order and
    // self-closing. Group 1 is the mode and group 2 is the capability bits.
    const std::regex info(R"x(<info name="\d+" mode="(\d+)" attribute="(\d+)"/>)x");
    for (auto it = std::sregex_iterator(s.begin(), s.end(), info); it != std::sregex_iterator(); ++it)
        m.modes.emplace_back(std::stoi((*it)[1]), static_cast<unsigned>(std::stoul((*it)[2])));
    std::smatch maxima;
    // Only the first match is used, and brightness_max must be directly followed by speed_max.
    if (std::regex_search(s, maxima, std::regex(R"x(brightness_max="(\d+)" speed_max="(\d+)")x")))
        m.brightnessMax = std::stoi(maxima[1]), m.speedMax = std::stoi(maxima[2]);
    return m;
}

// The static local parses the files on the first call only. Index 0 is the family A model and
// index 1 the family B model, and the tests pick them by these indices.
const std::vector<ShippedModel>& Shipped() {
    static const std::vector<ShippedModel> models{Load("k100.xml", KeyboardFamily::kA),
                                                  Load("t201.xml", KeyboardFamily::kB)};
    return models;
}

// The baseline row is brightness 5, speed 3, one colour 0x0000FF (red in the low byte), with the
// raw capability bits in config_func.
LightRecord Row(int mode, unsigned caps) {
    LightRecord r;
    r.mode = mode;
    r.config_func = static_cast<int>(caps);
    r.brightness = 5;
    r.speed = 3;
    r.colorful = 0;
    r.color_value = 0x0000FF;
    return r;
}

struct Rig {
    EffectGeometry geometry;
    EffectInput in;
    // in.geometry points at this object's own geometry member.
    Rig(const ShippedModel& m, LightRecord row) : geometry(EffectGeometry::FromLayout(m.layout)) {
        in.row = row;
        // caps holds what the app would offer for this row, not the raw bits.
        in.caps = OfferedControls(static_cast<unsigned>(row.config_func), m.family, row.mode);
        in.limits = {m.family, m.brightnessMax, m.speedMax};
        in.geometry = &geometry;
    }
    std::vector<uint32_t> At(double seconds) const {
        std::vector<uint32_t> out;
        RenderEffect(in, seconds, out);
        return out;
    }
    // The key's centre relative to the keyboard bounds. With bounds 0..200, a key spanning 90..110
    // gives 0.5.
    double X(size_t key) const {
        const Rect& r = geometry.keys[key].rect;
        return ((r.left + r.right) / 2.0 - geometry.bounds.left) / (geometry.bounds.right - geometry.bounds.left);
    }
};

int RedOf(uint32_t c) {
    return static_cast<int>(c & 0xFF);
}

TEST(EffectRenderer, EveryShippedModeHasAnEffectOrItsOwnPreview) {
    for (const ShippedModel& m : Shipped()) {
        ASSERT_FALSE(m.modes.empty()) << m.file;
        ASSERT_GT(m.layout.keys.size(), 50u) << m.file;
        for (const auto& [mode, caps] : m.modes) {
            // Per-key, music and screen modes have no renderer effect. The test requires
            // EffectForMode to return a value exactly when none of these bits is set.
            const bool ownPreview = caps & (kPerKeyColours | kMusicMode | kScreenMode);
            EXPECT_EQ(EffectForMode(m.family, mode).has_value(), !ownPreview) << m.file << " mode " << mode;
            if (ownPreview) continue;
            Rig rig(m, Row(mode, caps));
            rig.in.row.colorful = 1;
            for (double t : {0.0, 0.37, 1.9}) {
                const auto frame = rig.At(t);
                ASSERT_EQ(frame.size(), m.layout.keys.size());
                // The top byte must stay zero in every frame at every sampled time.
                for (uint32_t c : frame) EXPECT_EQ(c & 0xFF000000u, 0u) << m.file << " mode " << mode;
            }
        }
    }
}

TEST(EffectRenderer, StaticIsTheColourScaledByBrightness) {
    struct Case {
        int brightness;
        uint32_t colour, expected;
    } cases[] = {{5, 0x0000FF, 0x0000FF}, {0, 0x0000FF, 0}, {1, 0xFFFFFF, 0x333333}, {4, 0x00FF80, 0x00CC66}};
    for (const ShippedModel& m : Shipped())
        for (const Case& c : cases) {
            LightRecord row = Row(1, 0x031);
            row.brightness = c.brightness;
            row.colorindex = 1; // red, for family B's colour index
            row.color_value = static_cast<int>(c.colour);
            Rig rig(m, row);
            // Family B ignores color_value and shows colour index 1, scaled the same way.
            for (uint32_t key : rig.At(0.5)) ASSERT_EQ(key, m.family == KeyboardFamily::kA ? c.expected : ScaleColour(0x0000FF, c.brightness, 5))
                << m.file << " brightness " << c.brightness;
        }
}

TEST(EffectRenderer, FamilyBStaticShowsThePresetItsReportCarries) {
    const ShippedModel& b = Shipped()[1];
    LightRecord row = Row(1, 0x031);
    row.colorindex = 2; // green in the first preset group
    Rig rig(b, row);
    // Family B's static keeps the preset bit 0x040 and loses the free-colour bits 0x010 and 0x020.
    EXPECT_EQ(rig.in.caps & 0x070u, 0x040u);
    for (uint32_t key : rig.At(0)) EXPECT_EQ(key, 0x00FF00u);
}

// Where the single-colour wave is brightest, 0 to 1 across the keyboard.
double Crest(const Rig& rig, double seconds) {
    const auto frame = rig.At(seconds);
    size_t best = 0;
    // A strict comparison, so the first key of equal brightness wins.
    for (size_t i = 0; i < frame.size(); ++i)
        if (RedOf(frame[i]) > RedOf(frame[best])) best = i;
    return rig.X(best);
}

TEST(EffectRenderer, WaveMovesByTheFamilysDirectionAndItsPeriodFollowsSpeed) {
    struct Case {
        size_t model;
        int direction;
        double crestAtQuarter; // the crest starts at the left edge
    } cases[] = {{0, 0, 0.75}, {0, 1, 0.25}, {1, 1, 0.75}, {1, 2, 0.25}};
    for (const Case& c : cases) {
        const ShippedModel& m = Shipped()[c.model];
        LightRecord row = Row(3, 0x027);
        row.direction = c.direction;
        row.color_value = 0xFFFFFF;
        Rig rig(m, row);
        // This replaces the offered caps, which for family B carry the preset bit, with the raw
        // wave bits plus 0x010 so the white free colour is drawn.
        if (m.family == KeyboardFamily::kB) rig.in.caps = 0x027 | 0x010; // a single colour to follow
        const double period = EffectPeriod(rig.in);
        // The eighth-period check separates leftward motion from rightward motion before the
        // quarter-period check.
        EXPECT_NEAR(Crest(rig, period / 8), c.crestAtQuarter < 0.5 ? 0.125 : 0.875, 0.08)
            << m.file << " direction " << c.direction;
        EXPECT_NEAR(Crest(rig, period / 4), c.crestAtQuarter, 0.08) << m.file << " direction " << c.direction;
        EXPECT_EQ(rig.At(0.3), rig.At(0.3 + period)) << "one loop later the picture repeats";
    }
    const ShippedModel& a = Shipped()[0];
    std::vector<double> periods;
    for (int speed = 1; speed <= a.speedMax; ++speed) {
        LightRecord row = Row(3, 0x027);
        row.speed = speed;
        Rig rig(a, row);
        periods.push_back(EffectPeriod(rig.in));
        // RenderLoop concatenates whole frames, so dividing by the key count gives the frame
        // count. A 2.0 s period at 40 ms steps gives 50 frames.
        const size_t frames = RenderLoop(rig.in, 40).size() / a.layout.keys.size();
        EXPECT_EQ(frames, static_cast<size_t>(std::lround(periods.back() * 1000 / 40)));
    }
    for (size_t i = 1; i < periods.size(); ++i) EXPECT_LT(periods[i], periods[i - 1]) << "faster speed, shorter loop";
}

TEST(EffectRenderer, ColourfulWaveIsARainbowAcrossTheKeys) {
    LightRecord row = Row(3, 0x027);
    row.colorful = 1;
    Rig rig(Shipped()[0], row);
    const auto frame = rig.At(0);
    std::set<uint32_t> distinct(frame.begin(), frame.end());
    // More than ten distinct colours in one frame, and a different frame a third of a period
    // later.
    EXPECT_GT(distinct.size(), 10u);
    EXPECT_NE(frame, rig.At(EffectPeriod(rig.in) / 3));
}

TEST(EffectRenderer, BreathingRisesFromDarkToTheFullColour) {
    for (const ShippedModel& m : Shipped()) {
        LightRecord row = Row(2, 0x063);
        row.colorindex = 3; // blue
        row.brightness = m.brightnessMax;
        Rig rig(m, row);
        const double period = EffectPeriod(rig.in);
        // Breathing starts dark and reaches the full colour at half the period. At maximum
        // brightness, colour index 3 is 0xFF0000.
        for (uint32_t key : rig.At(0)) ASSERT_EQ(key, 0u) << m.file;
        for (uint32_t key : rig.At(period / 2)) ASSERT_EQ(key, 0xFF0000u) << m.file;
        const auto rising = rig.At(period / 4);
        EXPECT_GT(rising[0], 0x200000u);
        EXPECT_LT(rising[0], 0xE00000u);
    }
}

TEST(EffectRenderer, RainFallsDownEachColumnAndUpWhenAskedTo) {
    const ShippedModel& a = Shipped()[0];
    for (int direction : {3, 2}) { // down, up
        LightRecord row = Row(5, 0x08B);
        row.colorindex = 7; // white
        row.direction = direction;
        Rig rig(a, row);
        // A 10 ms step gives the peak frames fine enough resolution to order the keys in a column.
        const auto loop = RenderLoop(rig.in, 10);
        const size_t n = a.layout.keys.size(), frames = loop.size() / n;
        // Per column: the frame at which each key is brightest, by the key's height.
        std::map<int, std::vector<std::pair<int, size_t>>> columns;
        for (size_t k = 0; k < n; ++k) {
            size_t best = 0;
            for (size_t f = 0; f < frames; ++f)
                if (RedOf(loop[f * n + k]) > RedOf(loop[best * n + k])) best = f;
            const Rect& r = rig.geometry.keys[k].rect;
            // Keys are grouped by the renderer's own column and sorted by vertical centre, top
            // first.
            columns[EffectColumn(rig.geometry, rig.geometry.keys[k])].emplace_back((r.top + r.bottom) / 2, best);
        }
        std::set<size_t> starts;
        int ordered = 0;
        for (auto& [column, keys] : columns) {
            std::sort(keys.begin(), keys.end());
            // Columns with fewer than three keys say too little about order.
            if (keys.size() < 3) continue;
            // The drop wraps around the loop once: count the steps against the fall.
            int against = 0;
            for (size_t i = 1; i < keys.size(); ++i)
                if (direction == 3 ? keys[i].second < keys[i - 1].second : keys[i].second > keys[i - 1].second) ++against;
            EXPECT_LE(against, 1) << "column " << column << " direction " << direction;
            ordered += against <= 1;
            starts.insert(keys.front().second);
        }
        EXPECT_GT(ordered, 10);
        // Distinct first-peak frames across columns show that the drops are staggered.
        EXPECT_GT(starts.size(), 5u) << "the columns' drops do not fall together";
        // Between drops a key is dark: nothing lights outside its column's drop.
        size_t dark = 0;
        for (uint32_t c : loop) dark += c == 0;
        EXPECT_GT(dark, loop.size() / 3);
    }
}

TEST(EffectRenderer, RippleSpreadsFromTheClickedKey) {
    const ShippedModel& a = Shipped()[0];
    LightRecord row = Row(4, 0x043);
    row.colorindex = 1;
    Rig rig(a, row);
    const Rect esc = rig.geometry.keys[0].rect; // top left
    // The ripple origin is the centre of the first key.
    rig.in.origin = std::pair{(esc.left + esc.right) / 2, (esc.top + esc.bottom) / 2};
    const size_t far = rig.geometry.keys.size() - 1; // the last key, bottom right
    const double period = EffectPeriod(rig.in);
    const auto early = rig.At(0.02 * period), late = rig.At(0.8 * period);
    EXPECT_GT(RedOf(early[0]), 150);
    EXPECT_EQ(early[far], 0u);
    EXPECT_LT(RedOf(late[0]), RedOf(early[0]));
    size_t lit = 0;
    // Samples the second half of the period in 2% steps and keeps the brightest red seen at the
    // far key.
    for (double t = 0.5; t < 1.0; t += 0.02) lit = std::max<size_t>(lit, RedOf(rig.At(t * period)[far]));
    EXPECT_GT(lit, 150u) << "the ring reaches the far corner";
}

TEST(EffectRenderer, AreasShowEachAreasColourAndUnknownModesAStillPicture) {
    const ShippedModel& b = Shipped()[1];
    LightRecord row = Row(9, 0x801);
    // In the areas mode, speed, direction and colorindex hold area colours as nibbles. This speed
    // gives area 6 colour 5 and area 1 colour 1.
    row.speed = 0x50 | 0x01;     // areas 6 and 1
    row.direction = 0;
    row.colorindex = 0;
    Rig areas(b, row);
    const auto frame = areas.At(0);
    size_t left = 0, right = 0;
    for (size_t i = 0; i < frame.size(); ++i) {
        if (areas.X(i) < areas.X(left)) left = i;
        if (areas.X(i) > areas.X(right)) right = i;
    }
    // Area 1 is expected at the leftmost key and area 6 at the rightmost.
    EXPECT_EQ(frame[left], AreaPaletteColour(1));
    EXPECT_EQ(frame[right], AreaPaletteColour(5));
    // Areas do not move, so the loop is a single frame.
    EXPECT_EQ(RenderLoop(areas.in, 40).size(), frame.size());

    for (const ShippedModel& m : Shipped()) {
        LightRecord unknown = Row(42, 0x031);
        unknown.color_value = 0x123456;
        unknown.colorful = 0;
        unknown.colorindex = 1;
        Rig rig(m, unknown);
        // An unknown mode has period 0 and renders one frame of a single colour.
        EXPECT_EQ(EffectPeriod(rig.in), 0.0);
        const auto loop = RenderLoop(rig.in, 40);
        ASSERT_EQ(loop.size(), m.layout.keys.size()) << "one frame";
        std::set<uint32_t> colours(loop.begin(), loop.end());
        EXPECT_EQ(colours.size(), 1u);
    }
}

TEST(EffectRenderer, ALoopOfFramesStaysSmall) {
    for (const ShippedModel& m : Shipped())
        for (const auto& [mode, caps] : m.modes) {
            LightRecord row = Row(mode, caps);
            row.speed = 1; // the longest loops
            Rig rig(m, row);
            // Speed 1 gives the longest loops, and each loop must fit in 80 KiB.
            EXPECT_LE(RenderLoop(rig.in, 40).size() * sizeof(uint32_t), 80u * 1024) << m.file << " mode " << mode;
        }
}

TEST(EffectRenderer, OfferedControlsFollowWhatEachFamilysReportCarries) {
    struct Case {
        KeyboardFamily family;
        int mode;
        unsigned caps, offered;
    } cases[] = {
        {KeyboardFamily::kA, 1, 0x031, 0x031},  // static: colour and colourful
        {KeyboardFamily::kA, 2, 0x063, 0x043},  // breathing: the presets are the colour choice
        {KeyboardFamily::kA, 3, 0x027, 0x037},  // wave: the swatch gets a wheel to choose with
        {KeyboardFamily::kA, 9, 0x801, 0x001},  // areas: no room in the report
        {KeyboardFamily::kA, 6, 0x101, 0x101},  // per-key: its own controls
        {KeyboardFamily::kB, 1, 0x031, 0x041},  // colour index only
        {KeyboardFamily::kB, 3, 0x027, 0x047},
        {KeyboardFamily::kB, 4, 0x011, 0x011},  // the free-colour mode sends its colour
        {KeyboardFamily::kB, 9, 0x801, 0x801},
    };
    // Family A's wave gains 0x010 (0x027 becomes 0x037). Family B trades the free-colour bits
    // 0x030 for the preset bit 0x040 (0x031 becomes 0x041).
    for (const Case& c : cases)
        EXPECT_EQ(OfferedControls(c.caps, c.family, c.mode), c.offered) << "mode " << c.mode << " caps " << c.caps;

    LightRecord r;
    r.color_value = 0x00FF00;
    r.colorful = 1;
    r.colorindex = 3;
    // With the preset bit 0x040, a non-zero colorindex picks the preset colour and turns colourful
    // off, and index 0 means colourful.
    EXPECT_EQ(ResolveRowColour(r, 0x043).colour, 0xFF0000u);
    EXPECT_FALSE(ResolveRowColour(r, 0x043).colourful);
    r.colorindex = 0;
    EXPECT_TRUE(ResolveRowColour(r, 0x043).colourful);
    EXPECT_EQ(ResolveRowColour(r, 0x083).colour, 0u); // the second group starts with black
    // Without a preset bit, the row's own colorful flag and color_value are used.
    EXPECT_TRUE(ResolveRowColour(r, 0x031).colourful);
    r.colorful = 0;
    EXPECT_EQ(ResolveRowColour(r, 0x031).colour, 0x00FF00u);
}

} // namespace
} // namespace vantrel
