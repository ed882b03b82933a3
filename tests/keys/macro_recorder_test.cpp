/*
 * Tests that MacroRecorder turns key events into macro actions, and that EvdevKeyGrab turns kernel
 * input records into those key events. A recording begins with Start(actions already in the macro,
 * delay mode, fixed delay). Each Feed then returns whether the event was recorded, ignored or hit
 * the action limit. Added() holds the actions so far, and each action's delay is the time until
 * the next recorded event. The evdev test sends its events through the recorder too, so the two
 * parts are checked together.
 */
#include "app/macros/macro_recorder.h"

#include "app/macros/evdev_key_grab.h"

#include <gtest/gtest.h>
#include <linux/input.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vantrel {
namespace {

// The aggregate fills KeyEvent in declaration order: down flag, virtual key, scan code, extended
// flag, time stamp in milliseconds.
KeyEvent Down(int vk, int scan, int64_t t, bool extended = false) { return {true, vk, scan, extended, t}; }
KeyEvent Up(int vk, int scan, int64_t t, bool extended = false) { return {false, vk, scan, extended, t}; }

class RecorderTest : public ::testing::Test {
protected:
    UsKeyboardLayout layout;
    // layout is declared before recorder, so it is built first and already exists when the
    // recorder is constructed with it.
    MacroRecorder recorder{layout};
};

// What one key event is recorded as: its virtual key and its name.
TEST_F(RecorderTest, NamesKeysAndAppliesTheNumericPadRules) {
    struct Case {
        const char* what;
        KeyEvent event;
        int vk;
        const char16_t* name;
    } cases[] = {
        {"letter", Down('H', 0x23, 0), 'H', u"H"},
        {"left shift", Down(160, 0x2A, 0), 160, u"Shift"},
        {"generic shift", Down(16, 0x2A, 0), 160, u"Shift"},
        {"right shift", Down(161, 0x36, 0), 161, u"RShift"},
        {"generic ctrl", Down(17, 0x1D, 0), 162, u"Ctrl"},
        {"right ctrl", Down(163, 0x1D, 0, true), 163, u"RCtrl"},
        {"generic alt", Down(18, 0x38, 0), 164, u"Alt"},
        {"right alt", Down(165, 0x38, 0, true), 165, u"RAlt"},
        {"enter", Down(13, 0x1C, 0), 13, u"Enter"},
        {"pad enter", Down(13, 0x1C, 0, true), 108, u"Num Enter"},
        {"escape", Down(27, 0x01, 0), 27, u"Esc"},
        {"tab", Down(9, 0x0F, 0), 9, u"Tab"},
        {"pad 7 without num lock", Down(36, 71, 0), 103, u"Num 7"},
        {"home key (extended)", Down(36, 71, 0, true), 36, u"Home"},
        {"pad 8 without num lock", Down(38, 72, 0), 104, u"Num 8"},
        {"pad 9", Down(33, 73, 0), 105, u"Num 9"},
        {"pad 4", Down(37, 75, 0), 100, u"Num 4"},
        {"pad 5", Down(12, 76, 0), 101, u"Num 5"},
        {"pad 6", Down(39, 77, 0), 102, u"Num 6"},
        {"pad 1", Down(35, 79, 0), 97, u"Num 1"},
        {"pad 2", Down(40, 80, 0), 98, u"Num 2"},
        {"pad 3", Down(34, 81, 0), 99, u"Num 3"},
        {"pad 0", Down(45, 82, 0), 96, u"Num 0"},
        {"pad delete", Down(46, 83, 0), 110, u"Num Del"},
        {"delete key (extended)", Down(46, 83, 0, true), 46, u"Delete"},
        {"left windows", Down(91, 0x5B, 0, true), 91, u"Windows"},
        {"right windows", Down(92, 0x5C, 0, true), 92, u"RWindows"},
        {"print screen", Down(44, 0x37, 0, true), 44, u"Print Screen"},
        {"pause", Down(19, 0, 0), 19, u"Pause"},
        {"num lock", Down(144, 0x45, 0), 144, u"Num Lock"},
        {"volume up", Down(175, 0, 0), 175, u"Vol Up"},
        {"play", Down(179, 0, 0), 179, u"Play/Pause"},
        {"calculator", Down(183, 0, 0), 183, u"Calculator"},
        {"browser back", Down(166, 0, 0), 166, u"Web-Backward"},
    };
    // Each case starts and stops its own recording, so Added() holds only that case's single
    // press. Generic modifiers become their left variants, for example 16 becomes 160. A
    // non-extended navigation key with a pad scan code becomes the pad key, while the extended one
    // keeps its own code.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(recorder.Start(0, 1, 10));
        ASSERT_EQ(recorder.Feed(c.event), MacroRecorder::Outcome::kRecorded);
        ASSERT_EQ(recorder.Added().size(), 1u);
        EXPECT_EQ(recorder.Added()[0].value, c.vk);
        EXPECT_EQ(recorder.Added()[0].desc, c.name);
        EXPECT_EQ(recorder.Added()[0].type, kMacroPress);
        recorder.Stop();
    }
}

