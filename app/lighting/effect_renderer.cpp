/*
 * Draws the preview of the keyboard's built-in light effects on the host. A family's mode number
 * is looked up in a table to get an Effect. The row's speed picks a loop length between that
 * effect's slow and fast tempo. The elapsed time becomes a fraction through the loop, held in
 * Frame together with the resolved row colour. Paint then gives each key a colour from its centre,
 * normalised to the key bounds, and RenderEffect applies the brightness afterwards. RenderLoop
 * calls RenderEffect at evenly spaced times and joins the frames key after key. ResolveRowColour
 * and OfferedControls are also used by the family-A report.
 */
#include "app/lighting/effect_renderer.h"

#include "app/lighting/colour_patterns.h"
#include "app/lighting/light_payloads.h"
#include "app/lighting/lighting.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace vantrel {
namespace {

constexpr uint32_t kPreset1[8] = {0, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
constexpr uint32_t kPreset2[8] = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
// Indexed by an area colour index from 0 to 6, through AreaPaletteColour.
constexpr uint32_t kAreaPalette[7] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0xFFFFFF};


// The loop of each moving effect at the slowest and the fastest speed, in seconds.
struct Tempo {
    double slow, fast;
};

// Only these five effects move. EffectPeriod returns 0 for every other effect, so it is drawn as a
// still picture.
const std::map<Effect, Tempo>& Tempi() {
    static const std::map<Effect, Tempo> tempi{
        {Effect::kBreathing, {5.0, 1.5}}, {Effect::kWave, {4.0, 1.0}},     {Effect::kRipple, {3.0, 0.8}},
        {Effect::kRain, {3.0, 0.8}},      {Effect::kSpectrum, {6.0, 2.0}},
    };
    return tempi;
}

// The modes each family's keyboards number; the per-key, music and screen modes are not here.
const std::map<int, Effect>& ModeTable(KeyboardFamily family) {
    static const std::map<int, Effect> familyA{{1, Effect::kStatic}, {2, Effect::kBreathing}, {3, Effect::kWave},
                                               {4, Effect::kRipple}, {5, Effect::kRain},      {9, Effect::kAreas}};
    // In family B, mode 4 (kFreeColourMode) is drawn as a static colour like mode 1.
    static const std::map<int, Effect> familyB{{1, Effect::kStatic},   {2, Effect::kBreathing}, {3, Effect::kWave},
                                               {4, Effect::kStatic},   {5, Effect::kSpectrum},  {6, Effect::kRipple},
                                               {9, Effect::kAreas}};
    return family == KeyboardFamily::kB ? familyB : familyA;
}

double Fraction(double v) {
    return v - std::floor(v);
}

uint32_t Hue(double turns) {
    return HsvToColour(static_cast<int>(Fraction(turns) * 360.0) % 360, 255, 255);
}

// Each of the three colour bytes is multiplied by the clamped level and rounded, and the top byte
// is dropped. For 0x0000FF at 0.5, 127.5 rounds to 128, giving 0x000080.
uint32_t Level(uint32_t colour, double level) {
    level = std::clamp(level, 0.0, 1.0);
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double channel = static_cast<double>((colour >> shift) & 0xFF) * level;
        out |= static_cast<uint32_t>(std::lround(channel)) << shift;
    }
    return out;
}

// Holds references only: `in` and the geometry it points to must outlive the Frame. t is the
// fraction of the loop that has passed.
struct Frame {
    const EffectInput& in;
    const RowColour colour;
    const double period;
    const double t; // 0 to 1 through the loop
    // Centre of a key, 0 to 1 across the keyboard.
    double X(const EffectKey& k) const {
        const Rect& b = in.geometry->bounds;
        // max(1, …) keeps a zero-width bounds from dividing by zero.
        const double w = std::max(1, b.right - b.left);
        return ((k.rect.left + k.rect.right) / 2.0 - b.left) / w;
    }
    double Y(const EffectKey& k) const {
        const Rect& b = in.geometry->bounds;
        const double h = std::max(1, b.bottom - b.top);
        return ((k.rect.top + k.rect.bottom) / 2.0 - b.top) / h;
    }
    // With a colourful row, the hue comes from the caller's argument: key position for static,
    // loop time for breathing.
    uint32_t Base(double hueTurns) const { return colour.colourful ? Hue(hueTurns) : colour.colour; }
};

bool MovesLeft(const LightRecord& row, KeyboardFamily family) {
    // The two families store the direction the opposite way round: family B moves left on 1,
    // family A on 0.
    return row.direction == (family == KeyboardFamily::kB ? 1 : 0);
}

} // namespace

int EffectColumn(const EffectGeometry& g, const EffectKey& k) {
    // Integer division of the key centre's offset from the left edge. Keys whose centres share a
    // band one narrowest-key wide get the same column.
    return ((k.rect.left + k.rect.right) / 2 - g.bounds.left) / std::max(1, g.columnWidth);
}

