/*
 * Models the firmware of one simulated keyboard of either family. Every report passes Admit first,
 * which applies the injected faults and keeps a bounded history of what got through. Accepted
 * output and feature reports then change the family-A or family-B state, and feature reads answer
 * from that state according to the last request. StateText and Load turn the stored tables,
 * macros, lighting and reset counts into named lines of decimal bytes and back. Save writes that
 * text to a file in one step.
 */
#include "app/device/sim_keyboard.h"

#include "app/core/files.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace vantrel {
namespace {

// Copies a chunk of a frame into a table at its offset, within bounds.
template <size_t N>
void Place(std::array<uint8_t, N>& table, size_t offset, const uint8_t* data, size_t length) {
    if (offset >= N) return;
    // Example: with N 10, offset 8 and length 5, only 2 bytes are copied; an offset of 10 or more
    // copies nothing.
    std::memcpy(table.data() + offset, data, std::min(length, N - offset));
}

uint8_t At(const uint8_t* d, size_t n, size_t i) {
    // An out-of-range index reads as 0, so short reports parse as if they were zero-padded.
    return i < n ? d[i] : 0;
}

constexpr uint8_t kWirelessHeader[4] = {0xBB, 0xAA, 0x99, 0x88};

// Drops the older half once a history holds twice what is kept: amortised, a report costs one move.
template <typename T>
void KeepLatest(std::vector<T>* history) {
    if (history->size() < 2 * SimKeyboard::kKeptReports) return;
    history->erase(history->begin(), history->end() - static_cast<std::ptrdiff_t>(SimKeyboard::kKeptReports));
}

} // namespace

bool SimKeyboard::Admit(SimReport::Kind kind, int mode, int interfaceNumber, const uint8_t* data, size_t length) {
    // The checks run in this order, so a report that reaches the countdown uses one step even if
    // failWrites then refuses it. With vanishAfter 2, two reports pass (2 to 1, 1 to 0), the third
    // sets vanished_ and is refused, and so is everything after.
    if (vanished_) return false;
    if (faults_.vanishAfter == 0) {
        vanished_ = true;
        // Set to -1 so the vanish fires only once; only positive values count down.
        faults_.vanishAfter = -1;
        return false;
    }
    if (faults_.vanishAfter > 0) --faults_.vanishAfter;
    // Feature reads are never failed by failWrites. A positive count fails that many reports, and
    // a negative one fails them all.
    if (kind != SimReport::kFeatureIn && faults_.failWrites != 0) {
        if (faults_.failWrites > 0) --faults_.failWrites;
        return false;
    }
    KeepLatest(&reports_);
    // Each report is stamped with the simulator clock. reportCount_ counts every admitted report,
    // including those KeepLatest later drops.
    reports_.push_back({clock_->Now(), kind, mode, interfaceNumber,
                        std::vector<uint8_t>(data, data + length)});
    ++reportCount_;
    return true;
}

bool SimKeyboard::Output(int mode, int interfaceNumber, const uint8_t* data, size_t length) {
    if (!Admit(SimReport::kOutput, mode, interfaceNumber, data, length)) return false;
    if (family_ == KeyboardFamily::kA)
        OutputA(interfaceNumber, data, length);
    else
        OutputB(data, length);
    return true;
}

