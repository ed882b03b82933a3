// A HID backend that writes every report sent and received to a file, then passes it on.
// One line each: milliseconds since start, direction, interface path, bytes in hex.
#pragma once

#include "app/core/thread_annotations.h"
#include "app/device/hid_backend.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

namespace vantrel {

class TracingBackend final : public HidBackend {
public:
    TracingBackend(HidBackend& inner, const std::filesystem::path& file);
    ~TracingBackend() override;
    bool IsOpen() const { return file_ != nullptr; }

    std::vector<HidInterfaceInfo> Enumerate() override { return inner_.Enumerate(); }
    std::unique_ptr<HidDevice> Open(const std::string& path, OpenError* error) override;

    // From any thread: devices of the worker and of the level capture record at once.
    void Record(const char* direction, const std::string& path, const uint8_t* data, int length) EXCLUDES(mutex_);

private:
    HidBackend& inner_;
    Mutex mutex_;
    // Opened once; its lines are written under the lock so that they never interleave.
    std::FILE* const file_ PT_GUARDED_BY(mutex_);
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

} // namespace vantrel
