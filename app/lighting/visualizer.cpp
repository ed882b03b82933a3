/*
 * Turns captured playback audio into a smoothed 256-band spectrum and publishes it for the device
 * worker. Each Step runs Frame, which decays the bands and feeds captured samples into a 512-value
 * sliding window. Frame then weights the window, runs a real FFT, turns 64 bin magnitudes into
 * levels spread over four bands each, smooths them and eases display_ towards them. Step copies
 * display_ and the pattern settings into front_ under imageMutex_, and SampleFront colours only
 * the cells asked for. The FFTW plan is made and destroyed under one process-wide lock.
 */
#include "app/lighting/visualizer.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>

namespace vantrel {

// FFTW's plan with its buffers; plans are made once, so nothing is allocated per frame.
struct Visualizer::Fft {
    // A real input of 512 values gives 257 complex outputs, bins 0 to 256, where bin 256 is the
    // Nyquist term.
    Fft() {
        in = fftwf_alloc_real(kWindow);
        out = fftwf_alloc_complex(kWindow / 2 + 1);
        plan = fftwf_plan_dft_r2c_1d(kWindow, in, out, FFTW_ESTIMATE);
    }
    ~Fft() {
        fftwf_destroy_plan(plan);
        fftwf_free(in);
        fftwf_free(out);
    }
    float* in;
    fftwf_complex* out;
    fftwf_plan plan;
};

namespace {

// FFTW's planner is not thread-safe; plans are made under one lock.
std::mutex& PlannerLock() {
    // As a function-local static, the mutex is built on first use, before any plan is made.
    static std::mutex lock;
    return lock;
}

} // namespace

Visualizer::Visualizer(AudioSource* source) : source_(source) {
    for (int i = 0; i < kBands; ++i) {
        // Each table spans 256 steps of one period: index 0 gives Hann 0, Hamming 0.08 and
        // Blackman 0, while index 128 gives 1 for all three.
        const double x = 2 * M_PI * i / 256;
        hann_[static_cast<size_t>(i)] = static_cast<float>(0.5 * (1 - std::cos(x)));
        hamming_[static_cast<size_t>(i)] = static_cast<float>(0.54 - 0.46 * std::cos(x));
        blackman_[static_cast<size_t>(i)] = static_cast<float>(0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2 * x));
        // Tilt rises linearly from 0.04 at index 0 to about 0.54 at 255, so the lowest packed
        // entries are damped most.
        tilt_[static_cast<size_t>(i)] = static_cast<float>(i / 256.0 * 0.5 + 0.04);
    }
    std::lock_guard lock(PlannerLock());
    fft_ = std::make_unique<Fft>();
}

Visualizer::~Visualizer() {
    // Join comes first, so the analysis thread has stopped before the plan it executes is
    // destroyed.
    Join();
    std::lock_guard lock(PlannerLock());
    fft_.reset();
}

void Visualizer::PushSample(float sample) {
    // The window moves down by two values and the sample fills the last two.
    std::copy(window_.begin() + 2, window_.end(), window_.begin());
    // Each sample takes two window slots, so a frame's samples shift the window by twice their
    // count, dropping the oldest values off the front.
    window_[kWindow - 2] = window_[kWindow - 1] = sample;
}

