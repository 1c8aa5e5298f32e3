/*
 * Computes the songs' instrument sounds in two stages: the wave functions build a Wave of doubles
 * at whatever height comes out, then looped, crossfaded or one_shot turns a Wave into a
 * music::Sample of signed 8-bit values. Those three scale by the measured peak, so amplitudes
 * inside a Wave matter only relative to one another. Pitched waves are measured in samples per
 * cycle, drums in seconds and hertz at a given rate. The noisy drums draw from the caller's Noise,
 * whose state advances with each value, so the order in which sounds are made affects their bytes.
 */
#include "issue/music/synth.h"

#include <algorithm>
#include <cmath>

namespace issue::songs::synth {

using music::Sample;

namespace {

constexpr double TWO_PI = 6.283185307179586;

// A one-pole low-pass filter with its corner at hz.
class LowPass {
public:
    // The share of the gap to the input closed per sample: with hz a tenth of rate it is 1 -
    // exp(-0.628), about 0.47. The last output is kept, so one filter serves one sound, fed in
    // time order.
    LowPass(double hz, double rate) : a_(1.0 - std::exp(-TWO_PI * hz / rate)) {}
    double operator()(double x) { return y_ += a_ * (x - y_); }

private:
    double a_;
    double y_ = 0;
};

double peak_of(const Wave& w) {
    double p = 0;
    for (double v : w) p = std::max(p, std::fabs(v));
    return p;
}

std::vector<int8_t> quantise(const Wave& w, double scale) {
    std::vector<int8_t> out(w.size());
    for (size_t i = 0; i < w.size(); ++i)
        out[i] = static_cast<int8_t>(std::clamp(std::lround(w[i] * scale), -127L, 127L));
    return out;
}

int even(int n) { return n + (n & 1); }

}  // namespace

// A state of zero would stay zero for good, which is why the constructor replaces a zero seed by
// 1. Dividing by 2^31 maps the 32-bit state to just above -1 up to just below 1.
double Noise::next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
}

Wave periodic(int cycle_length, int cycles, const std::vector<Partial>& partials) {
    const int length = cycle_length * cycles;
    Wave w(length, 0.0);
    for (const Partial& p : partials) {
        // k is the whole number of cycles in the loop, so small detunings need many cycles to
        // show: 10 cents on harmonic 1 gives 64.37 at 64 cycles, rounded back to 64, but 128.74 at
        // 128 cycles, rounded to 129.
        double k = std::round(p.harmonic * cycles * std::exp2(p.detune_cents / 1200.0));
        // Half the length is the highest frequency the samples can hold; a partial at or above it
        // would fold back as a wrong pitch.
        if (k < 1 || k >= length / 2) continue;
        for (int n = 0; n < length; ++n)
            w[n] += p.amplitude * std::sin(TWO_PI * (k * n / length + p.phase));
    }
    return w;
}

Sample looped(const std::string& name, const Wave& loop, int attack, int decay, double peak,
              double level, uint8_t volume) {
    attack = even(attack);
    decay = even(decay);
    const int length = static_cast<int>(loop.size());
    Wave w(attack + decay + length);
    for (int t = 0; t < static_cast<int>(w.size()); ++t) {
        double env = 1.0;
        if (t < attack) env = peak * t / attack;
        else if (t < attack + decay) env = peak + (1.0 - peak) * (t - attack) / decay;
        // The loop is read round from t = 0, so the repeated part may start in mid-loop. It is
        // still exactly one loop long, so its end meets its start.
        w[t] = loop[t % length] * env;
    }
    Sample s;
    s.name = name;
    s.data = quantise(w, level * 127.0 / peak_of(w));
    s.volume = volume;
    s.loop_start = static_cast<uint32_t>(attack + decay);
    s.loop_length = static_cast<uint32_t>(length);
    return s;
}

Sample crossfaded(const std::string& name, Wave w, int loop_start, int blend, double level,
                  uint8_t volume) {
    loop_start = even(loop_start);
    if (w.size() % 2) w.pop_back();
    const size_t end = w.size();
    for (int k = 0; k < blend; ++k) {
        // t ends at exactly 1, so the last sample equals the one before loop_start and the jump
        // back continues naturally. This needs blend to be no more than loop_start.
        const double t = (k + 1.0) / blend;
        double& v = w[end - blend + k];
        v = (1 - t) * v + t * w[loop_start - blend + k];
    }
    Sample s;
    s.name = name;
    s.data = quantise(w, level * 127.0 / peak_of(w));
    s.volume = volume;
    s.loop_start = static_cast<uint32_t>(loop_start);
    s.loop_length = static_cast<uint32_t>(end - loop_start);
    return s;
}

Sample one_shot(const std::string& name, Wave w, double level, uint8_t volume) {
    if (w.size() % 2) w.push_back(0.0);
    if (w.size() < 8) w.resize(8, 0.0);
    const size_t fade = std::min<size_t>(256, w.size() / 8);
    // The last sample becomes 0 and the gain rises backwards from there: 800 samples fade over
    // 100, and from 2048 samples on the fade stays at 256.
    for (size_t i = 0; i < fade; ++i) w[w.size() - 1 - i] *= static_cast<double>(i) / fade;
    Sample s;
    s.name = name;
    s.data = quantise(w, level * 127.0 / peak_of(w));
    s.volume = volume;
    return s;
}

