// The sound designer of the issue's songs: drums, basses, pads and leads synthesised as signed
// 8-bit samples. Everything is computed from fixed seeds, so every build makes the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "music/module.h"

namespace issue::songs::synth {

// The rate, in samples per second, at which the player steps through a sample at a period.
constexpr double rate_at(int period) { return 3579364.0 / period; }

using Wave = std::vector<double>;

// A small deterministic noise source (xorshift), values in -1..1.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed ? seed : 1) {}
    double next();

private:
    uint32_t state_;
};

struct Partial {
    double harmonic;  // multiple of the fundamental
    double amplitude;
    double detune_cents = 0;
    double phase = 0;  // in cycles
};

// `cycles` cycles of a waveform of cycle_length samples. Each partial is tuned to a whole number
// of cycles within the loop, so the wave repeats exactly and loops without a click.
Wave periodic(int cycle_length, int cycles, const std::vector<Partial>& partials);

// A looping instrument: `attack` samples rising from silence, `decay` samples falling from
// `peak` to 1, then the loop, which the player repeats for as long as the note lasts.
music::Sample looped(const std::string& name, const Wave& loop, int attack, int decay, double peak,
                     double level, uint8_t volume);

// A sample that plays `w` and then repeats its part from loop_start to its end, for sounds
// that are not periodic (noise): the last `blend` samples fade into the ones just before the
// loop start, so the repeat joins smoothly.
music::Sample crossfaded(const std::string& name, Wave w, int loop_start, int blend, double level,
                         uint8_t volume);

// A sample played once: scaled to `level` of full scale, faded out over its last samples.
music::Sample one_shot(const std::string& name, Wave w, double level, uint8_t volume);

// A pitched sound whose partials each die away at their own rate (a pluck, a piano, a slap):
// `decay_samples[i]` is the time constant of partial i.
Wave decaying(int cycle_length, int length, const std::vector<Partial>& partials,
              const std::vector<double>& decay_samples);

// Drums, at the sample rate they will be played at.
Wave kick(double rate, double start_hz, double end_hz, double seconds, double click);
Wave snare(double rate, double tone_hz, double seconds, double noise_mix, Noise& noise);
Wave hat(double rate, double seconds, Noise& noise);
Wave clap(double rate, double seconds, Noise& noise);
Wave tom(double rate, double start_hz, double end_hz, double seconds);
Wave crash(double rate, double seconds, Noise& noise);

// A chord stab whose brightness closes over its length (so a sample offset into it starts a
// darker stab): `notes` are semitones above the root of a cycle_length-sample fundamental.
Wave stab(int cycle_length, int length, const std::vector<int>& notes);

}  // namespace issue::songs::synth