namespace {

// A column's drop starts at its own moment: spread by a fixed scramble of the column number.
double ColumnPhase(int column) {
    // The multiply wraps modulo 2^32. Bits 8 to 23 are then divided by 65536, giving a phase in
    // [0, 1).
    const uint32_t h = static_cast<uint32_t>(column) * 2654435761u;
    return static_cast<double>(h >> 8 & 0xFFFF) / 65536.0;
}

void Paint(Effect effect, const Frame& f, std::vector<uint32_t>& out) {
    const auto& keys = f.in.geometry->keys;
    // out ends up with one colour per key, in geometry order.
    out.resize(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        const EffectKey& k = keys[i];
        const double x = f.X(k), y = f.Y(k);
        uint32_t c = 0;
        switch (effect) {
        case Effect::kStill:
        // kStill is drawn like kStatic. A colourful row spreads the hue across the keyboard by x.
        case Effect::kStatic: c = f.Base(x); break;
        case Effect::kBreathing: {
            // Dark at the start of the loop, brightest half way.
            const double level = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * f.t);
            c = Level(f.Base(f.t), level);
            break;
        }
        case Effect::kWave: {
            const double d = MovesLeft(f.in.row, f.in.limits.family) ? x + f.t : x - f.t;
            // A colourful wave rotates the hue with d. A single colour pulses in brightness
            // instead, one bright band per keyboard width.
            c = f.colour.colourful ? Hue(d) : Level(f.colour.colour, 0.5 + 0.5 * std::cos(2 * std::numbers::pi * d));
            break;
        }
        case Effect::kRipple: {
            const Rect& b = f.in.geometry->bounds;
            const auto [ox, oy] = f.in.origin.value_or(std::pair{(b.left + b.right) / 2, (b.top + b.bottom) / 2});
            double reach = 0;
            for (int cx : {b.left, b.right})
                for (int cy : {b.top, b.bottom}) reach = std::max(reach, std::hypot(cx - ox, cy - oy));
            reach = std::max(reach, 1.0);
            const double dist = std::hypot((k.rect.left + k.rect.right) / 2.0 - ox, (k.rect.top + k.rect.bottom) / 2.0 - oy);
            // The ring grows to 1.15 × reach by the end of the loop, so it passes every key. Keys
            // within 0.15 × reach of it light up. Example: reach 100 and t = 0.5 give ring 57.5
            // and width 15, so a key at distance 50 gets 1 − 7.5/15 = 0.5.
            const double ring = f.t * reach * 1.15, width = 0.15 * reach;
            c = Level(f.Base(dist / reach), 1.0 - std::abs(dist - ring) / width);
            break;
        }
        case Effect::kRain: {
            // The drop runs from above the top row to below the bottom one, a short trail behind it.
            const double trail = 0.35;
            // drop runs from −0.175 to 1.175 over the loop.
            const double drop = Fraction(f.t + ColumnPhase(EffectColumn(*f.in.geometry, k))) * (1 + trail) - trail / 2;
            const double pos = f.in.row.direction == kDirectionUp ? 1.0 - y : y;
            const double behind = drop - pos;
            // Example: drop 0.5 and pos 0.3 leave the key 0.2 behind the head, giving level 1 −
            // 0.2/0.35 ≈ 0.43. Rain always uses the plain colour, even for a colourful row.
            c = behind >= 0 && behind <= trail ? Level(f.colour.colour, 1.0 - behind / trail) : 0;
            break;
        }
        case Effect::kSpectrum: c = Hue(f.t); break;
        case Effect::kAreas: {
            // x = 1.0 would give 6, which the clamp turns into 5, so the areas are always 1 to 6.
            const int area = std::clamp(static_cast<int>(x * 6), 0, 5) + 1;
            c = AreaPaletteColour(Lighting::AreaColour(f.in.row, area));
            break;
        }
        }
        out[i] = c;
    }
}

Effect EffectOf(const EffectInput& in) {
    // An unknown mode draws as kStill.
    return EffectForMode(in.limits.family, in.row.mode).value_or(Effect::kStill);
}

} // namespace