void SimKeyboard::OutputA(int interfaceNumber, const uint8_t* d, size_t n) {
    // Byte 0 is the report id, 1 the command, 2 the chunk length, 3-4 the offset low byte first,
    // and data starts at 5. Offset bytes 0x10, 0x01 give 0x0110 = 272.
    const uint8_t command = At(d, n, 1);
    const size_t len = At(d, n, 2);
    const size_t offset = At(d, n, 3) | (At(d, n, 4) << 8);
    auto tail = [&](size_t from) { return std::vector<uint8_t>(d + std::min(from, n), d + n); };
    // The streaming interface only takes 0xF1 live-colour chunks. A frame is counted once a chunk
    // reaches the end of the live colour table.
    if (interfaceNumber == 3) {
        if (command == 0xF1 && n > 5) {
            Place(a_.liveColours, offset, d + 5, std::min(len, n - 5));
            if (offset + len >= a_.liveColours.size()) ++a_.liveFrames;
        }
        return;
    }
    switch (command) {
    case 0x8D:
        if (n > 5) Place(a_.keyTable, offset, d + 5, std::min(len, n - 5));
        break;
    case 0x8E:
        if (n > 6) {
            // Byte 5 picks the macro slot and data starts at 6. The stream grows to fit offset
            // plus count, and any gap is zero-filled.
            std::vector<uint8_t>& stream = a_.macros[At(d, n, 5)];
            size_t count = std::min(len, n - 6);
            if (stream.size() < offset + count) stream.resize(offset + count);
            std::memcpy(stream.data() + offset, d + 6, count);
        }
        break;
    case 0x8B:
        if (n > 5) Place(a_.colourTable, offset, d + 5, std::min(len, n - 5));
        break;
    // Lighting mode and parameters store the whole rest of the report from byte 2.
    case 0x88: a_.lightMode = tail(2); break;
    case 0x89: a_.lightParameters = tail(2); break;
    case 0xF0:
        if (At(d, n, 2) == 0xF4 && At(d, n, 3) == 0x01) a_.streaming = true;
        break;
    case 0xFF:
        // Only the exact sequence FF FE AA FF resets, which is the one SendFactoryReset sends. All
        // family-A state is replaced except the reset count, which goes up by one.
        if (At(d, n, 2) == 0xFE && At(d, n, 3) == 0xAA && At(d, n, 4) == 0xFF) {
            const int resets = a_.resets;
            a_ = FamilyAState{};
            a_.resets = resets + 1;
        }
        break;
    default: break;
    }
}

void SimKeyboard::OutputB(const uint8_t* d, size_t n) {
    // Wireless payloads: report id 0, the 4-byte header, then the command.
    if (n < 6 || std::memcmp(d + 1, kWirelessHeader, 4) != 0) return;
    const uint8_t* p = d + 5;
    const size_t m = n - 5;
    // p is the command after the header. Six 0xAA reset the keyboard, clearing wireless lighting
    // as well. An all-zero command, the second half of the wireless reset, changes nothing.
    bool allZero = std::all_of(p, p + m, [](uint8_t b) { return b == 0; });
    bool resetArm = m >= 6 && std::all_of(p, p + 6, [](uint8_t b) { return b == 0xAA; });
    if (resetArm) {
        b_.complexSlots = {};
        b_.simpleKeys = {};
        b_.simpleCodes = {};
        b_.lightFeature.clear();
        b_.lightWireless.clear();
        ++b_.resets;
    } else if (!allZero && p[0] == 0xAA) {
        // Any other non-zero command starting with 0xAA replaces the wireless lighting with the
        // whole command.
        b_.lightWireless.assign(p, p + m);
    }
}

bool SimKeyboard::FeatureOut(int mode, const uint8_t* data, size_t length) {
    // Feature reports are always recorded under interface 1.
    if (!Admit(SimReport::kFeatureOut, mode, 1, data, length)) return false;
    if (family_ == KeyboardFamily::kA) {
        // Family A keeps only the FF FF custom-select bytes, from byte 3 on.
        if (length >= 3 && data[1] == 0xFF && data[2] == 0xFF) a_.customSelect.assign(data + 3, data + length);
        return true;
    }
    // The report is zero-padded to 8 bytes so FeatureB can read any of bytes 0-7 even from a
    // shorter report; longer reports are cut to 8.
    uint8_t packet[8] = {};
    std::memcpy(packet, data, std::min<size_t>(length, 8));
    FeatureB(packet);
    return true;
}