// An event fed before Start is ignored, and so is a key whose virtual key is 0.
TEST_F(RecorderTest, KeysWithoutACodeAndEventsWhileIdleAreNotRecorded) {
    EXPECT_EQ(recorder.Feed(Down('A', 0x1E, 0)), MacroRecorder::Outcome::kIgnored);
    ASSERT_TRUE(recorder.Start(0, 1, 10));
    EXPECT_EQ(recorder.Feed(Down(0, 0x70, 0)), MacroRecorder::Outcome::kIgnored);
    EXPECT_TRUE(recorder.Added().empty());
}

// Repeated downs of a key already held are ignored. Each delay is the gap to the next recorded
// event: the press at 1000 gets 2000 - 1000 = 1000, and the release gets 2100 - 2000 = 100.
TEST_F(RecorderTest, HeldKeyRecordsOnePressAndOneRelease) {
    ASSERT_TRUE(recorder.Start(0, 1, 10));
    recorder.Feed(Down(160, 0x2A, 1000));
    for (int t = 1500; t < 2000; t += 33) EXPECT_EQ(recorder.Feed(Down(160, 0x2A, t)), MacroRecorder::Outcome::kIgnored);
    recorder.Feed(Up(160, 0x2A, 2000));
    // The same key again after its release is a new press.
    recorder.Feed(Down(160, 0x2A, 2100));
    ASSERT_EQ(recorder.Added().size(), 3u);
    EXPECT_EQ(recorder.Added()[0].type, kMacroPress);
    EXPECT_EQ(recorder.Added()[0].delay_time, 1000);
    EXPECT_EQ(recorder.Added()[1].type, kMacroRelease);
    EXPECT_EQ(recorder.Added()[1].delay_time, 100);
    EXPECT_EQ(recorder.Added()[2].type, kMacroPress);
}