std::optional<Effect> EffectForMode(KeyboardFamily family, int mode) {
    const auto& table = ModeTable(family);
    auto it = table.find(mode);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

EffectGeometry EffectGeometry::FromLayout(const KeyLayout& layout) {
    EffectGeometry g;
    bool first = true;
    int narrowest = 0;
    for (const KeyLayoutItem& key : layout.keys) {
        // Every key is added, even a zero-sized one, so indices stay aligned with layout.keys.
        // Only keys with positive size widen the bounds or the column width.
        g.keys.push_back({key.rect});
        const int w = key.rect.right - key.rect.left;
        if (w <= 0 || key.rect.bottom <= key.rect.top) continue;
        // w is positive here, so 0 can mean no key has been seen yet. Without any sized key,
        // columnWidth stays 1.
        if (narrowest == 0 || w < narrowest) narrowest = w;
        if (first) g.bounds = key.rect, first = false;
        g.bounds.left = std::min(g.bounds.left, key.rect.left);
        g.bounds.top = std::min(g.bounds.top, key.rect.top);
        g.bounds.right = std::max(g.bounds.right, key.rect.right);
        g.bounds.bottom = std::max(g.bounds.bottom, key.rect.bottom);
    }
    g.columnWidth = std::max(1, narrowest);
    return g;
}

RowColour ResolveRowColour(const LightRecord& row, unsigned caps) {
    if (caps & kPresetGroup1) {
        // Index 0 and indices of 8 or more mean colourful, carrying the row's own colour. Indices
        // 1 to 7 pick a preset.
        if (row.colorindex <= 0 || row.colorindex >= 8) return {true, static_cast<uint32_t>(row.color_value) & 0xFFFFFF};
        return {false, kPreset1[row.colorindex]};
    }
    // An index outside 0 to 7 falls back to entry 0, which is black.
    if (caps & kPresetGroup2) return {false, kPreset2[row.colorindex >= 0 && row.colorindex < 8 ? row.colorindex : 0]};
    if (caps & (kFreeColourControl | kColourfulSwatch))
        return {(caps & kColourfulSwatch) && row.colorful == 1, static_cast<uint32_t>(row.color_value) & 0xFFFFFF};
    return {true, static_cast<uint32_t>(row.color_value) & 0xFFFFFF}; // the keyboard picks its own colours
}

unsigned OfferedControls(unsigned caps, KeyboardFamily family, int mode) {
    // Per-key, music and screen modes keep their bits unchanged.
    if (caps & (kPerKeyColours | kMusicMode | kScreenMode)) return caps;
    if (family == KeyboardFamily::kB) {
        // The report carries a colour index, not a colour: only the free-colour mode sends one.
        if (mode != kFreeColourMode && (caps & (kFreeColourControl | kColourfulSwatch)))
            caps = (caps & ~(kFreeColourControl | kColourfulSwatch)) | kPresetGroup1;
        if (mode == kFreeColourMode) caps &= ~kColourfulSwatch;
        return caps;
    }
    // Family A's report has a colourful flag and one colour, and no room for area colours.
    caps &= ~kAreaColours;
    if (caps & (kPresetGroup1 | kPresetGroup2)) caps &= ~(kFreeColourControl | kColourfulSwatch);
    else if (caps & kColourfulSwatch) caps |= kFreeColourControl;
    return caps;
}

uint32_t AreaPaletteColour(int index) {
    return index >= 0 && index < 7 ? kAreaPalette[index] : kAreaPalette[0];
}

uint32_t ScaleColour(uint32_t colour, int brightness, int brightnessMax) {
    // A maximum of 0 or less leaves the colour unscaled. Example: brightness 2 of 4 halves every
    // channel.
    if (brightnessMax <= 0) return colour;
    return Level(colour, static_cast<double>(std::clamp(brightness, 0, brightnessMax)) / brightnessMax);
}

double EffectPeriod(const EffectInput& in) {
    auto it = Tempi().find(EffectOf(in));
    if (it == Tempi().end()) return 0;
    const int max = std::max(1, in.limits.speedMax);
    const int speed = std::clamp(in.row.speed, 1, max);
    // With speedMax 4 and speed 3, along is 2/3. A wave then lasts 4 + (1 − 4) × 2/3 = 2 seconds.
    // A maximum of 1 always gives the fast tempo.
    const double along = max == 1 ? 1.0 : static_cast<double>(speed - 1) / (max - 1);
    return it->second.slow + (it->second.fast - it->second.slow) * along;
}

void RenderEffect(const EffectInput& in, double seconds, std::vector<uint32_t>& out) {
    out.clear();
    // Without geometry, out stays empty.
    if (!in.geometry) return;
    const double period = EffectPeriod(in);
    const Frame f{in, ResolveRowColour(in.row, in.caps), period, period > 0 ? Fraction(seconds / period) : 0.0};
    Paint(EffectOf(in), f, out);
    // Brightness is applied after painting and only when the mode offers the control. Otherwise
    // the painted colours are kept as they are.
    if (in.caps & kBrightnessControl)
        for (uint32_t& c : out) c = ScaleColour(c, in.row.brightness, in.limits.brightnessMax);
}

std::vector<uint32_t> RenderLoop(const EffectInput& in, int frameMs) {
    std::vector<uint32_t> frames, frame;
    const double period = EffectPeriod(in);
    // Example: a 2-second loop at 40 ms gives 50 frames, at times 0, 0.04 and so on up to 1.96. A
    // still picture or a frameMs of 0 or less gives a single frame.
    const int count = period > 0 && frameMs > 0 ? std::max(1, static_cast<int>(std::lround(period * 1000 / frameMs))) : 1;
    for (int i = 0; i < count; ++i) {
        // The loop is cut into whole frames, so the last frame leads back into the first.
        RenderEffect(in, period * i / count, frame);
        frames.insert(frames.end(), frame.begin(), frame.end());
    }
    return frames;
}

} // namespace vantrel
