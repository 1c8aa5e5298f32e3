// The sound chip's mixing as plain code, frame by frame and voice by voice, with every check at
// every frame: the model that the chip's own mixer (in stretches, several frames at a time)
// must match bit for bit, in its output and in the voices it leaves behind.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/gf1.h"
#include "platform/pc.h"

namespace sound_card_test {

class ReferenceMixer {
public:
    using State = platform::Gf1::MixState;
    using Voice = platform::Gf1::Voice;

    // Mixes frames from state (which it advances) over the card memory, as the chip does.
    static void mix(State& state, const uint8_t* memory, int16_t* stereo, size_t frames) {
        std::vector<float> left, right;
        if (!sums(state, memory, frames, left, right)) {
            state.dc = {};
            std::fill(stereo, stereo + 2 * frames, int16_t{0});
            return;
        }
        const Poles poles;
        for (size_t i = 0; i < frames; ++i) {
            const float x[2] = {left[i] * SCALE, right[i] * SCALE};
            output_frame(state.dc, poles, x, stereo + 2 * i);
        }
    }

    // The voices' sums of the frames, each side; false when the output is off.
    static bool sums(State& state, const uint8_t* memory, size_t frames, std::vector<float>& left,
                     std::vector<float>& right) {
        left.assign(frames, 0.0f);
        right.assign(frames, 0.0f);
        if (state.running)
            for (int v = 0; v < state.active_voices; ++v)
                mix_voice(state.voices[v], state.active_voices, memory, left.data(), right.data(),
                          frames);
        return state.running && state.output_on;
    }

    static constexpr float SCALE = platform::GF1_MIX_GAIN * 32767.0f;
    static float pole() {
        static const float PI = 3.14159265f;
        return 1.0f - 2 * PI * platform::GF1_DC_BLOCK_HZ / platform::AUDIO_RATE;
    }

private:
    static constexpr size_t GROUP = platform::gf1_mixer::HIGH_PASS_GROUP;
    struct Poles {
        float step[3];  // pole, pole^2, pole^4
        float power[GROUP];
        Poles() {
            const float p = pole();
            step[0] = p;
            step[1] = p * p;
            step[2] = step[1] * step[1];
            power[0] = p;
            for (size_t k = 1; k < GROUP; ++k) power[k] = power[k - 1] * p;
        }
    };

    // One frame of the high-pass in groups: the frame's difference joins its group, every frame
    // of the group so far is taken through the three shift-and-add steps (frames past it as
    // zeros), and the frame's y is its lane plus its power of the pole times the y before the
    // group. The group's last frame gives the y before the next.
    static void output_frame(platform::gf1_mixer::DcBlock& dc, const Poles& poles, const float x[2],
                             int16_t* out) {
        const size_t k = dc.filled;
        for (int c = 0; c < 2; ++c) {
            dc.group[c][k] = x[c] - dc.in[c];
            dc.in[c] = x[c];
            float lanes[GROUP];
            std::copy_n(dc.group[c], GROUP, lanes);
            for (size_t s = 0, by = 1; s < 3; ++s, by *= 2) {
                float moved[GROUP] = {};
                for (size_t j = by; j < GROUP; ++j) moved[j] = lanes[j - by];
                for (size_t j = 0; j < GROUP; ++j) lanes[j] = lanes[j] + poles.step[s] * moved[j];
            }
            const float y = lanes[k] + poles.power[k] * dc.before[c];
            out[c] = static_cast<int16_t>(std::clamp(y, -32768.0f, 32767.0f));
            if (k == GROUP - 1) dc.before[c] = y;
        }
        if (k == GROUP - 1) {
            std::fill_n(&dc.group[0][0], 2 * GROUP, 0.0f);
            dc.filled = 0;
        } else {
            dc.filled = static_cast<uint32_t>(k + 1);
        }
    }

    static constexpr uint8_t STOPPED = 0x01, STOP = 0x02, WIDE_DATA = 0x04, LOOP = 0x08,
                             BIDIRECTIONAL = 0x10, BACKWARDS = 0x40;

    // The top four bits are an exponent, the low eight a mantissa on top of 256, so each 0x100
    // doubles the gain: 0xF00 gives (256 << 15) / 2^24 = 0.5. Volume 0 gives 1/65536, not silence.
    static float volume_gain(uint16_t volume12) {
        const uint32_t e = volume12 >> 8, m = volume12 & 0xFF;
        return static_cast<float>((256u + m) << e) * (1.0f / 16777216.0f);
    }

    // Equal power over a quarter circle: 0 is full left, 7 the centre with 0.707 on each side, 15
    // full right. Seven steps lead up to the centre and eight away from it, hence the two
    // divisors.
    static float pan_side(int pan, bool right) {
        const double quarter = std::acos(0.0) / 2;
        const double angle = pan <= 7 ? quarter * pan / 7 : quarter + quarter * (pan - 7) / 8;
        return static_cast<float>(right ? std::sin(angle) : std::cos(angle));
    }

