// Built with -ffp-contract=off: a multiply and an add fused into one would round differently
// from the plain code, and every path must give the same bits.
#include "platform/gf1_mixer.h"

#include <algorithm>

#include "platform/untraced.h"

#if defined(__x86_64__) || defined(__i386__)
// GCC 12's AVX-512 headers start some results from an undefined register, which its own
// maybe-uninitialized check then reports inside the header.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#define GF1_X86 1
#endif

namespace platform::gf1_mixer {

namespace {

// The sample between the two bytes at the position, linear, in units of 1/65536: s0 x 65536 +
// (s1 - s0) x fraction. Every term and the sum are whole numbers under 2^24, so the float of it
// is exact, and so is the same sum taken in floats in the wide paths.
inline int32_t interpolated(const uint8_t* memory, uint64_t position) {
    const uint32_t address = static_cast<uint32_t>(position >> 32) & ADDRESS_MASK;
    const int32_t s0 = static_cast<int8_t>(memory[address]);
    const int32_t s1 = static_cast<int8_t>(memory[address + 1]);
    const int32_t fraction = static_cast<int32_t>((position >> 16) & 0xFFFF);
    return s0 * 65536 + (s1 - s0) * fraction;
}

// With OVERWRITE the sums are taken as zeros: 0 + x, as a cleared sum would give.
template <bool OVERWRITE>
UNTRACED void add_voice(const uint8_t* memory, uint64_t position, uint64_t step, float gain,
                        float pan_left, float pan_right, float* left, float* right, size_t frames) {
    for (size_t i = 0; i < frames; ++i) {
        const float sample = static_cast<float>(interpolated(memory, position)) * gain;
        left[i] = (OVERWRITE ? 0.0f : left[i]) + sample * pan_left;
        right[i] = (OVERWRITE ? 0.0f : right[i]) + sample * pan_right;
        position += step;
    }
}

void add_voice(const uint8_t* memory, uint64_t position, uint64_t step, float gain, float pan_left,
               float pan_right, float* left, float* right, size_t frames, bool overwrite) {
    if (overwrite)
        add_voice<true>(memory, position, step, gain, pan_left, pan_right, left, right, frames);
    else add_voice<false>(memory, position, step, gain, pan_left, pan_right, left, right, frames);
}

// The output stage in three steps, y = x - x' + pole y' on each side, clamped and cut to 16
// bits: the differences x - x' and the cut to 16 bits work on many frames at once, while the
// high-pass between them runs frame after frame.
UNTRACED void differences_plain(const float* left, const float* right, size_t frames, float scale,
                                DcBlock& dc, float* difference) {
    for (size_t i = 0; i < frames; ++i) {
        const float l = left[i] * scale, r = right[i] * scale;
        difference[2 * i] = l - dc.in[0];
        difference[2 * i + 1] = r - dc.in[1];
        dc.in[0] = l;
        dc.in[1] = r;
    }
}

UNTRACED void high_pass_plain(HighPass& run) {
    const size_t steps = run.steps;
    for (size_t i = 0; i < steps; ++i) {
        run.y[0] = run.difference[2 * i] + run.pole * run.y[0];
        run.y[1] = run.difference[2 * i + 1] + run.pole * run.y[1];
        run.out[2 * i] = run.y[0];
        run.out[2 * i + 1] = run.y[1];
    }
    run.difference += 2 * steps;
    run.out += 2 * steps;
    run.steps = 0;
}

// The plain voice loop takes no steps of the high-pass: they run after it.
void voice_plain(const uint8_t* memory, uint64_t position, uint64_t step, float gain,
                 float pan_left, float pan_right, float* left, float* right, size_t frames,
                 bool overwrite, HighPass&) {
    add_voice(memory, position, step, gain, pan_left, pan_right, left, right, frames, overwrite);
}

UNTRACED void to_stereo_plain(const float* out, size_t frames, int16_t* stereo) {
    for (size_t i = 0; i < 2 * frames; ++i)
        stereo[i] = static_cast<int16_t>(std::clamp(out[i], -32768.0f, 32767.0f));
}

// The three steps one after the other, a few frames at a time.
template <auto differences, auto high_pass, auto to_stereo>
void output_by_steps(const float* left, const float* right, size_t frames, float scale, float pole,
                     DcBlock& dc, int16_t* stereo) {
    constexpr size_t FRAMES = 64;
    float difference[2 * FRAMES], out[2 * FRAMES];
    for (size_t i = 0; i < frames; i += FRAMES) {
        const size_t n = std::min(FRAMES, frames - i);
        differences(left + i, right + i, n, scale, dc, difference);
        HighPass run{difference, out, n, pole, {dc.out[0], dc.out[1]}};
        high_pass(run);
        dc.out[0] = run.y[0];
        dc.out[1] = run.y[1];
        to_stereo(out, n, stereo + 2 * i);
    }
}

constexpr auto output_plain = output_by_steps<differences_plain, high_pass_plain, to_stereo_plain>;

#ifdef GF1_X86

// A left and right pair in the two low lanes of a register (at any 4-byte alignment).
inline __m128 load_pair(const float* pair) {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pair)));
}
inline void store_pair(float* pair, __m128 value) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pair), _mm_castps_si128(value));
}