void SimKeyboard::FeatureB(const uint8_t* d) {
    switch (d[1]) {
    case 0xFB:
        // Arms four slot reads, starting from the beginning of the table.
        pending_ = Pending::kSlots;
        readIndex_ = 0;
        break;
    case 0xFD:
        pending_ = Pending::kVersion;
        break;
    case 0xFA: {
        // The slot is in byte 3 and must be 1-10; byte 4 is the key and byte 6 the code. Other
        // slots are ignored.
        const int slot = d[3];
        if (slot >= 1 && slot <= 10) {
            b_.simpleKeys[static_cast<size_t>(slot)] = d[4];
            b_.simpleCodes[static_cast<size_t>(slot)] = d[6];
        }
        break;
    }
    case 0xF1:
        // Starts a complex record with bytes 2-7; a new 0xF1 discards any record in progress.
        complexRecord_.assign(d + 2, d + 8);
        break;
    case 0x00:
        // A continuation with no open record is ignored. 168 bytes is the 0xF1 packet plus 27
        // continuations of six bytes. The slot is record byte 1 (byte 3 of the 0xF1 packet), and
        // an out-of-range slot drops the record.
        if (!complexRecord_.empty()) {
            complexRecord_.insert(complexRecord_.end(), d + 2, d + 8);
            if (complexRecord_.size() == 168) {
                const int slot = complexRecord_[1];
                if (slot >= 1 && slot <= 13)
                    std::copy(complexRecord_.begin(), complexRecord_.end(), b_.complexSlots[static_cast<size_t>(slot)].begin());
                complexRecord_.clear();
            }
        }
        break;
    case 0xF7:
        b_.lightFeature.assign(d + 2, d + 8);
        break;
    case 0xF0:
        // The cable reset 07 F0 AA leaves the wireless lighting in place, unlike the wireless
        // reset.
        if (d[2] == 0xAA) {
            b_.complexSlots = {};
            b_.simpleKeys = {};
            b_.simpleCodes = {};
            b_.lightFeature.clear();
            ++b_.resets;
        }
        break;
    case 0x23:
        // Level frames carry the bytes 45 67 89 and then three values. Their history is bounded
        // the same way as the reports.
        if (d[2] == 0x45 && d[3] == 0x67 && d[4] == 0x89) {
            KeepLatest(&b_.levelFrames);
            b_.levelFrames.push_back({d[5], d[6], d[7]});
        }
        break;
    default: break;
    }
}

std::array<uint8_t, 28> SimKeyboard::SlotTable() const {
    std::array<uint8_t, 28> table{};
    // Byte 0 is 1, bytes 1-13 hold byte 2 of each complex record, 14-23 the simple keys, and 24-27
    // stay zero. Index 0 of both source arrays is not used.
    table[0] = 0x01;
    for (size_t s = 1; s <= 13; ++s) table[s] = b_.complexSlots[s][2];
    for (size_t s = 1; s <= 10; ++s) table[13 + s] = b_.simpleKeys[s];
    return table;
}

int SimKeyboard::FeatureIn(int mode, uint8_t* data, size_t length) {
    // Silent or undersized reads are refused before Admit, so they are neither recorded nor
    // counted.
    if (faults_.featureSilent || length < 8) return -1;
    uint8_t reply[8] = {0x07};
    if (family_ == KeyboardFamily::kB) {
        // Each slot read serves the next seven table bytes for read index 0-3; the fifth and later
        // reads answer 07 and zeros. Version reads keep answering because the pending request is
        // not cleared. Family A always answers 07 and zeros.
        if (pending_ == Pending::kSlots && readIndex_ < 4) {
            std::array<uint8_t, 28> table = SlotTable();
            std::memcpy(reply + 1, table.data() + 7 * readIndex_, 7);
            ++readIndex_;
        } else if (pending_ == Pending::kVersion) {
            reply[1] = static_cast<uint8_t>(b_.firmwareVersion >> 8);
            reply[2] = static_cast<uint8_t>(b_.firmwareVersion & 0xFF);
        }
    }
    if (faults_.wrongReportId) reply[0] = 0x08;
    // A vanished keyboard refuses the read, and nothing is copied into `data`.
    if (!Admit(SimReport::kFeatureIn, mode, 1, reply, 8)) return -1;
    std::memcpy(data, reply, 8);
    return 8;
}

