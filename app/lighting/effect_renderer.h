// The built-in light effects drawn on the host: from one stored light row and the keys' places on
// the keyboard picture, the colours every key shows at a moment, and the frames of one loop of the
// effect for the preview. Each effect is a pure function of (row, geometry, time); a table maps the
// keyboard's mode numbers of each family to them. Also what a row's colour choice means, shared by
// the preview and the family-A report so both say the same.
#pragma once

#include "app/core/family.h"
#include "app/device/key_layout.h"
#include "app/store/store.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel {

// The effects the preview can draw. kStill is the picture of a mode it does not know.
enum class Effect { kStill, kStatic, kBreathing, kWave, kRipple, kRain, kSpectrum, kAreas };

// The effect a family's mode number stands for; nullopt for modes that have their own preview
// (per-key, music, screen) and for unknown modes.
std::optional<Effect> EffectForMode(KeyboardFamily family, int mode);

// One key, in the order of the picture's key list: its rect on the picture.
struct EffectKey {
    Rect rect;
};

struct EffectGeometry {
    std::vector<EffectKey> keys;
    Rect bounds;         // spans every key
    int columnWidth = 1; // the narrowest key's width
    static EffectGeometry FromLayout(const KeyLayout& layout);
};

struct EffectLimits {
    KeyboardFamily family = KeyboardFamily::kA;
    int brightnessMax = 4;
    int speedMax = 4;
};

// The colour a row asks for, as the keyboard understands it: a rainbow, or one colour. `caps`
// are the controls the page offers for the mode (OfferedControls).
struct RowColour {
    bool colourful = false;
    uint32_t colour = 0; // 0x00BBGGRR
};
RowColour ResolveRowColour(const LightRecord& row, unsigned caps);

// The capability bits the page offers for a mode: the description's bits less those the family's
// report cannot carry, plus the colour wheel where a colour swatch would otherwise have no way to
// change. One control per choice: a preset group replaces the free colour and the colourful box.
unsigned OfferedControls(unsigned caps, KeyboardFamily family, int mode);

// The colour of an area colour index (0 to 6). The six areas split the keyboard left to right.
uint32_t AreaPaletteColour(int index);

// The column a key stands in: columns are one narrowest key wide; rain falls down them.
int EffectColumn(const EffectGeometry& geometry, const EffectKey& key);

// Everything one effect needs. `origin` is where a ripple starts (picture coordinates); without
// one it starts at the middle of the keyboard.
struct EffectInput {
    LightRecord row;
    unsigned caps = 0;
    EffectLimits limits;
    const EffectGeometry* geometry = nullptr;
    std::optional<std::pair<int, int>> origin;
};

// The colour of every key (geometry order) at `seconds` after the effect started.
void RenderEffect(const EffectInput& in, double seconds, std::vector<uint32_t>& out);

// How long one loop of the effect lasts at the row's speed, in seconds; 0 for a still picture.
double EffectPeriod(const EffectInput& in);

// One loop of the effect as frames `frameMs` apart (a single frame for a still picture), key after
// key in geometry order, frame after frame.
std::vector<uint32_t> RenderLoop(const EffectInput& in, int frameMs);

// Scales a colour's channels by brightness / brightness_max.
uint32_t ScaleColour(uint32_t colour, int brightness, int brightnessMax);

} // namespace vantrel