// One step of the high-pass on both sides: y = (x - x') + pole y'.
inline __m128 high_pass_step(__m128 y, __m128 poles, const float* difference, float* out) {
    y = _mm_add_ps(load_pair(difference), _mm_mul_ps(poles, y));
    store_pair(out, y);
    return y;
}

// Four frames at a time: the samples fetched one by one, the float work on four lanes.
UNTRACED void voice_sse2(const uint8_t* memory, uint64_t position, uint64_t step, float gain,
                         float pan_left, float pan_right, float* left, float* right, size_t frames,
                         bool overwrite, HighPass&) {
    const __m128 gains = _mm_set1_ps(gain);
    const __m128 lefts = _mm_set1_ps(pan_left), rights = _mm_set1_ps(pan_right);
    size_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        const int32_t v0 = interpolated(memory, position);
        const int32_t v1 = interpolated(memory, position + step);
        const int32_t v2 = interpolated(memory, position + 2 * step);
        const int32_t v3 = interpolated(memory, position + 3 * step);
        position += 4 * step;
        const __m128 sample = _mm_mul_ps(_mm_cvtepi32_ps(_mm_setr_epi32(v0, v1, v2, v3)), gains);
        const __m128 l = overwrite ? _mm_setzero_ps() : _mm_loadu_ps(left + i);
        const __m128 r = overwrite ? _mm_setzero_ps() : _mm_loadu_ps(right + i);
        _mm_storeu_ps(left + i, _mm_add_ps(l, _mm_mul_ps(sample, lefts)));
        _mm_storeu_ps(right + i, _mm_add_ps(r, _mm_mul_ps(sample, rights)));
    }
    add_voice(memory, position, step, gain, pan_left, pan_right, left + i, right + i, frames - i,
              overwrite);
}

// Eight frames at a time. The positions are kept as 64-bit lanes, frames 0, 1, 4, 5 in one
// register and 2, 3, 6, 7 in the other, so that one shuffle within the 128-bit halves brings
// their high words (the addresses) and their low words (the fractions) into frame order.
//
// The two bytes to interpolate between come into the high half of each lane: when the eight
// frames' bytes lie within 16 bytes in memory order (NEAR: a step of at most 2 samples and no
// wrapping of the address), by a byte shuffle of 16 bytes loaded once; otherwise by a gather of
// 32 bits at each address. The interpolation is then taken in whole numbers, exactly.
// A group's eight interpolated samples, in units of 1/65536, from the eight positions held in
// a and b; the positions move on to the next group.
template <bool NEAR>
struct Groups {
    __m256i a, b;     // the positions, frames 0, 1, 4, 5 and 2, 3, 6, 7
    __m256i advance;  // eight steps, in each lane
    uint64_t eight;   // eight steps
    uint64_t lowest;  // the position of the group's lowest address