void Visualizer::Frame() {
    // With decay_ at 80, a band keeps 80 % each frame, so a peak of 1.0 falls to about 0.33 after
    // five silent frames.
    for (float& b : bands_) b *= static_cast<float>(decay_) / 100.0f;

    if (source_) {
        captured_.clear();
        const bool capturing = source_->ReadFloat(&captured_);
        const auto now = std::chrono::steady_clock::now();
        // An empty read leaves lastSound_ alone, so silence is timed from the last non-empty
        // buffer.
        if (!captured_.empty()) lastSound_ = now;
        // A loopback delivers nothing while nothing plays, and nothing without a device: after a
        // moment without sound the window is silence, so the bands decay instead of freezing.
        if (now - lastSound_ > kSilenceAfter) window_.fill(0);
        if (capturing) {
            // Of a buffer of F stereo frames, ceil(F / 4) samples, each the mean of four values.
            const size_t frames = captured_.size() / 2;
            const size_t samples = (frames + 3) / 4;
            for (size_t k = 0; k < samples; ++k) {
                float sum = 0;
                for (size_t v = 4 * k; v < 4 * k + 4 && v < captured_.size(); ++v) sum += captured_[v];
                // The mean is doubled and scaled by gain_: at the default of 270, a mean of 0.001
                // pushes 0.54.
                PushSample(sum / 4 * 2 * static_cast<float>(gain_));
            }
        }
    }

    const int windowType = windowType_;
    // Type 1, 2 or 3 picks Hann, Hamming or Blackman; any other value leaves the samples
    // unweighted.
    const std::array<float, kBands>* table = windowType == 1 ? &hann_ : windowType == 2 ? &hamming_
                                            : windowType == 3 ? &blackman_ : nullptr;
    for (int i = 0; i < kWindow; ++i)
        fft_->in[i] = window_[static_cast<size_t>(i)] * (table && i < kBands ? (*table)[static_cast<size_t>(i)] : 1.0f);
    fftwf_execute(fft_->plan);
    // Packed layout: zero-frequency and Nyquist terms first, then real and imaginary of bins 1 to 255.
    std::array<float, kWindow> packed;
    packed[0] = fft_->out[0][0];
    packed[1] = fft_->out[kWindow / 2][0];
    for (int bin = 1; bin < kWindow / 2; ++bin) {
        packed[static_cast<size_t>(2 * bin)] = fft_->out[bin][0];
        packed[static_cast<size_t>(2 * bin + 1)] = fft_->out[bin][1];
    }
    packed[0] = packed[2];
    for (int i = 0; i < kBands; ++i) packed[static_cast<size_t>(i)] *= tilt_[static_cast<size_t>(i)];

    for (int k = 0; k < 64; ++k) {
        const float re = packed[static_cast<size_t>(2 * k)], im = packed[static_cast<size_t>(2 * k + 1)];
        const float m = std::sqrt(re * re + im * im);
        // A magnitude of 1 gives 0.5 × log10(1.1) + 0.9 ≈ 0.92. A magnitude of 0.1 gives about
        // −0.39, which the clamps below turn into the decayed band or 0. Magnitudes above about
        // 1.07 are capped at 1.
        const float level = std::min(1.0f, 0.5f * std::log10(1.1f * m) + 0.9f * m);
        // This is a peak hold: a band only rises to a new level here and falls only through the
        // decay at the start of Frame.
        float& band = bands_[static_cast<size_t>(4 * k)];
        band = std::max(band, level);
        band = std::max(band, 0.0f);
        // Bin pair k fills bands 4k to 4k+3, so 64 pairs cover all 256 bands before smoothing.
        for (int j = 1; j < 4; ++j) bands_[static_cast<size_t>(4 * k + j)] = band;
    }
    Smooth();
    for (int k = 0; k < kBands; ++k)
        display_[static_cast<size_t>(k)] += (bands_[static_cast<size_t>(k)] - display_[static_cast<size_t>(k)]) * displayFactor_;
}

