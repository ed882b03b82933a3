#include "app/macros/macro_recorder.h"

#include "app/macros/macros.h"

namespace vantrel {
namespace {

struct MediaName {
    int virtualKey;
    const char16_t* name;
};

// Browser and media keys have no name in a layout; these are the names recordings show.
constexpr MediaName kMediaNames[] = {
    {166, u"Web-Backward"}, {167, u"Web-Forward"}, {168, u"Web-Refresh"}, {169, u"Web-Stop"},
    {170, u"Web-Search"},   {171, u"Web-Favorites"}, {172, u"Web-Home"},  {173, u"Vol Mute"},
    {174, u"Vol Down"},     {175, u"Vol Up"},      {176, u"Next Track"}, {177, u"Prev Track"},
    {178, u"Stop"},         {179, u"Play/Pause"},  {180, u"EMail"},      {181, u"Multimedia"},
    {182, u"My Computer"},  {183, u"Calculator"},
};

constexpr int kNumPadEnter = 108;
constexpr int kEnterScan = 28;

// Keys of the numeric pad that, with Num Lock off, arrive as the editing keys they double as;
// a recording keeps them as the pad's own keys, so the macro plays the same whatever the lock.
int NumPadKey(int scanCode) {
    switch (scanCode) {
    case 71: return 103;
    case 72: return 104;
    case 73: return 105;
    case 75: return 100;
    case 76: return 101;
    case 77: return 102;
    case 79: return 97;
    case 80: return 98;
    case 81: return 99;
    case 82: return 96;
    case 83: return 110;
    default: return 0;
    }
}

} // namespace

CapturedKey RecordedKeyName(int virtualKey, const KeyboardLayout& layout) {
    for (const MediaName& m : kMediaNames)
        if (m.virtualKey == virtualKey) return {m.name, virtualKey};
    return CapturedKeyName(virtualKey, layout);
}

bool MacroRecorder::Start(int actions, int delayMode, int fixedDelay) {
    if (actions >= kMaxMacroActions) return false;
    recording_ = true;
    actions_ = actions;
    delayMode_ = delayMode;
    fixedDelay_ = fixedDelay;
    haveLast_ = false;
    pressed_.clear();
    added_.clear();
    return true;
}

void MacroRecorder::Stop() {
    recording_ = false;
    haveLast_ = false;
    pressed_.clear();
}

int MacroRecorder::ElapsedSinceLastEvent(int64_t now) {
    int elapsed = 0;
    if (haveLast_) {
        const int64_t d = now - lastTime_;
        // A clock that went back, or a pause longer than a macro can hold, keeps the longest.
        elapsed = d < 0 || d > kMaxRecordedDelay ? kMaxRecordedDelay : static_cast<int>(d);
    }
    haveLast_ = true;
    lastTime_ = now;
    return elapsed;
}

MacroRecorder::Outcome MacroRecorder::Feed(const KeyEvent& event) {
    if (!recording_) return Outcome::kIgnored;
    int v = event.virtualKey;
    if (!event.extended) {
        if (int pad = NumPadKey(event.scanCode)) v = pad;
    } else if (event.scanCode == kEnterScan) {
        v = kNumPadEnter;
    }
    if (v == 0) return Outcome::kIgnored;
    const CapturedKey key = RecordedKeyName(v, layout_);
    v = key.virtualKey;
    if (event.press) {
        // A key already down is the keyboard repeating it.
        if (!pressed_.insert(v).second) return Outcome::kIgnored;
    } else {
        pressed_.erase(v);
    }

    const int elapsed = ElapsedSinceLastEvent(event.timeMs);
    if (!added_.empty()) {
        if (delayMode_ == 1) added_.back().delay_time = elapsed;
        else if (delayMode_ == 3) added_.back().delay_time = fixedDelay_;
    }
    MacroEventRecord e;
    e.type = event.press ? kMacroPress : kMacroRelease;
    e.value = v;
    e.desc = key.name;
    e.delay_time = 0;
    added_.push_back(std::move(e));
    if (++actions_ >= kMaxMacroActions) {
        Stop();
        return Outcome::kLimitReached;
    }
    return Outcome::kRecorded;
}

} // namespace vantrel