    __attribute__((target("avx2"), always_inline)) Groups(uint64_t p, uint64_t d) {
        a = _mm256_setr_epi64x(static_cast<long long>(p), static_cast<long long>(p + d),
                               static_cast<long long>(p + 4 * d),
                               static_cast<long long>(p + 5 * d));
        b = _mm256_setr_epi64x(static_cast<long long>(p + 2 * d), static_cast<long long>(p + 3 * d),
                               static_cast<long long>(p + 6 * d),
                               static_cast<long long>(p + 7 * d));
        eight = 8 * d;
        advance = _mm256_set1_epi64x(static_cast<long long>(eight));
        // The group's lowest address is its first frame's, or going backward its last's.
        lowest = p + (d >> 63 ? 7 * d : 0);
    }

    __attribute__((target("avx2"), always_inline)) __m256i next(const uint8_t* memory) {
        const __m256 af = _mm256_castsi256_ps(a), bf = _mm256_castsi256_ps(b);
        const __m256i high = _mm256_castps_si256(_mm256_shuffle_ps(af, bf, 0xDD));
        const __m256i low = _mm256_castps_si256(_mm256_shuffle_ps(af, bf, 0x88));
        __m256i bytes;  // s1 x 2^24 + s0 x 2^16, s0 as an unsigned byte
        if (NEAR) {
            // The control of the byte shuffle for a lane at r bytes from the lowest address:
            // bytes r and r + 1 into the lane's bytes 2 and 3, zeros below. As r < 16 it is the
            // difference of the low bytes of the two addresses, taken byte by byte: each lane's
            // low address byte is copied into its bytes 2 and 3 (low_byte_up), the lowest
            // address's is taken off, and the zeros' marks and 0, 1 are added (control_base).
            const __m256i low_byte_up =
                _mm256_setr_epi32(0x00008080, 0x04048080, 0x08088080, 0x0C0C8080, 0x00008080,
                                  0x04048080, 0x08088080, 0x0C0C8080);
            const __m256i control_base = _mm256_set1_epi32(0x01008080);
            const uint32_t address = static_cast<uint32_t>(lowest >> 32);
            const __m256i run = _mm256_broadcastsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(memory + address)));
            const __m256i lowest_bytes =
                _mm256_set1_epi32(static_cast<int>((address & 0xFFu) * 0x01010000u));
            const __m256i control = _mm256_add_epi8(
                _mm256_sub_epi8(_mm256_shuffle_epi8(high, low_byte_up), lowest_bytes),
                control_base);
            bytes = _mm256_shuffle_epi8(run, control);
        } else {
            const __m256i mask = _mm256_set1_epi32(static_cast<int>(ADDRESS_MASK));
            const __m256i pairs = _mm256_i32gather_epi32(reinterpret_cast<const int*>(memory),
                                                         _mm256_and_si256(high, mask), 1);
            bytes = _mm256_slli_epi32(pairs, 16);
        }
        a = _mm256_add_epi64(a, advance);
        b = _mm256_add_epi64(b, advance);
        lowest += eight;
        const __m256i first = _mm256_slli_epi32(bytes, 8);  // s0 x 2^24
        const __m256i difference =
            _mm256_sub_epi32(_mm256_srai_epi32(bytes, 24), _mm256_srai_epi32(first, 24));
        return _mm256_add_epi32(_mm256_srai_epi32(first, 8),  // s0 x 65536
                                _mm256_mullo_epi32(difference, _mm256_srli_epi32(low, 16)));
    }
};

