// Recording a macro from key events: names the keys, drops auto-repeat, takes the pauses from the
// events' own time stamps and stops at the action limit. Where the events come from (an X11 grab,
// an evdev grab, the window's own keys) is a KeyEventSource; the recorder sees key events alone.
#pragma once

#include "app/keys/key_codes.h"
#include "app/store/records.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vantrel {

inline constexpr int kLimitText = 369;    // the macro is full
inline constexpr int kLimitCaption = 370;
inline constexpr int kMaxRecordedDelay = 31000; // milliseconds

// One key going down or up, as a source saw it.
struct KeyEvent {
    bool press = true;
    int virtualKey = 0;    // the key's virtual-key code under the user's layout; 0 when unknown
    int scanCode = 0;      // set-1 scan code without the E0 prefix
    bool extended = false; // the key sends the E0 prefix
    int64_t timeMs = 0;    // the source's time stamp of the event, in milliseconds
};

// Where recorded keys come from. The source calls the sink from a thread of its own; the sink
// hands the events on to the window's thread.
class KeyEventSink {
public:
    virtual ~KeyEventSink() = default;
    virtual void OnKeyEvent(const KeyEvent& event) = 0;
    // The source stopped by itself (the keyboard went away, the display closed); `why` says so.
    virtual void OnSourceLost(const std::string& why) = 0;
};

class KeyEventSource {
public:
    virtual ~KeyEventSource() = default;
    // Starts capturing (and consuming) keys; false with the reason when this source cannot.
    virtual bool Start(KeyEventSink& sink, std::string* why) = 0;
    // Ends the capture and gives the keys back; safe to call more than once, and from the
    // destructor. No sink call is made after it returns.
    virtual void Stop() = 0;
    // Whether keys typed in any window are captured (else only the program's own window).
    virtual bool SystemWide() const = 0;
};

// The name a recorded virtual key is shown with; generic modifiers become the left-hand keys.
CapturedKey RecordedKeyName(int virtualKey, const KeyboardLayout& layout);

class MacroRecorder {
public:
    enum class Outcome {
        kIgnored,      // not recording, an auto-repeat, or a key without a code
        kRecorded,     // an event was added
        kLimitReached, // an event was added and the macro is now full: recording stopped
    };

    explicit MacroRecorder(const KeyboardLayout& layout) : layout_(layout) {}

    // Starts a recording into a macro that holds `actions` actions already; false (nothing
    // started) when it is full. Delay mode 1 takes recorded pauses, 2 none, 3 `fixedDelay`.
    bool Start(int actions, int delayMode, int fixedDelay);
    void Stop();
    bool Recording() const { return recording_; }

    Outcome Feed(const KeyEvent& event);

    // The events added since Start, in order; the delay of each but the last is final.
    const std::vector<MacroEventRecord>& Added() const { return added_; }
    int ActionCount() const { return actions_; }

private:
    int ElapsedSinceLastEvent(int64_t now);

    const KeyboardLayout& layout_;
    bool recording_ = false;
    int actions_ = 0;
    int delayMode_ = 1;
    int fixedDelay_ = 10;
    bool haveLast_ = false;
    int64_t lastTime_ = 0;
    std::set<int> pressed_;
    std::vector<MacroEventRecord> added_;
};

} // namespace vantrel