// "Hi⏎" typed at known pauses, as each delay mode stores it.
TEST_F(RecorderTest, DelaysFollowTheDelayMode) {
    // In mode 1 the gaps are 120, 80, 100 and 45000, then 1. The last event has no successor, so
    // its delay is 0.
    const KeyEvent typed[] = {Down(160, 0x2A, 5000), Down('H', 0x23, 5120), Up('H', 0x23, 5200),
                              Up(160, 0x2A, 5300),   Down('I', 0x17, 50300), Up('I', 0x17, 50301)};
    struct Case {
        int mode;
        std::vector<int> delays;
    } cases[] = {
        {1, {120, 80, 100, 31000, 1, 0}}, // 45 s is kept as the longest pause a macro holds
        {2, {0, 0, 0, 0, 0, 0}},
        {3, {25, 25, 25, 25, 25, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(recorder.Start(0, c.mode, 25));
        for (const KeyEvent& e : typed) recorder.Feed(e);
        std::vector<int> delays;
        for (const MacroEventRecord& e : recorder.Added()) delays.push_back(e.delay_time);
        EXPECT_EQ(delays, c.delays);
        recorder.Stop();
    }
}

// The release is stamped 1000 ms before the press, so the gap would be negative. The stored delay
// is kMaxRecordedDelay instead.
TEST_F(RecorderTest, ClockGoingBackStoresTheLongestPause) {
    ASSERT_TRUE(recorder.Start(0, 1, 10));
    recorder.Feed(Down('A', 0x1E, 9000));
    recorder.Feed(Up('A', 0x1E, 8000));
    EXPECT_EQ(recorder.Added()[0].delay_time, kMaxRecordedDelay);
}

// With 78 actions already in the macro, the press makes 79 and the release makes 80. The release
// is still added but returns kLimitReached and ends the recording, so the later 'B' is ignored.
TEST_F(RecorderTest, StopsAtTheActionLimit) {
    EXPECT_FALSE(recorder.Start(80, 1, 10)) << "a full macro cannot be recorded into";
    EXPECT_FALSE(recorder.Recording());
    ASSERT_TRUE(recorder.Start(78, 1, 10));
    EXPECT_EQ(recorder.Feed(Down('A', 0x1E, 0)), MacroRecorder::Outcome::kRecorded);
    EXPECT_EQ(recorder.Feed(Up('A', 0x1E, 10)), MacroRecorder::Outcome::kLimitReached);
    EXPECT_FALSE(recorder.Recording());
    EXPECT_EQ(recorder.ActionCount(), 80);
    EXPECT_EQ(recorder.Feed(Down('B', 0x30, 20)), MacroRecorder::Outcome::kIgnored);
    EXPECT_EQ(recorder.Added().size(), 2u);
}

// The evdev reader turns the kernel's events into key events with the kernel's time stamps.
class Collect : public KeyEventSink {
public:
    // Called from the grab's reader thread. The mutex guards events and lost, and notify_all wakes
    // any WaitFor.
    void OnKeyEvent(const KeyEvent& e) override {
        std::lock_guard<std::mutex> hold(m);
        events.push_back(e);
        changed.notify_all();
    }
    void OnSourceLost(const std::string& why) override {
        std::lock_guard<std::mutex> hold(m);
        lost = why;
        changed.notify_all();
    }
    // Returns false if the predicate is still false after 5 seconds. The predicate is checked with
    // the mutex held, so it may read the fields directly.
    template <typename P>
    bool WaitFor(P done) {
        std::unique_lock<std::mutex> hold(m);
        return changed.wait_for(hold, std::chrono::seconds(5), [&] { return done(); });
    }
    std::mutex m;
    std::condition_variable changed;
    std::vector<KeyEvent> events;
    std::string lost;
};

TEST(EvdevKeyGrab, ReadsKeyEventsWithTheirTimesAndReportsTheNodeGoingAway) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    // The grab is handed the pipe's read end, so whatever is written to p[1] reaches its reader.
    EvdevKeyGrab grab({});
    grab.AdoptForTest({p[0]});
    Collect sink;
    std::string why;
    ASSERT_TRUE(grab.Start(sink, &why)) << why;
    auto ev = [](int sec, int usec, int type, int code, int value) {
        input_event e{};
        e.input_event_sec = sec;
        e.input_event_usec = usec;
        e.type = static_cast<unsigned short>(type);
        e.code = static_cast<unsigned short>(code);
        e.value = value;
        return e;
    };
    // Of these five records, only the three EV_KEY ones should become key events: pad Enter down,
    // pad Enter up and left Shift down.
    const input_event in[] = {ev(100, 250000, EV_MSC, MSC_SCAN, 0x70004), ev(100, 250000, EV_KEY, KEY_KPENTER, 1),
                              ev(100, 250000, EV_SYN, SYN_REPORT, 0), ev(100, 400999, EV_KEY, KEY_KPENTER, 0),
                              ev(101, 0, EV_KEY, KEY_LEFTSHIFT, 1)};
    // All five records go out in one write, and the assertion rejects a short write.
    ASSERT_EQ(::write(p[1], in, sizeof in), static_cast<ssize_t>(sizeof in));
    ASSERT_TRUE(sink.WaitFor([&] { return sink.events.size() == 3; }));
    ::close(p[1]);
    // Closing the write end gives the reader end-of-file, which it reports through OnSourceLost.
    ASSERT_TRUE(sink.WaitFor([&] { return !sink.lost.empty(); }));
    grab.Stop();
    EXPECT_EQ(sink.lost, "the keyboard was unplugged");
    UsKeyboardLayout layout;
    MacroRecorder recorder(layout);
    ASSERT_TRUE(recorder.Start(0, 1, 10));
    for (const KeyEvent& e : sink.events) recorder.Feed(e);
    ASSERT_EQ(recorder.Added().size(), 3u);
    EXPECT_EQ(recorder.Added()[0].value, 108);
    // The stamps 100.250000 s and 100.400999 s truncate to 100250 and 100400 ms, so the press
    // delay is 150. The release delay is 101000 - 100400 = 600.
    EXPECT_EQ(recorder.Added()[0].delay_time, 150);
    EXPECT_EQ(recorder.Added()[1].type, kMacroRelease);
    EXPECT_EQ(recorder.Added()[1].delay_time, 600); // whole milliseconds of each stamp
    EXPECT_EQ(recorder.Added()[2].value, 160);
}

} // namespace
} // namespace vantrel