// The groups of a stretch in two stages, so that more of the work is ready to run at any time:
// each turn takes the whole-number interpolation of the next group and the float work of this
// one.
template <bool NEAR, bool OVERWRITE>
__attribute__((target("avx2"), always_inline)) inline void voice_avx2_groups(
    const uint8_t* memory, uint64_t position, uint64_t step, float gain, float pan_left,
    float pan_right, float* left, float* right, size_t groups, HighPass& high_pass) {
    const __m256 gains = _mm256_set1_ps(gain);
    const __m256 lefts = _mm256_set1_ps(pan_left), rights = _mm256_set1_ps(pan_right);
    Groups<NEAR> positions(position, step);
    // Two steps of the high-pass with each group, while there are: a group's work takes about
    // as long as they wait on each other.
    const float* difference = high_pass.difference;
    float* out = high_pass.out;
    size_t steps = high_pass.steps;
    const __m128 poles = _mm_set1_ps(high_pass.pole);
    __m128 y = load_pair(high_pass.y);
    __m256i sum = positions.next(memory);
    for (size_t g = 0; g < groups; ++g, left += 8, right += 8) {
        if (steps >= 2) {
            y = high_pass_step(y, poles, difference, out);
            y = high_pass_step(y, poles, difference + 2, out + 2);
            difference += 4, out += 4, steps -= 2;
        }
        // not past the stretch: its last group's positions are the last the checks allow
        const __m256i next = g + 1 < groups ? positions.next(memory) : sum;
        const __m256 sample = _mm256_mul_ps(_mm256_cvtepi32_ps(sum), gains);
        const __m256 l = OVERWRITE ? _mm256_setzero_ps() : _mm256_loadu_ps(left);
        const __m256 r = OVERWRITE ? _mm256_setzero_ps() : _mm256_loadu_ps(right);
        _mm256_storeu_ps(left, _mm256_add_ps(l, _mm256_mul_ps(sample, lefts)));
        _mm256_storeu_ps(right, _mm256_add_ps(r, _mm256_mul_ps(sample, rights)));
        sum = next;
    }
    high_pass.difference = difference;
    high_pass.out = out;
    high_pass.steps = steps;
    store_pair(high_pass.y, y);
}

// Whether the frames from the position can take each group's bytes from one 16-byte load:
// steps of at most two samples, and no wrapping of the address.
inline bool near(uint64_t position, uint64_t step, size_t frames) {
    const uint64_t magnitude = step >> 63 ? 0 - step : step;
    const uint64_t last = position + (frames - 1) * step;
    return magnitude <= (uint64_t{2} << 32) && (position >> 32) <= ADDRESS_MASK &&
           (last >> 32) <= ADDRESS_MASK;
}