bool SimKeyboard::Save(const std::filesystem::path& file) const {
    return WriteFileAtomically(file, StateText()).ok();
}

std::string SimKeyboard::StateText() const {
    std::ostringstream out;
    auto hex = [&](const char* name, const uint8_t* bytes, size_t n) {
        out << name;
        // Values are written in decimal and separated by spaces: bytes 1 and 255 give "a.keys 1
        // 255".
        for (size_t i = 0; i < n; ++i) out << ' ' << static_cast<int>(bytes[i]);
        out << '\n';
    };
    hex("a.keys", a_.keyTable.data(), a_.keyTable.size());
    hex("a.colours", a_.colourTable.data(), a_.colourTable.size());
    for (const auto& [slot, stream] : a_.macros) hex(("a.macro." + std::to_string(slot)).c_str(), stream.data(), stream.size());
    hex("b.simple.keys", b_.simpleKeys.data(), b_.simpleKeys.size());
    hex("b.simple.codes", b_.simpleCodes.data(), b_.simpleCodes.size());
    // Complex slots 1-13 are written at 168 bytes each.
    for (size_t s = 1; s <= 13; ++s) hex(("b.complex." + std::to_string(s)).c_str(), b_.complexSlots[s].data(), 168);
    hex("a.light.mode", a_.lightMode.data(), a_.lightMode.size());
    hex("a.light.parameters", a_.lightParameters.data(), a_.lightParameters.size());
    hex("b.light.feature", b_.lightFeature.data(), b_.lightFeature.size());
    hex("b.light.wireless", b_.lightWireless.data(), b_.lightWireless.size());
    // Reset counts are truncated to one byte each: 300 is saved as 44.
    const uint8_t resets[2] = {static_cast<uint8_t>(a_.resets), static_cast<uint8_t>(b_.resets)};
    hex("resets", resets, 2);
    return out.str();
}

bool SimKeyboard::Load(const std::filesystem::path& file) {
    std::string text;
    if (!ReadFileBytes(file, &text)) return false;
    std::istringstream in(text);
    std::string line;
    // Each line is a name followed by numbers. Unknown names are ignored, and fields absent from
    // the file keep their current values.
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        std::vector<uint8_t> bytes;
        int v;
        while (words >> v) bytes.push_back(static_cast<uint8_t>(v));
        auto fill = [&](uint8_t* target, size_t n) {
            if (!bytes.empty()) std::memcpy(target, bytes.data(), std::min(n, bytes.size())); // a line without numbers
        };
        // Fixed tables are overwritten from the start up to their size. Variable fields are
        // replaced outright, even by a line without numbers.
        if (name == "a.keys") fill(a_.keyTable.data(), a_.keyTable.size());
        else if (name == "a.colours") fill(a_.colourTable.data(), a_.colourTable.size());
        else if (name.rfind("a.macro.", 0) == 0) a_.macros[std::atoi(name.c_str() + 8)] = bytes;
        else if (name == "b.simple.keys") fill(b_.simpleKeys.data(), b_.simpleKeys.size());
        else if (name == "b.simple.codes") fill(b_.simpleCodes.data(), b_.simpleCodes.size());
        else if (name == "a.light.mode") a_.lightMode = bytes;
        else if (name == "a.light.parameters") a_.lightParameters = bytes;
        else if (name == "b.light.feature") b_.lightFeature = bytes;
        else if (name == "b.light.wireless") b_.lightWireless = bytes;
        else if (name == "resets" && bytes.size() == 2) a_.resets = bytes[0], b_.resets = bytes[1];
        else if (name.rfind("b.complex.", 0) == 0) {
            int s = std::atoi(name.c_str() + 10);
            if (s >= 1 && s <= 13) fill(b_.complexSlots[static_cast<size_t>(s)].data(), 168);
        }
    }
    // Load fails only when the file cannot be read; malformed lines never make it fail.
    return true;
}

} // namespace vantrel
