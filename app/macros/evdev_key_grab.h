// Recording keys from the keyboard's own event nodes (Wayland, the console): each node is opened
// and grabbed (EVIOCGRAB) so that its keys reach the recorder alone; the kernel stamps each event
// with its time. It needs read access to the nodes, which a seat's user does not have by default.
#pragma once

#include "app/macros/macro_recorder.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace vantrel {

class EvdevKeyGrab final : public KeyEventSource {
public:
    // The event nodes (/dev/input/eventN) of the USB device with these ids that report keys.
    static std::vector<std::filesystem::path> FindNodes(uint16_t vendor, uint16_t product,
                                                        const std::filesystem::path& sysClassInput = "/sys/class/input",
                                                        const std::filesystem::path& dev = "/dev/input");

    explicit EvdevKeyGrab(std::vector<std::filesystem::path> nodes);
    ~EvdevKeyGrab() override;
    EvdevKeyGrab(const EvdevKeyGrab&) = delete;
    EvdevKeyGrab& operator=(const EvdevKeyGrab&) = delete;

    bool Start(KeyEventSink& sink, std::string* why) override;
    void Stop() override;
    bool SystemWide() const override { return true; }

    // Reads from descriptors opened elsewhere (a pipe in tests) without grabbing; takes them.
    void AdoptForTest(std::vector<int> fds) { adopted_ = std::move(fds); }

private:
    void Run(KeyEventSink& sink);

    std::vector<std::filesystem::path> nodes_;
    std::vector<int> adopted_;
    std::vector<int> fds_;
    int wake_[2] = {-1, -1};
    std::thread reader_;
};

} // namespace vantrel