// The last frames of a stretch, fewer than eight, as a whole group: the lanes past the stretch
// add zeros, so their sums stay as they were (with overwrite they become zeros).
__attribute__((target("avx2"), always_inline)) inline void voice_avx2_last(
    const uint8_t* memory, uint64_t position, uint64_t step, float gain, float pan_left,
    float pan_right, float* left, float* right, size_t frames, bool overwrite) {
    const __m256 in_stretch = _mm256_castsi256_ps(_mm256_cmpgt_epi32(
        _mm256_set1_epi32(static_cast<int>(frames)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
    Groups<true> positions(position, step);
    const __m256 sample = _mm256_and_ps(
        _mm256_mul_ps(_mm256_cvtepi32_ps(positions.next(memory)), _mm256_set1_ps(gain)),
        in_stretch);
    const __m256 l = overwrite ? _mm256_setzero_ps() : _mm256_loadu_ps(left);
    const __m256 r = overwrite ? _mm256_setzero_ps() : _mm256_loadu_ps(right);
    _mm256_storeu_ps(left, _mm256_add_ps(l, _mm256_mul_ps(sample, _mm256_set1_ps(pan_left))));
    _mm256_storeu_ps(right, _mm256_add_ps(r, _mm256_mul_ps(sample, _mm256_set1_ps(pan_right))));
}

UNTRACED __attribute__((target("avx2"))) void voice_avx2(const uint8_t* memory, uint64_t position,
                                                         uint64_t step, float gain, float pan_left,
                                                         float pan_right, float* left, float* right,
                                                         size_t frames, bool overwrite,
                                                         HighPass& high_pass) {
    const size_t groups = frames / 8;
    if (groups > 0) {
        const bool close = near(position, step, 8 * groups);
#define KORVANE_VOICE_GROUPS(NEAR, OVERWRITE)                                                   \
    voice_avx2_groups<NEAR, OVERWRITE>(memory, position, step, gain, pan_left, pan_right, left, \
                                       right, groups, high_pass)
        if (close && overwrite) KORVANE_VOICE_GROUPS(true, true);
        else if (close) KORVANE_VOICE_GROUPS(true, false);
        else if (overwrite) KORVANE_VOICE_GROUPS(false, true);
        else KORVANE_VOICE_GROUPS(false, false);
#undef KORVANE_VOICE_GROUPS
    }
    const size_t done = 8 * groups;
    const uint64_t rest = position + done * step;
    const bool wide_rest = frames > done && near(rest, step, 8);
    if (wide_rest)
        voice_avx2_last(memory, rest, step, gain, pan_left, pan_right, left + done, right + done,
                        frames - done, overwrite);
    // back to code without the wide registers: their upper halves cleared, as the calling
    // convention expects, so that the narrower instructions after do not wait on them
    _mm256_zeroupper();
    if (!wide_rest)
        add_voice(memory, rest, step, gain, pan_left, pan_right, left + done, right + done,
                  frames - done, overwrite);
}

// The same sixteen frames at a time, where the CPU has AVX-512 with byte permutes: the
// positions in two registers of eight, the bytes of a near group (steps of at most two samples,
// so within 32 bytes) permuted out of one 32-byte load, the others gathered. The same whole
// numbers and float operations per frame as the paths above. The frames left after the last
// group of sixteen go through the AVX2 loop.
#define AVX512_VOICE __attribute__((target("avx2,avx512f,avx512bw,avx512vbmi")))

template <bool NEAR>
struct Groups16 {
    __m512i a, b;     // the positions of frames 0..7 and 8..15
    __m512i advance;  // sixteen steps, in each lane
    uint64_t sixteen;
    uint64_t lowest;  // the position of the group's lowest address

    AVX512_VOICE __attribute__((always_inline)) Groups16(uint64_t p, uint64_t d) {
        long long f[16];
        for (int i = 0; i < 16; ++i)
            f[i] = static_cast<long long>(p + static_cast<uint64_t>(i) * d);
        a = _mm512_loadu_si512(f);
        b = _mm512_loadu_si512(f + 8);
        sixteen = 16 * d;
        advance = _mm512_set1_epi64(static_cast<long long>(sixteen));
        lowest = p + (d >> 63 ? 15 * d : 0);
    }

    AVX512_VOICE __attribute__((always_inline)) __m512i next(const uint8_t* memory) {
        const __m512i odd =
            _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
        const __m512i even =
            _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
        const __m512i high = _mm512_permutex2var_epi32(a, odd, b);  // the addresses
        const __m512i low = _mm512_permutex2var_epi32(a, even, b);  // the fractions, on top
        __m512i bytes;  // s1 x 2^24 + s0 x 2^16, s0 as an unsigned byte
        if (NEAR) {
            // A lane at r bytes from the lowest address takes bytes r and r + 1 into its bytes 2
            // and 3; bytes 0 and 1 stay zero.
            const uint32_t address = static_cast<uint32_t>(lowest >> 32);
            const __m512i run = _mm512_castsi256_si512(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(memory + address)));
            const __m512i r = _mm512_sub_epi32(high, _mm512_set1_epi32(static_cast<int>(address)));
            const __m512i control = _mm512_add_epi32(
                _mm512_or_si512(_mm512_slli_epi32(r, 16), _mm512_slli_epi32(r, 24)),
                _mm512_set1_epi32(0x01000000));
            bytes = _mm512_maskz_permutexvar_epi8(0xCCCCCCCCCCCCCCCCull, control, run);
        } else {
            const __m512i mask = _mm512_set1_epi32(static_cast<int>(ADDRESS_MASK));
            const __m512i pairs = _mm512_i32gather_epi32(_mm512_and_si512(high, mask),
                                                         reinterpret_cast<const int*>(memory), 1);
            bytes = _mm512_slli_epi32(pairs, 16);
        }
        a = _mm512_add_epi64(a, advance);
        b = _mm512_add_epi64(b, advance);
        lowest += sixteen;
        const __m512i first = _mm512_slli_epi32(bytes, 8);  // s0 x 2^24
        const __m512i difference =
            _mm512_sub_epi32(_mm512_srai_epi32(bytes, 24), _mm512_srai_epi32(first, 24));
        return _mm512_add_epi32(_mm512_srai_epi32(first, 8),  // s0 x 65536
                                _mm512_mullo_epi32(difference, _mm512_srli_epi32(low, 16)));
    }
};

template <bool NEAR, bool OVERWRITE>
AVX512_VOICE __attribute__((always_inline)) inline void voice_avx512_groups(
    const uint8_t* memory, uint64_t position, uint64_t step, float gain, float pan_left,
    float pan_right, float* left, float* right, size_t groups, HighPass& high_pass) {
    const __m512 gains = _mm512_set1_ps(gain);
    const __m512 lefts = _mm512_set1_ps(pan_left), rights = _mm512_set1_ps(pan_right);
    Groups16<NEAR> positions(position, step);
    // Four steps of the high-pass with each group, while there are.
    const float* difference = high_pass.difference;
    float* out = high_pass.out;
    size_t steps = high_pass.steps;
    const __m128 poles = _mm_set1_ps(high_pass.pole);
    __m128 y = load_pair(high_pass.y);
    __m512i sum = positions.next(memory);
    for (size_t g = 0; g < groups; ++g, left += 16, right += 16) {
        if (steps >= 4) {
            for (int k = 0; k < 4; ++k)
                y = high_pass_step(y, poles, difference + 2 * k, out + 2 * k);
            difference += 8, out += 8, steps -= 4;
        }
        const __m512i next = g + 1 < groups ? positions.next(memory) : sum;
        const __m512 sample = _mm512_mul_ps(_mm512_cvtepi32_ps(sum), gains);
        const __m512 l = OVERWRITE ? _mm512_setzero_ps() : _mm512_loadu_ps(left);
        const __m512 r = OVERWRITE ? _mm512_setzero_ps() : _mm512_loadu_ps(right);
        _mm512_storeu_ps(left, _mm512_add_ps(l, _mm512_mul_ps(sample, lefts)));
        _mm512_storeu_ps(right, _mm512_add_ps(r, _mm512_mul_ps(sample, rights)));
        sum = next;
    }
    high_pass.difference = difference;
    high_pass.out = out;
    high_pass.steps = steps;
    store_pair(high_pass.y, y);
}

UNTRACED AVX512_VOICE void voice_avx512(const uint8_t* memory, uint64_t position, uint64_t step,
                                        float gain, float pan_left, float pan_right, float* left,
                                        float* right, size_t frames, bool overwrite,
                                        HighPass& high_pass) {
    const size_t groups = frames / 16;
    if (groups > 0) {
        const bool close = near(position, step, 16 * groups);  // within 32 bytes a group
#define KORVANE_VOICE_GROUPS(NEAR, OVERWRITE)                                                     \
    voice_avx512_groups<NEAR, OVERWRITE>(memory, position, step, gain, pan_left, pan_right, left, \
                                         right, groups, high_pass)
        if (close && overwrite) KORVANE_VOICE_GROUPS(true, true);
        else if (close) KORVANE_VOICE_GROUPS(true, false);
        else if (overwrite) KORVANE_VOICE_GROUPS(false, true);
        else KORVANE_VOICE_GROUPS(false, false);
#undef KORVANE_VOICE_GROUPS
    }
    const size_t done = 16 * groups;
    voice_avx2(memory, position + done * step, step, gain, pan_left, pan_right, left + done,
               right + done, frames - done, overwrite, high_pass);
}

// The output stage's wide steps eight frames at a time, in the same operations per frame.

// Eight frames' x - x' (left, right interleaved) from the sums; last holds the x of the frame
// before in its top lanes, and is left with the eighth frame's.
__attribute__((target("avx2"), always_inline)) inline void differences_group(
    const float* left, const float* right, __m256 scales, __m256& last, float* difference) {
    // each frame's pair moved up one frame, the last pair round to the front
    const __m256i up_one = _mm256_setr_epi32(6, 7, 0, 1, 2, 3, 4, 5);
    const __m256 l = _mm256_loadu_ps(left), r = _mm256_loadu_ps(right);
    const __m256 low = _mm256_unpacklo_ps(l, r), high = _mm256_unpackhi_ps(l, r);
    const __m256 x0 = _mm256_mul_ps(_mm256_permute2f128_ps(low, high, 0x20), scales);
    const __m256 x1 = _mm256_mul_ps(_mm256_permute2f128_ps(low, high, 0x31), scales);
    const __m256 up0 = _mm256_permutevar8x32_ps(x0, up_one);
    const __m256 up1 = _mm256_permutevar8x32_ps(x1, up_one);
    const __m256 before0 = _mm256_blend_ps(up0, _mm256_permutevar8x32_ps(last, up_one), 0x03);
    const __m256 before1 = _mm256_blend_ps(up1, up0, 0x03);
    _mm256_storeu_ps(difference, _mm256_sub_ps(x0, before0));
    _mm256_storeu_ps(difference + 8, _mm256_sub_ps(x1, before1));
    last = x1;
}

__attribute__((target("avx2"), always_inline)) inline __m256 last_of(const DcBlock& dc) {
    return _mm256_setr_ps(0, 0, 0, 0, 0, 0, dc.in[0], dc.in[1]);
}

__attribute__((target("avx2"), always_inline)) inline void keep_last(__m256 last, DcBlock& dc) {
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, last);
    dc.in[0] = lanes[6], dc.in[1] = lanes[7];
}

// Eight frames' y clamped and cut to 16-bit stereo.
__attribute__((target("avx2"), always_inline)) inline void to_stereo_group(const float* out,
                                                                           int16_t* stereo) {
    const __m256 low = _mm256_set1_ps(-32768.0f), high = _mm256_set1_ps(32767.0f);
    const __m256 y0 = _mm256_max_ps(_mm256_min_ps(_mm256_loadu_ps(out), high), low);
    const __m256 y1 = _mm256_max_ps(_mm256_min_ps(_mm256_loadu_ps(out + 8), high), low);
    const __m256i packed = _mm256_packs_epi32(_mm256_cvttps_epi32(y0), _mm256_cvttps_epi32(y1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(stereo), _mm256_permute4x64_epi64(packed, 0xD8));
}

UNTRACED __attribute__((target("avx2"))) void differences_avx2(const float* left,
                                                               const float* right, size_t frames,
                                                               float scale, DcBlock& dc,
                                                               float* difference) {
    const __m256 scales = _mm256_set1_ps(scale);
    __m256 last = last_of(dc);
    size_t i = 0;
    for (; i + 8 <= frames; i += 8)
        differences_group(left + i, right + i, scales, last, difference + 2 * i);
    keep_last(last, dc);
    _mm256_zeroupper();
    differences_plain(left + i, right + i, frames - i, scale, dc, difference + 2 * i);
}

UNTRACED __attribute__((target("avx2"))) void to_stereo_avx2(const float* out, size_t frames,
                                                             int16_t* stereo) {
    size_t i = 0;
    for (; i + 8 <= frames; i += 8) to_stereo_group(out + 2 * i, stereo + 2 * i);
    _mm256_zeroupper();
    to_stereo_plain(out + 2 * i, frames - i, stereo + 2 * i);
}

// The whole output stage of a block that nothing runs beside, eight frames at a time: the wide
// steps of the next group and the cut of the last run beside the high-pass steps of this one.
UNTRACED __attribute__((target("avx2"))) void output_avx2(const float* left, const float* right,
                                                          size_t frames, float scale, float pole,
                                                          DcBlock& dc, int16_t* stereo) {
    const __m256 scales = _mm256_set1_ps(scale);
    const __m128 poles = _mm_set1_ps(pole);
    __m256 last = last_of(dc);
    __m128 y = load_pair(dc.out);
    alignas(32) float difference[16], out[16];
    size_t i = 0;
    for (; i + 8 <= frames; i += 8) {
        differences_group(left + i, right + i, scales, last, difference);
        for (int k = 0; k < 8; ++k) y = high_pass_step(y, poles, difference + 2 * k, out + 2 * k);
        to_stereo_group(out, stereo + 2 * i);
    }
    keep_last(last, dc);
    store_pair(dc.out, y);
    _mm256_zeroupper();
    output_plain(left + i, right + i, frames - i, scale, pole, dc, stereo + 2 * i);
}

UNTRACED void differences_sse2(const float* left, const float* right, size_t frames, float scale,
                               DcBlock& dc, float* difference) {
    const __m128 scales = _mm_set1_ps(scale);
    __m128 in = _mm_setr_ps(0, 0, dc.in[0], dc.in[1]);  // the last frame before, in the high half
    size_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        const __m128 l = _mm_loadu_ps(left + i), r = _mm_loadu_ps(right + i);
        const __m128 x01 = _mm_mul_ps(_mm_unpacklo_ps(l, r), scales);  // L0 R0 L1 R1
        const __m128 x23 = _mm_mul_ps(_mm_unpackhi_ps(l, r), scales);  // L2 R2 L3 R3
        _mm_storeu_ps(difference + 2 * i, _mm_sub_ps(x01, _mm_shuffle_ps(in, x01, 0x4E)));
        _mm_storeu_ps(difference + 2 * i + 4, _mm_sub_ps(x23, _mm_shuffle_ps(x01, x23, 0x4E)));
        in = x23;
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, in);
    dc.in[0] = lanes[2], dc.in[1] = lanes[3];
    differences_plain(left + i, right + i, frames - i, scale, dc, difference + 2 * i);
}

UNTRACED void high_pass_sse2(HighPass& run) {
    const size_t steps = run.steps;
    const __m128 poles = _mm_set1_ps(run.pole);
    __m128 y = load_pair(run.y);
    for (size_t i = 0; i < steps; ++i)
        y = high_pass_step(y, poles, run.difference + 2 * i, run.out + 2 * i);
    store_pair(run.y, y);
    run.difference += 2 * steps;
    run.out += 2 * steps;
    run.steps = 0;
}

UNTRACED void to_stereo_sse2(const float* out, size_t frames, int16_t* stereo) {
    const __m128 low = _mm_set1_ps(-32768.0f), high = _mm_set1_ps(32767.0f);
    size_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        const __m128 y01 = _mm_max_ps(_mm_min_ps(_mm_loadu_ps(out + 2 * i), high), low);
        const __m128 y23 = _mm_max_ps(_mm_min_ps(_mm_loadu_ps(out + 2 * i + 4), high), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(stereo + 2 * i),
                         _mm_packs_epi32(_mm_cvttps_epi32(y01), _mm_cvttps_epi32(y23)));
    }
    to_stereo_plain(out + 2 * i, frames - i, stereo + 2 * i);
}

