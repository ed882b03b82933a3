/*
 * Records the default sink's monitor through a PulseAudio threaded mainloop and hands the captured
 * bytes to readers. Once the context is ready, OnContextState subscribes to server events and asks
 * for server info, and OnServerInfo records the default sink and reopens a running stream on it. A
 * read goes through Take and Drain, which stamps the read time, opens a closed stream and pulls
 * what the server holds through OnRead into buffer_. OnIdleCheck closes the stream when reads
 * stop. Code holding both locks takes the mainloop lock first and mutex_ inside it.
 */
#include "app/lighting/pulse_capture.h"

#include <pulse/pulseaudio.h>

#include <cassert>
#include <cstring>

namespace vantrel {
namespace {

// With two channels kMaxBuffered is 384000 bytes: one second of float samples, two seconds of
// 16-bit ones.
constexpr uint32_t kRate = 48000;
// At most one second is kept when nobody reads: old sound is worthless to the music mode.
constexpr size_t kMaxBuffered = kRate * 2 * sizeof(float);
// The stream closes when nobody has read for this long; checked this often while it is open.
constexpr pa_usec_t kIdleClose = 500 * PA_USEC_PER_MSEC;
constexpr pa_usec_t kIdleCheck = 250 * PA_USEC_PER_MSEC;

} // namespace

void PulseCapture::LoopLock::Lock() {
    pa_threaded_mainloop_lock(loop);
}

void PulseCapture::LoopLock::Unlock() {
    pa_threaded_mainloop_unlock(loop);
}

void PulseCapture::LoopLock::AssertHeld() const {
    assert(pa_threaded_mainloop_in_thread(loop));
}

// When the mainloop cannot be made, loop_.loop stays null and the destructor, Drain and Recording
// return at once.
PulseCapture::PulseCapture(Format format, const char* name) : format_(format) {
    loop_.loop = pa_threaded_mainloop_new();
    if (!loop_.loop) return;
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_.loop), name);
    if (!context_) return;
    pa_context_set_state_callback(context_, &PulseCapture::OnContextState, this);
    loop_.Lock();
    // The loop thread starts only after a successful connect request; NOAUTOSPAWN starts no sound
    // server when none runs.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) pa_threaded_mainloop_start(loop_.loop);
    loop_.Unlock();
}

PulseCapture::~PulseCapture() {
    if (!loop_.loop) return;
    // Stopping the loop first means no callback runs during Close and the frees below, so they go
    // without the lock.
    pa_threaded_mainloop_stop(loop_.loop);
    Close();
    if (context_) {
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    pa_threaded_mainloop_free(loop_.loop);
}

void PulseCapture::OnContextState(pa_context* c, void* self) {
    if (pa_context_get_state(c) != PA_CONTEXT_READY) return;
    pa_context_set_subscribe_callback(
        c, [](pa_context* ctx, pa_subscription_event_type_t t, uint32_t i, void* me) { OnSubscription(ctx, t, i, me); },
        self);
    // The operations are released at once; their results arrive through the callbacks.
    pa_operation_unref(pa_context_subscribe(c, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr));
    pa_operation_unref(pa_context_get_server_info(c, &PulseCapture::OnServerInfo, self));
}

void PulseCapture::OnSubscription(pa_context* c, int type, uint32_t, void* self) {
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SERVER)
        pa_operation_unref(pa_context_get_server_info(c, &PulseCapture::OnServerInfo, self));
}

void PulseCapture::OnServerInfo(pa_context*, const pa_server_info* info, void* self) {
    auto* me = static_cast<PulseCapture*>(self);
    me->loop_.AssertHeld();
    const std::string sink = info && info->default_sink_name ? info->default_sink_name : "";
    {
        MutexLock lock(me->mutex_);
        if (sink == me->sink_) return; // the default did not change
        me->sink_ = sink;
    }
    // A new default is followed only while recording; otherwise the next read opens on it.
    if (me->stream_) me->Open(sink);
}

