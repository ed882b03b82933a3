// The playback signal from PulseAudio (PipeWire serves it too): a record stream on the monitor
// of the default sink, reopened when the server's default sink changes. The stream is open only
// while someone reads: the first read opens it and half a second without reads closes it, so an
// unused music mode costs the sound server and this process no wake-ups.
#pragma once

#include "app/core/thread_annotations.h"
#include "app/lighting/audio_source.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_server_info;
struct pa_mainloop_api;
struct pa_time_event;
struct timeval;

namespace vantrel {

class PulseCapture final : public AudioSource {
public:
    enum class Format { kFloat32Stereo, kS16Stereo };

    explicit PulseCapture(Format format, const char* name = "Vantrel music mode");
    ~PulseCapture() override;
    PulseCapture(const PulseCapture&) = delete;
    PulseCapture& operator=(const PulseCapture&) = delete;

    bool ReadFloat(std::vector<float>* stereo) override;
    bool ReadS16(std::vector<int16_t>* samples) override;

    // The sink whose monitor is recorded; empty while there is none.
    std::string Sink() const EXCLUDES(mutex_);
    // Times the capture was (re)opened.
    int Reopens() const { return reopens_; }
    // Whether the record stream is open now.
    bool Recording() const;

private:
    // The threaded mainloop's own (recursive) lock as a capability. Other threads take it through
    // Lock/Unlock; the mainloop's thread holds it while it runs our callbacks, which say so with
    // AssertHeld.
    class CAPABILITY("mutex") LoopLock {
    public:
        pa_threaded_mainloop* loop = nullptr;
        void Lock() ACQUIRE();
        void Unlock() RELEASE();
        // In a callback: checks (in debug builds) that it runs on the mainloop's thread.
        void AssertHeld() const ASSERT_CAPABILITY(this);
    };

    static void OnContextState(pa_context* c, void* self);
    static void OnServerInfo(pa_context* c, const pa_server_info* info, void* self);
    static void OnSubscription(pa_context* c, int type, uint32_t index, void* self);
    static void OnRead(pa_stream* s, size_t bytes, void* self);
    static void OnIdleCheck(pa_mainloop_api* api, pa_time_event* e, const struct timeval* tv, void* self);
    void Open(const std::string& sink) REQUIRES(loop_);
    void Close() REQUIRES(loop_);
    void Drain() EXCLUDES(mutex_);
    // Moves the whole samples captured so far into `out`; false without a capture of `format`.
    template <typename Sample>
    bool Take(Format format, std::vector<Sample>* out) EXCLUDES(mutex_);

    Format format_;
    // Set once by the constructor; the mainloop pointer it holds never changes after.
    mutable LoopLock loop_;
    // The context, the stream and its timer belong to the mainloop's lock (made and freed by the
    // constructor and destructor while no other thread runs on them).
    pa_context* context_ GUARDED_BY(loop_) = nullptr;
    pa_stream* stream_ GUARDED_BY(loop_) = nullptr;
    pa_time_event* idleCheck_ GUARDED_BY(loop_) = nullptr; // armed while the stream is open
    std::atomic<int64_t> lastReadUs_{0};
    // The captured bytes and the sink name, shared by the mainloop's thread and the readers;
    // taken inside the mainloop lock, never around it.
    mutable Mutex mutex_;
    std::vector<uint8_t> buffer_ GUARDED_BY(mutex_);
    std::string sink_ GUARDED_BY(mutex_);
    std::atomic<int> reopens_{0};
};

} // namespace vantrel