    // One ramp step, by the chip's rule: the step of the ramp rate's bits 5..0 moves the 12-bit
    // volume toward the limit of the ramp's direction, the ramp end going up and the ramp start
    // going down (each the top 8 bits of a 12-bit volume). A step that reaches the limit or would
    // pass it ends at the limit, where the ramp stops; with the loop bit it turns round there
    // (bidirectional) or starts over from the other limit.
    static void step_ramp(Voice& v) {
        const bool down = v.ramp_control & BACKWARDS;
        const int toward = 16 * (down ? v.ramp_start : v.ramp_end);
        const int from = 16 * (down ? v.ramp_end : v.ramp_start);
        const int step = v.ramp_rate % 64;
        const int volume = v.volume / 16;
        const int to_go = down ? volume - toward : toward - volume;
        int next = toward;
        if (step < to_go) {
            next = down ? volume - step : volume + step;
        } else if (!(v.ramp_control & LOOP)) {
            v.ramp_control |= STOPPED;
        } else if (v.ramp_control & BIDIRECTIONAL) {
            v.ramp_control ^= BACKWARDS;
        } else {
            next = from;
        }
        v.volume = static_cast<uint16_t>(16 * next);
    }

    // A frame sounds at the present position and gain before either is stepped, so a ramp step is
    // heard from the next frame on. A voice with 16-bit data stands still and is silent, but its
    // ramp still runs.
    static void mix_voice(Voice& v, int active, const uint8_t* memory, float* left, float* right,
                          size_t frames) {
        constexpr uint32_t MASK = platform::GF1_MEMORY_BYTES - 1;
        bool playing = !(v.control & (STOPPED | STOP)) && !(v.control & WIDE_DATA);
        bool ramping = !(v.ramp_control & (STOPPED | STOP));
        if (!playing && !ramping) return;
        const float pan_left = pan_side(v.pan, false) * (1.0f / 128);
        const float pan_right = pan_side(v.pan, true) * (1.0f / 128);
        float gain = volume_gain(v.volume >> 4);
        const int64_t step = static_cast<int64_t>(
            (static_cast<uint64_t>(v.frequency) * platform::GF1_STEPS_PER_UNIT_X100 << 32) /
            (100u * static_cast<uint64_t>(platform::AUDIO_RATE)));
        // From 9 fraction bits to 32: address 3.5 is 1792 in 20.9 form, and 1792 << 23 is 3.5
        // times 2^32.
        const int64_t start = static_cast<int64_t>(v.loop_start) << 23;
        const int64_t end = static_cast<int64_t>(v.end) << 23;
        const int64_t loop_length = end - start;
        // The top two bits of the rate slow the ramp by 1, 8, 64 or 512. The output rate is a
        // factor because the clock advances once per output frame; it cancels out of the steps per
        // second.
        const uint32_t ramp_period = static_cast<uint32_t>(active) * platform::AUDIO_RATE
                                     << (3 * (v.ramp_rate >> 6));
        int64_t position = static_cast<int64_t>(v.position);
        for (size_t i = 0; i < frames && (playing || ramping); ++i) {
            if (playing) {
                const uint32_t address = static_cast<uint32_t>(position >> 32) & MASK;
                const float s0 = static_cast<int8_t>(memory[address]);
                const float s1 = static_cast<int8_t>(memory[(address + 1) & MASK]);
                const float fraction =
                    static_cast<float>((position >> 16) & 0xFFFF) * (1.0f / 65536);
                const float sample = (s0 + (s1 - s0) * fraction) * gain;
                left[i] += sample * pan_left;
                right[i] += sample * pan_right;
                const bool backwards = v.control & BACKWARDS;
                position += backwards ? -step : step;
                const int64_t over = backwards ? start - position : position - end;
                if (over >= 0) {
                    // A position may lie many loop lengths past the end. With a loop from 100 to
                    // 110 and position 137, over is 27 and rest 7: a one-way loop goes on at 107,
                    // a two-way loop at 103, backward. An empty or reversed loop has rest 0, which
                    // also avoids dividing by zero.
                    const int64_t rest = loop_length > 0 ? over % loop_length : 0;
                    if (!(v.control & LOOP)) {
                        position = backwards ? start : end;
                        v.control |= STOPPED;
                        playing = false;
                    } else if (v.control & BIDIRECTIONAL) {
                        position = backwards ? start + rest : end - rest;
                        v.control ^= BACKWARDS;
                    } else {
                        position = backwards ? end - rest : start + rest;
                    }
                }
            }
            if (ramping) {
                v.ramp_clock += platform::GF1_FRAME_CLOCK;
                if (v.ramp_clock >= ramp_period) {
                    // The remainder is carried over, so the ramp's average rate does not drift.
                    v.ramp_clock -= ramp_period;
                    step_ramp(v);
                    gain = volume_gain(v.volume >> 4);
                    ramping = !(v.ramp_control & STOPPED);
                }
            }
        }
        v.position = static_cast<uint64_t>(std::max<int64_t>(position, 0));
    }
};

// What the mixer leaves in a voice that the next block goes on from.
inline bool same_voice(const platform::Gf1::Voice& a, const platform::Gf1::Voice& b) {
    return a.control == b.control && a.position == b.position && a.volume == b.volume &&
           a.ramp_control == b.ramp_control && a.ramp_clock == b.ramp_clock;
}

inline bool same_state(const platform::Gf1::MixState& a, const platform::Gf1::MixState& b) {
    for (int v = 0; v < platform::GF1_VOICES; ++v)
        if (!same_voice(a.voices[v], b.voices[v])) return false;
    // Compares the bits of the filter's floats, so even 0.0 and -0.0 count as different.
    return std::memcmp(&a.dc, &b.dc, sizeof a.dc) == 0;
}

}  // namespace sound_card_test