// Frees the idle timer before the stream; with neither open it does nothing, so Open and the
// destructor may call it either way.
void PulseCapture::Close() {
    if (idleCheck_) {
        pa_threaded_mainloop_get_api(loop_.loop)->time_free(idleCheck_);
        idleCheck_ = nullptr;
    }
    if (stream_) {
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
}

void PulseCapture::OnIdleCheck(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
    auto* me = static_cast<PulseCapture*>(self);
    me->loop_.AssertHeld();
    // With checks every 250 ms and a 500 ms limit, the stream closes between 0.5 and 0.75 s after
    // the last Drain, and the buffered bytes go with it.
    if (static_cast<pa_usec_t>(pa_rtclock_now()) - static_cast<pa_usec_t>(me->lastReadUs_.load()) >= kIdleClose) {
        me->Close();
        MutexLock lock(me->mutex_);
        me->buffer_.clear();
        return;
    }
    pa_context_rttime_restart(me->context_, me->idleCheck_, pa_rtclock_now() + kIdleCheck);
}

void PulseCapture::Open(const std::string& sink) {
    Close();
    {
        MutexLock lock(mutex_);
        sink_ = sink;
        // Clearing here keeps the old sink's sound out of the new capture.
        buffer_.clear();
    }
    if (sink.empty()) return; // no playback device: nothing to capture
    // Take refuses readers that ask for the other sample type.
    pa_sample_spec spec{format_ == Format::kFloat32Stereo ? PA_SAMPLE_FLOAT32LE : PA_SAMPLE_S16LE, kRate, 2};
    stream_ = pa_stream_new(context_, "playback monitor", &spec, nullptr);
    if (!stream_) return;
    pa_stream_set_read_callback(stream_, &PulseCapture::OnRead, this);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    // About 20 ms a packet: the analysis looks every 15 ms at the newest second of sound, so
    // smaller packets only wake the client and the server more often (half the wake-ups of 10 ms).
    attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(20000, &spec));
    const std::string monitor = sink + ".monitor";
    // On a failed connect stream_ goes back to null with no timer armed, so the next Drain tries
    // again.
    if (pa_stream_connect_record(stream_, monitor.c_str(), &attr, PA_STREAM_ADJUST_LATENCY) < 0) {
        pa_stream_unref(stream_);
        stream_ = nullptr;
        return;
    }
    idleCheck_ = pa_context_rttime_new(context_, pa_rtclock_now() + kIdleCheck, &PulseCapture::OnIdleCheck, this);
    ++reopens_;
}

// Each peek is followed by a drop; a null pointer with a length marks a hole, filled with zero
// bytes.
void PulseCapture::OnRead(pa_stream* s, size_t, void* self) {
    auto* me = static_cast<PulseCapture*>(self);
    const void* data = nullptr;
    size_t length = 0;
    while (pa_stream_readable_size(s) != static_cast<size_t>(-1) && pa_stream_readable_size(s) > 0 &&
           pa_stream_peek(s, &data, &length) == 0 && length > 0) {
        {
            MutexLock lock(me->mutex_);
            if (data) {
                const auto* bytes = static_cast<const uint8_t*>(data);
                me->buffer_.insert(me->buffer_.end(), bytes, bytes + length);
            } else {
                me->buffer_.insert(me->buffer_.end(), length, 0); // a hole: silence
            }
            // Trims from the front, keeping the newest kMaxBuffered bytes.
            if (me->buffer_.size() > kMaxBuffered)
                me->buffer_.erase(me->buffer_.begin(), me->buffer_.end() - static_cast<long>(kMaxBuffered));
        }
        pa_stream_drop(s);
    }
}

void PulseCapture::Drain() {
    // What the server holds is pulled here as well as pushed by the read callback, so a reader
    // never depends on the callback having run.
    if (!loop_.loop) return;
    loop_.Lock();
    // Stamped before any reopen, so the idle check counts from this read.
    lastReadUs_ = static_cast<int64_t>(pa_rtclock_now());
    // A closed stream reopens only once the context is ready and a default sink is known.
    if (!stream_ && context_ && pa_context_get_state(context_) == PA_CONTEXT_READY) {
        std::string sink;
        {
            MutexLock lock(mutex_);
            sink = sink_;
        }
        if (!sink.empty()) Open(sink);
    }
    if (stream_ && pa_stream_get_state(stream_) == PA_STREAM_READY) OnRead(stream_, 0, this);
    loop_.Unlock();
}

bool PulseCapture::Recording() const {
    if (!loop_.loop) return false;
    loop_.Lock();
    const bool open = stream_ != nullptr;
    loop_.Unlock();
    return open;
}

template <typename Sample>
bool PulseCapture::Take(Format format, std::vector<Sample>* out) {
    // Drain runs before mutex_ is taken, since it takes the mainloop lock, which must come outside
    // mutex_.
    Drain();
    MutexLock lock(mutex_);
    if (sink_.empty() || format_ != format) return false;
    // Only whole samples move: with 10 bytes buffered and float samples, 2 samples (8 bytes) move
    // and 2 bytes wait for the next call.
    const size_t count = buffer_.size() / sizeof(Sample);
    // An empty buffer still reports success.
    if (count == 0) return true;
    const size_t old = out->size();
    out->resize(old + count);
    std::memcpy(out->data() + old, buffer_.data(), count * sizeof(Sample));
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(count * sizeof(Sample)));
    return true;
}

bool PulseCapture::ReadFloat(std::vector<float>* stereo) {
    return Take(Format::kFloat32Stereo, stereo);
}

bool PulseCapture::ReadS16(std::vector<int16_t>* samples) {
    return Take(Format::kS16Stereo, samples);
}

std::string PulseCapture::Sink() const {
    MutexLock lock(mutex_);
    return sink_;
}

} // namespace vantrel