#endif

}  // namespace

UNTRACED void clear_sums(float* left, float* right, size_t frames) {
#ifdef GF1_X86
    const __m128 zero = _mm_setzero_ps();
    for (size_t i = 0; i < frames; i += 4) {
        _mm_storeu_ps(left + i, zero);
        _mm_storeu_ps(right + i, zero);
    }
#else
    std::fill(left, left + frames, 0.0f);
    std::fill(right, right + frames, 0.0f);
#endif
}

bool supported(Path path) {
    switch (path) {
        case Path::plain: return true;
#ifdef GF1_X86
        case Path::sse2: return true;
        case Path::avx2: __builtin_cpu_init(); return __builtin_cpu_supports("avx2");
        case Path::avx512:
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
                   __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
#endif
        default: return false;
    }
}

Kernels kernels(Path path) {
#ifdef GF1_X86
    if (path == Path::avx512 && supported(path))
        return {voice_avx512, {differences_avx2, high_pass_sse2, to_stereo_avx2, output_avx2}};
    if (path == Path::avx2 && supported(path))
        return {voice_avx2, {differences_avx2, high_pass_sse2, to_stereo_avx2, output_avx2}};
    if (path != Path::plain)
        return {voice_sse2,
                {differences_sse2, high_pass_sse2, to_stereo_sse2,
                 output_by_steps<differences_sse2, high_pass_sse2, to_stereo_sse2>}};
#endif
    (void)path;
    return {voice_plain, {differences_plain, high_pass_plain, to_stereo_plain, output_plain}};
}

Path best_path() {
    if (supported(Path::avx512)) return Path::avx512;
    if (supported(Path::avx2)) return Path::avx2;
    if (supported(Path::sse2)) return Path::sse2;
    return Path::plain;
}

}  // namespace platform::gf1_mixer