Wave decaying(int cycle_length, int length, const std::vector<Partial>& partials,
              const std::vector<double>& decay_samples) {
    Wave w(length, 0.0);
    for (size_t i = 0; i < partials.size(); ++i) {
        const Partial& p = partials[i];
        double f = p.harmonic * std::exp2(p.detune_cents / 1200.0) / cycle_length;
        if (f >= 0.5) continue;
        for (int t = 0; t < length; ++t)
            w[t] += p.amplitude * std::exp(-t / decay_samples[i]) *
                    std::sin(TWO_PI * (f * t + p.phase));
    }
    for (int t = 0; t < std::min(length, 16); ++t) w[t] *= t / 16.0;
    return w;
}

// `seconds` of sound at `rate`, each sample from voice(time in seconds).
template <class Voice>
Wave over_time(double rate, double seconds, Voice voice) {
    Wave w(static_cast<size_t>(rate * seconds));
    // The voices carry running phases, filters and noise, so they must be called once per sample
    // in ascending time.
    for (size_t t = 0; t < w.size(); ++t) w[t] = voice(t / rate);
    return w;
}

Wave kick(double rate, double start_hz, double end_hz, double seconds, double click) {
    double phase = 0;
    return over_time(rate, seconds, [&](double s) {
        // Summing frequency / rate keeps the phase continuous while the pitch falls; from 200 to
        // 50 Hz it passes about 105 Hz after 35 ms.
        phase += (end_hz + (start_hz - end_hz) * std::exp(-s / 0.035)) / rate;
        return std::exp(-s * 4.0 / seconds) * std::sin(TWO_PI * phase) +
               click * std::exp(-s / 0.003) * std::sin(TWO_PI * 1800.0 * s);
    });
}

Wave snare(double rate, double tone_hz, double seconds, double noise_mix, Noise& noise) {
    LowPass lp(6000, rate), body(1800, rate);
    return over_time(rate, seconds, [&](double s) {
        double tone = 0.7 * std::exp(-s / 0.045) * std::sin(TWO_PI * tone_hz * s) +
                      0.35 * std::exp(-s / 0.03) * std::sin(TWO_PI * tone_hz * 1.52 * s);
        double x = noise.next();
        double hiss = lp(x) - 0.5 * body(x);
        return tone + noise_mix * std::exp(-s * 4.5 / seconds) * hiss * 1.6;
    });
}

Wave hat(double rate, double seconds, Noise& noise) {
    LowPass lp1(5500, rate), lp2(5500, rate);
    return over_time(rate, seconds, [&](double s) {
        double x = noise.next();
        return std::exp(-s * 5.0 / seconds) * (x - lp2(lp1(x)));
    });
}

Wave clap(double rate, double seconds, Noise& noise) {
    LowPass lo(600, rate), hi(2600, rate);
    return over_time(rate, seconds, [&](double s) {
        // Three 4 ms bursts, 11 ms apart and cut off at 30 ms, ride on this quieter tail.
        double env = std::exp(-s * 4.0 / seconds) * 0.7;
        for (double at : {0.0, 0.011, 0.022})
            if (s >= at && s < 0.03) env += std::exp(-(s - at) / 0.004);
        double x = noise.next();
        return env * (hi(x) - lo(x)) * 2.0;
    });
}

Wave tom(double rate, double start_hz, double end_hz, double seconds) {
    double phase = 0;
    return over_time(rate, seconds, [&](double s) {
        phase += (end_hz + (start_hz - end_hz) * std::exp(-s / 0.08)) / rate;
        return std::exp(-s * 4.0 / seconds) *
               (std::sin(TWO_PI * phase) + 0.2 * std::sin(TWO_PI * 2.0 * phase));
    });
}

Wave crash(double rate, double seconds, Noise& noise) {
    LowPass lp(3000, rate), air(9000, rate);
    return over_time(rate, seconds, [&](double s) {
        double x = noise.next();
        return std::min(1.0, s / 0.004) * std::exp(-s * 3.5 / seconds) * (air(x) - lp(x));
    });
}

Wave stab(int cycle_length, int length, const std::vector<int>& notes) {
    Wave w(length, 0.0);
    for (int note : notes) {
        const double f = std::exp2(note / 12.0) / cycle_length;
        for (int h = 1; h * f < 0.45; ++h) {
            // Harmonic h ends at exp(-3(h - 1)) of its start: the first holds, the second drops to
            // about 5 percent, which darkens the sound.
            const double close = (h - 1) * 3.0 / length;
            const double detune = 1.0 + 0.002 * ((h % 3) - 1);
            for (int t = 0; t < length; ++t)
                w[t] += std::exp(-t * close) / h * std::sin(TWO_PI * f * h * detune * t);
        }
    }
    for (int t = 0; t < length; ++t) {
        w[t] *= std::exp(-t * 1.5 / length);
        if (t < 24) w[t] *= t / 24.0;
    }
    return w;
}

}  // namespace issue::songs::synth
