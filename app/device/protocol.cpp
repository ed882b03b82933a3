/*
 * Sends the keyboard commands of both families over a HidDeviceList. Family-B reads pair one
 * feature send, which names what to read, with feature reads that each bring back report id 7 and
 * seven bytes. The reset sequence is chosen by family and connection kind, and the function waits
 * after sending it. Failed sends and reads are tolerated in places, as the comments note.
 */
#include "app/device/protocol.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vantrel {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kCableResetPause{100};
constexpr milliseconds kWirelessResetPause{1600};
constexpr uint8_t kWirelessHeader[4] = {0xBB, 0xAA, 0x99, 0x88};

} // namespace

bool ReadAssignmentSlots(HidDeviceList& link, SlotTable* table, bool* complete) {
    if (complete) *complete = false;
    if (!link.IsOpened() || !link.HasSelectedInterface()) return false;
    int answered = 0;
    uint8_t request[HidDeviceList::kFeatureLength] = {0x07, 0xFB, 0x01};
    // If the first read brings nothing, the table starts with the request bytes 07 FB 01 followed
    // by zeros, and the rest stays zero.
    table->fill(0);
    std::memcpy(table->data(), request, 7);
    link.SendFeature8(request); // the reads follow whatever the send returned
    for (size_t r = 0; r < 4; ++r) {
        request[0] = 0x07;
        request[1] = 0xFB;
        request[2] = 0x01;
        // Read r lands at offset 7*r: reads 0 to 3 fill bytes 0-6, 7-13, 14-20 and 21-27, the
        // whole 28-byte table. The request prefix is restored first because the previous read
        // overwrote the buffer.
        if (link.GetFeature8(request) > 0) {
            std::memcpy(table->data() + 7 * r, request + 1, 7);
            if (request[0] == 0x07) ++answered;
        }
    }
    if (complete) *complete = answered == 4;
    return true;
}

bool ReadFirmwareVersion(HidDeviceList& link, uint16_t* version) {
    if (!link.IsOpened() || !link.HasSelectedInterface()) return false;
    uint8_t request[HidDeviceList::kFeatureLength] = {0x07, 0xFD};
    if (!link.SendFeature8(request)) return false;
    link.GetFeature8(request);
    // A reply with another report id gets one more read with the request restored, and the version
    // is then taken from whatever that read left.
    if (request[0] != 0x07) {
        request[0] = 0x07;
        request[1] = 0xFD;
        link.GetFeature8(request);
    }
    *version = static_cast<uint16_t>(request[1] << 8 | request[2]);
    return true;
}

std::optional<uint16_t> ReadFirmwareVersion(HidDeviceList& link) {
    uint16_t version = 0;
    if (!ReadFirmwareVersion(link, &version)) return std::nullopt;
    return version;
}

int FirmwareVersionNumber(uint16_t version) {
    char hex[8];
    // 0x0105 prints "105" and gives 105; 0x010A prints "10A" and gives 10. Eight chars hold the up
    // to four hex digits of a 16-bit value plus the terminator.
    std::snprintf(hex, sizeof hex, "%X", version);
    // Hex digits A-F are not decimal; they end the number as a decimal conversion would.
    return std::atoi(hex);
}

void SendFactoryReset(HidDeviceList& link, KeyboardFamily family, int connectionKind) {
    if (family == KeyboardFamily::kA) {
        uint8_t report[HidDeviceList::kOutputLength] = {0x00, 0xFF, 0xFE, 0xAA, 0xFF};
        link.WriteOutput65(report);
        link.Pause(kCableResetPause);
    } else if (family == KeyboardFamily::kB && connectionKind == 0) {
        uint8_t report[HidDeviceList::kFeatureLength] = {0x07, 0xF0, 0xAA};
        link.SendFeature8(report);
        link.Pause(kCableResetPause);
    } else if (family == KeyboardFamily::kB) {
        // The payload is the header with six 0xAA, then a 1600 ms pause, then the header with six
        // zeros. Any other family gets nothing.
        uint8_t payload[64] = {};
        std::memcpy(payload, kWirelessHeader, 4);
        std::memset(payload + 4, 0xAA, 6);
        link.WriteOutput64(payload);
        link.Pause(kWirelessResetPause);
        std::memset(payload + 4, 0x00, 6);
        link.WriteOutput64(payload);
    }
}

} // namespace vantrel