void Visualizer::Smooth() {
    const int r = smoothingRadius_;
    const int method = smoothingMethod_;
    // A radius of zero, or of 128 or more, leaves the bands unchanged, so every window below fits
    // inside bands 0 to 255.
    if (r <= 0 || 2 * r >= kBands) return;
    auto mean = [&](int from, int to) { // inclusive, from <= to
        float sum = 0;
        for (int i = from; i <= to; ++i) sum += bands_[static_cast<size_t>(i)];
        return sum / static_cast<float>(to - from + 1);
    };
    if (method == 1) {
        // The edge means are buffered first, so every edge window reads bands that no edge write
        // has touched yet.
        std::array<float, kBands> head{}, tail{};
        for (int i = 0; i < r; ++i) {
            // Windows shrink at the edges: with r = 8, band 0 is the mean of bands 0 to 8 and band
            // 7 the mean of bands 0 to 15.
            head[static_cast<size_t>(i)] = mean(0, i + r);
            tail[static_cast<size_t>(i)] = mean(255 - i - r, 255);
        }
        for (int i = 0; i < r; ++i) {
            bands_[static_cast<size_t>(i)] = head[static_cast<size_t>(i)];
            bands_[static_cast<size_t>(255 - i)] = tail[static_cast<size_t>(i)];
        }
        // The smoothing works in place, so each window's left half already holds smoothed values.
        for (int i = r; i < 255 - r; ++i) bands_[static_cast<size_t>(i)] = mean(i - r, i + r);
    } else {
        // Any other method flattens blocks of r bands to their mean: with r = 8, bands 0 to 7
        // share one value and bands 8 to 15 the next.
        const float first = mean(0, r - 1), last = mean(255 - r + 1, 255);
        for (int i = 0; i < r; ++i) bands_[static_cast<size_t>(i)] = first;
        for (int i = 255 - r + 1; i <= 255; ++i) bands_[static_cast<size_t>(i)] = last;
        for (int i = 0; i < kBands - r; i += r) {
            const float m = mean(i, i + r - 1);
            for (int j = i; j < i + r; ++j) bands_[static_cast<size_t>(j)] = m;
        }
    }
}

void Visualizer::Step() {
    Frame();
    // Hue wraps into 0 to 360 before it is published; the advance of hueStep_ / 100, 5 degrees at
    // the default, shows in the next Step.
    if (hue_ >= 360) hue_ = 0;
    if (hue_ < 0) hue_ = 360;
    {
        // Readers only ever see this copy, taken under imageMutex_, so SampleFront never meets a
        // half-written frame.
        MutexLock lock(imageMutex_);
        front_.painted = true;
        front_.display = display_;
        front_.foreground = foreground_;
        front_.background = background_;
        front_.backgroundBrightness = backgroundBrightness_;
        front_.hue = hue_;
    }
    hue_ += hueStep_ / 100.0;
}

std::vector<uint32_t> Visualizer::SampleFront(const std::vector<std::pair<int, int>>& cells) const {
    std::vector<uint32_t> colours;
    colours.reserve(cells.size());
    MutexLock lock(imageMutex_);
    const FrontImage& f = front_;
    for (const auto& [row, column] : cells) {
        // Before the first Step, and for any cell outside the image, the colour is black.
        if (!f.painted || row < 0 || row >= kImageRows || column < 0 || column >= kImageColumns) {
            colours.push_back(0);
            continue;
        }
        // Row 0 needs a value above 1, which the capped levels never reach, while row 48 needs one
        // above 0.25, so higher values light more rows counting back from the last.
        const bool reached = f.display[static_cast<size_t>(column)] > static_cast<float>(64 - row) / 64;
        // Foreground cells use full brightness 100, while background cells use the stored
        // background brightness.
        colours.push_back(reached ? PatternCell(f.foreground, 100, f.hue, row, column)
                                  : PatternCell(f.background, f.backgroundBrightness, f.hue, row, column));
    }
    return colours;
}

void Visualizer::Run() {
    // Looping here rather than through the base period: an inactive analysis checks twice a second.
    while (SleepFor(std::chrono::milliseconds(0))) {
        // While inactive, the loop checks twice a second; while active, it runs one Step per 15 ms
        // period plus the Step's own time.
        if (!active_) {
            if (!SleepFor(std::chrono::milliseconds(500))) return;
            continue;
        }
        Step();
        if (!SleepFor(kFramePeriod)) return;
    }
}

} // namespace vantrel
