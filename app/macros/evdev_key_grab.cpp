/*
 * Finds and reads a keyboard's own evdev nodes. FindNodes scans the sysfs input class for event
 * entries whose device ids match and whose key bitmap includes KEY_A, and maps each to its
 * /dev/input path. Start opens and grabs every node, or takes adopted descriptors instead, creates
 * a wake pipe and starts a reader thread in Run. That thread polls the devices and the pipe and
 * turns EV_KEY events into KeyEvents for the sink. Stop wakes and joins the thread, then ungrabs
 * and closes everything.
 */
#include "app/macros/evdev_key_grab.h"

#include "app/keys/key_codes.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/input.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vantrel {
namespace {

// Parses one hexadecimal number from a sysfs text file, so "1a2b" gives 0x1A2B; a missing or
// unparsable file gives 0.
uint16_t ReadHex(const std::filesystem::path& file) {
    std::ifstream in(file);
    unsigned value = 0;
    in >> std::hex >> value;
    return in ? static_cast<uint16_t>(value) : 0;
}

// Whether the node's device reports the letter keys (not only a consumer or system key).
bool HasLetterKeys(const std::filesystem::path& capabilities) {
    std::ifstream in(capabilities);
    std::vector<unsigned long> words;
    std::string word;
    while (in >> word) words.push_back(std::stoul(word, nullptr, 16));
    // The words are printed most significant first, one long each.
    const size_t bits = 8 * sizeof(unsigned long);
    // On 64-bit longs, KEY_A (30) sits in word 0 at bit 30, and word 0 is the last one printed.
    const size_t index = KEY_A / bits;
    if (index >= words.size()) return false;
    return (words[words.size() - 1 - index] >> (KEY_A % bits)) & 1;
}

} // namespace

std::vector<std::filesystem::path> EvdevKeyGrab::FindNodes(uint16_t vendor, uint16_t product,
                                                           const std::filesystem::path& sysClassInput,
                                                           const std::filesystem::path& dev) {
    std::vector<std::filesystem::path> nodes;
    std::error_code ec;
    // The error_code overload yields no entries when the directory cannot be read, so the result
    // is then empty.
    for (const auto& entry : std::filesystem::directory_iterator(sysClassInput, ec)) {
        const std::string name = entry.path().filename().string();
        // A prefix test that keeps only eventN entries and skips the other input class entries.
        if (name.rfind("event", 0) != 0) continue;
        const auto device = entry.path() / "device";
        if (ReadHex(device / "id" / "vendor") != vendor || ReadHex(device / "id" / "product") != product) continue;
        if (!HasLetterKeys(device / "capabilities" / "key")) continue;
        // The sysfs entry name is reused under `dev`, so event5 maps to /dev/input/event5.
        nodes.push_back(dev / name);
    }
    return nodes;
}

EvdevKeyGrab::EvdevKeyGrab(std::vector<std::filesystem::path> nodes) : nodes_(std::move(nodes)) {}

EvdevKeyGrab::~EvdevKeyGrab() {
    Stop();
    // Stop closes only fds_, so descriptors adopted but never started are closed here.
    for (int fd : adopted_) ::close(fd);
}

bool EvdevKeyGrab::Start(KeyEventSink& sink, std::string* why) {
    // Joins any earlier reader and releases its descriptors before new ones are opened.
    Stop();
    if (!adopted_.empty()) {
        fds_ = std::move(adopted_);
        // Clearing after the move leaves adopted_ empty, so a later Start opens the nodes again.
        adopted_.clear();
    } else {
        if (nodes_.empty()) {
            *why = "the keyboard has no key event node";
            return false;
        }
        for (const auto& node : nodes_) {
            // Non-blocking, so a read after poll returns EAGAIN instead of stalling the thread.
            const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0 || ::ioctl(fd, EVIOCGRAB, 1) != 0) {
                *why = node.string() + ": " + std::strerror(errno);
                if (fd >= 0) ::close(fd);
                // Releases every node grabbed so far: either all nodes are grabbed or none is.
                Stop();
                return false;
            }
            fds_.push_back(fd);
        }
    }
    if (::pipe2(wake_, O_CLOEXEC) != 0) {
        *why = std::string("cannot create a pipe: ") + std::strerror(errno);
        Stop();
        return false;
    }
    // The sink is captured by reference and must live until Stop has joined the thread.
    reader_ = std::thread([this, &sink] { Run(sink); });
    return true;
}

void EvdevKeyGrab::Run(KeyEventSink& sink) {
    std::vector<pollfd> fds;
    for (int fd : fds_) fds.push_back({fd, POLLIN, 0});
    // The wake pipe goes last, so fds.back() is the pipe and the loop below visits only devices.
    fds.push_back({wake_[0], POLLIN, 0});
    for (;;) {
        if (::poll(fds.data(), fds.size(), -1) < 0) continue;
        // A stop request wins over pending device input, and nothing is sent to the sink after it.
        if (fds.back().revents) return;
        for (size_t i = 0; i + 1 < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            input_event events[64];
            // At most 64 events per read; the rest stay queued and poll reports the node again.
            const ssize_t n = ::read(fds[i].fd, events, sizeof events);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            // The thread ends here, but its descriptors stay open and grabbed until Stop.
            if (n <= 0) {
                // ENODEV: unplugged. The grab ends with the node.
                sink.OnSourceLost(n == 0 || errno == ENODEV ? "the keyboard was unplugged"
                                                            : std::string("cannot read the keyboard: ") + std::strerror(errno));
                return;
            }
            for (size_t k = 0; k < static_cast<size_t>(n) / sizeof(input_event); ++k) {
                const input_event& ev = events[k];
                // value 2 is the kernel's auto-repeat; the recorder drops repeated presses itself.
                if (ev.type != EV_KEY || ev.value < 0 || ev.value > 2) continue;
                KeyEvent e;
                // A repeat becomes a press, which the recorder drops because the key is already in
                // its pressed set.
                e.press = ev.value != 0;
                e.virtualKey = EvdevToVirtualKey(ev.code);
                const int scan = EvdevToScanCode(ev.code);
                e.scanCode = scan & 0xFF;
                // For a scan code of 0xE048, scanCode is 0x48 and extended is true.
                e.extended = (scan & 0xE000) != 0;
                // 12 s and 345678 µs give 12345 ms.
                e.timeMs = static_cast<int64_t>(ev.input_event_sec) * 1000 + ev.input_event_usec / 1000;
                sink.OnKeyEvent(e);
            }
        }
    }
}

void EvdevKeyGrab::Stop() {
    // Joinable only after a successful Start; the single byte wakes the thread's poll.
    if (reader_.joinable()) {
        const char stop = 1;
        (void)!::write(wake_[1], &stop, 1);
        reader_.join();
    }
    for (int fd : fds_) {
        ::ioctl(fd, EVIOCGRAB, 0);
        ::close(fd);
    }
    fds_.clear();
    // Both pipe ends are reset to -1, so a second Stop closes nothing twice.
    for (int& fd : wake_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

} // namespace vantrel
