// The speaker's sound: a square wave that starts, stops and changes pitch
// without clicks. The tone is ramped in and out over a few milliseconds, the
// phase runs on through every change of pitch, and each edge is smoothed
// (polynomial band-limited step) so high tones do not alias into noise.
// The audio thread sees only the requested tone, an atomic; everything else
// here is its own state.
#pragma once

#include <atomic>
#include <cstdint>

namespace vpc {

class SquareWave {
public:
    explicit SquareWave(int sample_rate, float volume = 0.2f)
        : rate_(sample_rate), volume_(volume), ramp_step_(1.0f / (0.004f * static_cast<float>(sample_rate))) {}

    // Any thread: the tone to play, 0 for silence.
    void set_tone(uint16_t hz) { tone_.store(hz, std::memory_order_relaxed); }

    // The audio thread: the next n samples, in [-volume, volume].
    void render(float* out, int n) {
        const uint16_t wanted = tone_.load(std::memory_order_relaxed);
        // A tone at or above half the sample rate cannot be played: silence,
        // as a person would not hear it either.
        const bool audible = wanted != 0 && 2.0 * wanted < rate_;
        if (audible) {
            hz_ = wanted;  // keep the last pitch while fading out
        }
        const double dt = static_cast<double>(hz_) / rate_;
        const float target = audible ? 1.0f : 0.0f;
        for (int i = 0; i < n; ++i) {
            if (gain_ < target) {
                gain_ = gain_ + ramp_step_ < target ? gain_ + ramp_step_ : target;
            } else if (gain_ > target) {
                gain_ = gain_ - ramp_step_ > target ? gain_ - ramp_step_ : target;
            }
            if (gain_ == 0.0f) {
                out[i] = 0.0f;
                continue;
            }
            double v = phase_ < 0.5 ? 1.0 : -1.0;
            v += blep(phase_, dt);
            double half = phase_ + 0.5;
            if (half >= 1.0) half -= 1.0;
            v -= blep(half, dt);
            out[i] = static_cast<float>(v) * gain_ * volume_;
            phase_ += dt;
            if (phase_ >= 1.0) phase_ -= 1.0;
        }
    }

private:
    // The correction of a unit step at phase 0 spread over one sample each side.
    static double blep(double t, double dt) {
        if (t < dt) {
            t /= dt;
            return t + t - t * t - 1.0;
        }
        if (t > 1.0 - dt) {
            t = (t - 1.0) / dt;
            return t * t + t + t + 1.0;
        }
        return 0.0;
    }

    std::atomic<uint16_t> tone_{0};
    int rate_;
    float volume_;
    float ramp_step_;
    float gain_ = 0.0f;
    uint16_t hz_ = 0;
    double phase_ = 0.0;
};

}  // namespace vpc
