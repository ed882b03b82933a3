/*
 * Builds the byte reports that set a keyboard's lighting and writes them through HidDeviceList.
 * Family A sends a mode frame and a parameter frame. Family B puts the same six parameter bytes
 * into a feature report over cable or a 64-byte output payload otherwise. Per-key colours are read
 * from the Store for a slot and packed into a 600-byte frame by light position. That frame is then
 * sent as eight 0x8B chunks, with a short pause before each write.
 */
#include "app/lighting/light_payloads.h"

#include "app/device/protocol.h"
#include "app/lighting/effect_renderer.h"

#include <algorithm>
#include <cstring>

namespace vantrel {
namespace {

constexpr std::chrono::milliseconds kColourChunkPause{1};
constexpr size_t kLightPositions = 110;

uint8_t MinusOne(int value) {
    // A stored 0 stays 0 rather than wrapping to 255.
    return static_cast<uint8_t>(value == 0 ? 0 : value - 1);
}

// The parameter bytes shared by the cable and wireless reports, at `p` (mode − 1 first).
void FamilyBParameters(const LightRecord& r, int perKeySlot, uint8_t* p) {
    p[0] = MinusOne(r.mode);
    p[1] = static_cast<uint8_t>(r.colorindex);
    p[2] = static_cast<uint8_t>(r.direction);
    // The area colour mode sends its speed as stored. Every other mode sends speed − 1.
    p[3] = r.mode == kAreaColourMode ? static_cast<uint8_t>(r.speed) : MinusOne(r.speed);
    p[4] = MinusOne(r.brightness);
    p[5] = (r.config_func & kPerKeyColours) ? static_cast<uint8_t>(perKeySlot) : 0;
    // The free colour mode reuses the direction, speed and slot bytes for red, green and blue.
    // Brightness stays at p[4], between green and blue.
    if (r.mode == kFreeColourMode) {
        p[2] = Red(r.color_value);
        p[3] = Green(r.color_value);
        p[5] = Blue(r.color_value);
    }
}

} // namespace

OutputReport FamilyALightReport(const LightRecord& r, bool modeSent) {
    OutputReport report{};
    if (!modeSent) {
        report[1] = 0x88;
        report[3] = static_cast<uint8_t>(r.mode);
    } else {
        const RowColour colour =
            ResolveRowColour(r, OfferedControls(static_cast<unsigned>(r.config_func), KeyboardFamily::kA, r.mode));
        const int rgb = static_cast<int>(colour.colour);
        report[1] = 0x89;
        // Direction goes in bits 4 and 5, colourful in 0x40 and speed in the low nibble. Example:
        // direction 1, colourful, speed 3 gives 0x53.
        report[3] = static_cast<uint8_t>(((r.direction & 3) << 4) | (colour.colourful ? 0x40 : 0) | (r.speed & 0x0F));
        report[4] = Red(rgb);
        report[5] = Green(rgb);
        report[6] = Blue(rgb);
        report[7] = static_cast<uint8_t>(r.brightness);
    }
    return report;
}

FeatureReport CableLightReport(const LightRecord& r, int perKeySlot) {
    FeatureReport report{0x07, 0xF7};
    FamilyBParameters(r, perKeySlot, report.data() + 2);
    return report;
}

std::array<uint8_t, 64> WirelessLightPayload(const LightRecord& r, int perKeySlot) {
    std::array<uint8_t, 64> payload{0xBB, 0xAA, 0x99, 0x88, 0xAA};
    FamilyBParameters(r, perKeySlot, payload.data() + 5);
    return payload;
}

FeatureReport SlotSelectReport(const LightRecord& r, int slot) {
    // Unlike the family-B parameters, brightness and speed are sent as stored, not minus one.
    return FeatureReport{0x07, 0xFF, 0xFF, MinusOne(r.mode), static_cast<uint8_t>(r.brightness),
                         static_cast<uint8_t>(r.speed), 0,
                         static_cast<uint8_t>((r.config_func & kPerKeyColours) ? slot : 0)};
}

void SendLight(HidDeviceList& link, KeyboardFamily family, int connectionKind, const LightRecord& r,
               int perKeySlot, std::atomic<bool>& modeSent) {
    if (family == KeyboardFamily::kA) {
        if (!modeSent) {
            const OutputReport mode = FamilyALightReport(r, false);
            const bool sent = link.WriteOutput65(mode.data());
            // Leaving the flag set means later calls send only the parameter frame.
            modeSent = true; // also after a failed write
            // A failed mode write skips the parameters for this call.
            if (!sent) return;
        }
        const OutputReport parameters = FamilyALightReport(r, true);
        link.WriteOutput65(parameters.data());
    } else if (family == KeyboardFamily::kB && connectionKind == 0) {
        const FeatureReport report = CableLightReport(r, perKeySlot);
        link.SendFeature8(report.data());
    } else if (family == KeyboardFamily::kB) {
        link.WriteOutput64(WirelessLightPayload(r, perKeySlot).data());
    }
}

std::array<uint8_t, 600> BuildColourFrame(const std::vector<KeyLightRecord>& rows,
                                          const std::map<int, int>& lightPosition) {
    std::array<uint8_t, 600> frame{};
    for (const KeyLightRecord& row : rows) {
        auto p = lightPosition.find(row.key_code);
        // Keys without a light position, or with a position outside 0 to 109, are skipped.
        if (p == lightPosition.end() || p->second < 0 || static_cast<size_t>(p->second) >= kLightPositions) continue;
        uint8_t* at = &frame[4 * static_cast<size_t>(p->second)];
        at[0] = Red(row.key_rgb);
        at[1] = Green(row.key_rgb);
        at[2] = Blue(row.key_rgb);
        // 110 positions × 4 bytes fill bytes 0 to 439. The rest of the 600 stay zero.
        at[3] = 0xFF;
    }
    return frame;
}

void WriteKeyColours(Store& store, HidDeviceList& link, const std::map<int, int>& lightPosition, int slot) {
    std::vector<KeyLightRecord> rows;
    // A refused read must not paint the keyboard dark.
    if (!Store::Listed(store.ListKeyLights(kKeyColourLightId + std::clamp(slot, 0, 2), &rows))) return;
    const std::array<uint8_t, 600> frame = BuildColourFrame(rows, lightPosition);
    for (size_t i = 0; i < 8; ++i) {
        // Bytes 3 and 4 hold the chunk's byte offset, low byte first: chunk 5 starts at 300,
        // giving 0x2C, 0x01. The declared length of the last chunk, starting at 420, is 20, which
        // ends at byte 440, where the light positions stop.
        OutputReport report{0x00, 0x8B, static_cast<uint8_t>(i == 7 ? 20 : 60), static_cast<uint8_t>((60 * i) & 0xFF),
                            static_cast<uint8_t>((60 * i) >> 8)};
        std::memcpy(report.data() + 5, frame.data() + 60 * i, 60); // the last chunk carries 60 bytes too
        link.Pause(kColourChunkPause);
        // The first failed write stops the remaining chunks.
        if (!link.WriteOutput65(report.data())) return;
    }
}

} // namespace vantrel
