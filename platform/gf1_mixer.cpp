// Built with -ffp-contract=off: a multiply and an add fused into one would round differently
// from the plain code, and every path must give the same bits.
#include "platform/gf1_mixer.h"

#include <algorithm>

#include "platform/cpu_features.h"
#include "platform/untraced.h"

#if defined(__x86_64__) || defined(__i386__)
// GCC 12's AVX-512 headers start some results from an undefined register, which its own
// uninitialized checks then report inside the header.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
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

void voice_plain(const uint8_t* memory, uint64_t position, uint64_t step, float gain,
                 float pan_left, float pan_right, float* left, float* right, size_t frames,
                 bool overwrite) {
    add_voice(memory, position, step, gain, pan_left, pan_right, left, right, frames, overwrite);
}

// One side of a high-pass group: the differences' sums weighted by the pole's powers, by the
// three shift-and-add steps, and each frame's y from them and the y before the group.
void high_pass_group(const float* difference, float before, const HighPassPoles& poles, float* y) {
    float a[HIGH_PASS_GROUP];
    std::copy_n(difference, HIGH_PASS_GROUP, a);
    for (size_t s = 0; s < 3; ++s) {
        const size_t by = size_t{1} << s;
        float shifted[HIGH_PASS_GROUP];
        for (size_t k = 0; k < HIGH_PASS_GROUP; ++k) shifted[k] = k >= by ? a[k - by] : 0.0f;
        for (size_t k = 0; k < HIGH_PASS_GROUP; ++k) a[k] = a[k] + poles.shift[s] * shifted[k];
    }
    for (size_t k = 0; k < HIGH_PASS_GROUP; ++k) y[k] = a[k] + poles.power[k] * before;
}

inline int16_t cut(float y) { return static_cast<int16_t>(std::clamp(y, -32768.0f, 32767.0f)); }

// The frames of the group that dc holds, as many as there are up to its end: their differences
// join the group's, which is then taken whole. Returns the frames it took.
size_t output_group_plain(const float* left, const float* right, size_t frames,
                          const HighPassPoles& poles, DcBlock& dc, int16_t* stereo) {
    const size_t from = dc.filled;
    const size_t n = std::min(HIGH_PASS_GROUP - from, frames);
    const bool ends = from + n == HIGH_PASS_GROUP;
    const float* sums[2] = {left, right};
    for (int c = 0; c < 2; ++c) {
        for (size_t k = 0; k < n; ++k) {
            const float x = sums[c][k] * poles.scale;
            dc.group[c][from + k] = x - dc.in[c];
            dc.in[c] = x;
        }
        float y[HIGH_PASS_GROUP];
        high_pass_group(dc.group[c], dc.before[c], poles, y);
        for (size_t k = 0; k < n; ++k) stereo[2 * k + c] = cut(y[from + k]);
        if (ends) dc.before[c] = y[HIGH_PASS_GROUP - 1];
    }
    if (ends) std::fill_n(&dc.group[0][0], 2 * HIGH_PASS_GROUP, 0.0f);
    dc.filled = ends ? 0 : static_cast<uint32_t>(from + n);
    return n;
}

UNTRACED void output_plain(const float* left, const float* right, size_t frames,
                           const HighPassPoles& poles, DcBlock& dc, int16_t* stereo) {
    for (size_t i = 0; i < frames;)
        i += output_group_plain(left + i, right + i, frames - i, poles, dc, stereo + 2 * i);
}

#ifdef GF1_X86

// Four frames at a time: the samples fetched one by one, the float work on four lanes.
UNTRACED void voice_sse2(const uint8_t* memory, uint64_t position, uint64_t step, float gain,
                         float pan_left, float pan_right, float* left, float* right, size_t frames,
                         bool overwrite) {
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
    float pan_right, float* left, float* right, size_t groups) {
    const __m256 gains = _mm256_set1_ps(gain);
    const __m256 lefts = _mm256_set1_ps(pan_left), rights = _mm256_set1_ps(pan_right);
    Groups<NEAR> positions(position, step);
    __m256i sum = positions.next(memory);
    for (size_t g = 0; g < groups; ++g, left += 8, right += 8) {
        // not past the stretch: its last group's positions are the last the checks allow
        const __m256i next = g + 1 < groups ? positions.next(memory) : sum;
        const __m256 sample = _mm256_mul_ps(_mm256_cvtepi32_ps(sum), gains);
        const __m256 l = OVERWRITE ? _mm256_setzero_ps() : _mm256_loadu_ps(left);
        const __m256 r = OVERWRITE ? _mm256_setzero_ps() : _mm256_loadu_ps(right);
        _mm256_storeu_ps(left, _mm256_add_ps(l, _mm256_mul_ps(sample, lefts)));
        _mm256_storeu_ps(right, _mm256_add_ps(r, _mm256_mul_ps(sample, rights)));
        sum = next;
    }
}

// Whether the frames from the position can take each group's bytes from one load: steps of at
// most `samples` samples, and no wrapping of the address.
inline bool near(uint64_t position, uint64_t step, size_t frames, uint64_t samples = 2) {
    const uint64_t magnitude = step >> 63 ? 0 - step : step;
    const uint64_t last = position + (frames - 1) * step;
    return magnitude <= (samples << 32) && (position >> 32) <= ADDRESS_MASK &&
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
                                                         size_t frames, bool overwrite) {
    const size_t groups = frames / 8;
    if (groups > 0) {
        const bool close = near(position, step, 8 * groups);
#define KORVANE_VOICE_GROUPS(NEAR, OVERWRITE)                                                   \
    voice_avx2_groups<NEAR, OVERWRITE>(memory, position, step, gain, pan_left, pan_right, left, \
                                       right, groups)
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
// positions in two registers of eight, the bytes of a near group (steps of at most four samples,
// so within 64 bytes) permuted out of one 64-byte load, the others gathered. The same whole
// numbers and float operations per frame as the paths above. The frames left after the last
// group of sixteen are one masked group where they are near, else go through the AVX2 loop.
#define AVX512_VOICE __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi")))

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
            const __m512i run = _mm512_loadu_si512(memory + address);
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
    float pan_right, float* left, float* right, size_t groups) {
    const __m512 gains = _mm512_set1_ps(gain);
    const __m512 lefts = _mm512_set1_ps(pan_left), rights = _mm512_set1_ps(pan_right);
    Groups16<NEAR> positions(position, step);
    __m512i sum = positions.next(memory);
    for (size_t g = 0; g < groups; ++g, left += 16, right += 16) {
        const __m512i next = g + 1 < groups ? positions.next(memory) : sum;
        const __m512 sample = _mm512_mul_ps(_mm512_cvtepi32_ps(sum), gains);
        const __m512 l = OVERWRITE ? _mm512_setzero_ps() : _mm512_loadu_ps(left);
        const __m512 r = OVERWRITE ? _mm512_setzero_ps() : _mm512_loadu_ps(right);
        _mm512_storeu_ps(left, _mm512_add_ps(l, _mm512_mul_ps(sample, lefts)));
        _mm512_storeu_ps(right, _mm512_add_ps(r, _mm512_mul_ps(sample, rights)));
        sum = next;
    }
}

UNTRACED AVX512_VOICE void voice_avx512(const uint8_t* memory, uint64_t position, uint64_t step,
                                        float gain, float pan_left, float pan_right, float* left,
                                        float* right, size_t frames, bool overwrite) {
    const size_t groups = frames / 16;
    if (groups > 0) {
        const bool close = near(position, step, 16 * groups, 4);  // within 64 bytes a group
#define KORVANE_VOICE_GROUPS(NEAR, OVERWRITE)                                                     \
    voice_avx512_groups<NEAR, OVERWRITE>(memory, position, step, gain, pan_left, pan_right, left, \
                                         right, groups)
        if (close && overwrite) KORVANE_VOICE_GROUPS(true, true);
        else if (close) KORVANE_VOICE_GROUPS(true, false);
        else if (overwrite) KORVANE_VOICE_GROUPS(false, true);
        else KORVANE_VOICE_GROUPS(false, false);
#undef KORVANE_VOICE_GROUPS
    }
    const size_t done = 16 * groups;
    const uint64_t rest = position + done * step;
    if (frames > done && near(rest, step, 16, 4)) {
        // The last frames, fewer than sixteen, as one near group whose lanes past the stretch
        // neither read nor write the sums.
        const auto in_stretch = static_cast<__mmask16>((1u << (frames - done)) - 1);
        Groups16<true> positions(rest, step);
        const __m512 sample =
            _mm512_mul_ps(_mm512_cvtepi32_ps(positions.next(memory)), _mm512_set1_ps(gain));
        const __m512 l = _mm512_maskz_loadu_ps(overwrite ? 0 : in_stretch, left + done);
        const __m512 r = _mm512_maskz_loadu_ps(overwrite ? 0 : in_stretch, right + done);
        _mm512_mask_storeu_ps(left + done, in_stretch,
                              _mm512_add_ps(l, _mm512_mul_ps(sample, _mm512_set1_ps(pan_left))));
        _mm512_mask_storeu_ps(right + done, in_stretch,
                              _mm512_add_ps(r, _mm512_mul_ps(sample, _mm512_set1_ps(pan_right))));
        _mm256_zeroupper();
        return;
    }
    voice_avx2(memory, rest, step, gain, pan_left, pan_right, left + done, right + done,
               frames - done, overwrite);
}

// The output stage eight frames at a time, each side's group in one register: the same
// operations per frame as the plain code. A group that an earlier mix began, and the frames after
// the last whole group, go through the plain code.
#define AVX2_OUTPUT __attribute__((target("avx2"), always_inline)) inline

// The lanes moved up by `by` (a multiple of four bytes), with `below`'s top lanes coming in.
template <int BYTES>
AVX2_OUTPUT __m256 lanes_up(__m256 a, __m256 below) {
    // low half: below's high half; high half: a's low half
    const __m256 t = _mm256_permute2f128_ps(a, below, 0x03);
    return _mm256_castsi256_ps(
        _mm256_alignr_epi8(_mm256_castps_si256(a), _mm256_castps_si256(t), 16 - BYTES));
}

// One side's group, up to the y before it: the differences from the sums (the x of the frame
// before in x_before's top lane, which becomes this group's x), then the three steps.
AVX2_OUTPUT __m256 side_group(const float* sums, __m256 scale, __m256& x_before, __m256 shift1,
                              __m256 shift2, __m256 shift4) {
    const __m256 zero = _mm256_setzero_ps();
    const __m256 x = _mm256_mul_ps(_mm256_loadu_ps(sums), scale);
    __m256 a = _mm256_sub_ps(x, lanes_up<4>(x, x_before));
    x_before = x;
    a = _mm256_add_ps(a, _mm256_mul_ps(shift1, lanes_up<4>(a, zero)));
    a = _mm256_add_ps(a, _mm256_mul_ps(shift2, lanes_up<8>(a, zero)));
    return _mm256_add_ps(a, _mm256_mul_ps(shift4, _mm256_permute2f128_ps(a, a, 0x08)));
}

AVX2_OUTPUT __m256i cut_group(__m256 y) {
    const __m256 low = _mm256_set1_ps(-32768.0f), high = _mm256_set1_ps(32767.0f);
    return _mm256_cvttps_epi32(_mm256_max_ps(_mm256_min_ps(y, high), low));
}

UNTRACED __attribute__((target("avx2"))) void output_avx2(const float* left, const float* right,
                                                          size_t frames, const HighPassPoles& poles,
                                                          DcBlock& dc, int16_t* stereo) {
    size_t i = dc.filled != 0 ? output_group_plain(left, right, frames, poles, dc, stereo) : 0;
    const size_t groups = (frames - i) / HIGH_PASS_GROUP;
    if (groups > 0) {
        const __m256 scale = _mm256_set1_ps(poles.scale);
        const __m256 shift1 = _mm256_set1_ps(poles.shift[0]);
        const __m256 shift2 = _mm256_set1_ps(poles.shift[1]);
        const __m256 shift4 = _mm256_set1_ps(poles.shift[2]);
        const __m256 power = _mm256_loadu_ps(poles.power);
        const __m128 last_power = _mm_set1_ps(poles.power[HIGH_PASS_GROUP - 1]);
        // the words of a group's left and right, as the pack leaves them, into frame order
        const __m256i interleave =
            _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8, 9, 2, 3,
                             10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
        __m256 x_left = _mm256_set1_ps(dc.in[0]), x_right = _mm256_set1_ps(dc.in[1]);
        // the y of each side before the group: left in lanes 0 and 1, right in 2 and 3
        __m128 before = _mm_setr_ps(dc.before[0], dc.before[0], dc.before[1], dc.before[1]);
        for (size_t g = 0; g < groups; ++g, i += HIGH_PASS_GROUP) {
            const __m256 a_left = side_group(left + i, scale, x_left, shift1, shift2, shift4);
            const __m256 a_right = side_group(right + i, scale, x_right, shift1, shift2, shift4);
            const __m256 y_left =
                _mm256_add_ps(a_left, _mm256_mul_ps(power, _mm256_broadcastss_ps(before)));
            const __m256 y_right = _mm256_add_ps(
                a_right,
                _mm256_mul_ps(power, _mm256_broadcastss_ps(_mm_movehl_ps(before, before))));
            // the only step that waits on the group before: the last frame's y of each side
            const __m128 a_last = _mm_shuffle_ps(_mm256_extractf128_ps(a_left, 1),
                                                 _mm256_extractf128_ps(a_right, 1), 0xFF);
            before = _mm_add_ps(a_last, _mm_mul_ps(last_power, before));
            const __m256i words = _mm256_packs_epi32(cut_group(y_left), cut_group(y_right));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(stereo + 2 * i),
                                _mm256_shuffle_epi8(words, interleave));
        }
        alignas(32) float lanes[HIGH_PASS_GROUP];
        _mm256_store_ps(lanes, x_left);
        dc.in[0] = lanes[HIGH_PASS_GROUP - 1];
        _mm256_store_ps(lanes, x_right);
        dc.in[1] = lanes[HIGH_PASS_GROUP - 1];
        alignas(16) float sides[4];
        _mm_store_ps(sides, before);
        dc.before[0] = sides[0], dc.before[1] = sides[2];
    }
    _mm256_zeroupper();
    if (i < frames) output_plain(left + i, right + i, frames - i, poles, dc, stereo + 2 * i);
}

// The output stage where the CPU has AVX-512: a group's frames in one register, left and right
// interleaved as the output has them, each move of the lanes one shift. A group that an earlier
// mix began, or that the mix ends inside, is taken with masks for the frames it has.
#define AVX512_OUTPUT AVX512_VOICE __attribute__((always_inline))

struct Output512 {
    __m512 scale, shift1, shift2, shift4, power;
    __m128 last_power;

    AVX512_OUTPUT explicit Output512(const HighPassPoles& poles) {
        scale = _mm512_set1_ps(poles.scale);
        shift1 = _mm512_set1_ps(poles.shift[0]);
        shift2 = _mm512_set1_ps(poles.shift[1]);
        shift4 = _mm512_set1_ps(poles.shift[2]);
        const __m256 powers = _mm256_loadu_ps(poles.power);
        power = interleaved(_mm512_castps256_ps512(powers), _mm512_castps256_ps512(powers));
        last_power = _mm_set1_ps(poles.power[HIGH_PASS_GROUP - 1]);
    }

    // The eight frames of each side's low lanes, left and right interleaved.
    static AVX512_OUTPUT __m512 interleaved(__m512 left, __m512 right) {
        const __m512i frames =
            _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
        return _mm512_permutex2var_ps(left, frames, right);
    }
    static AVX512_OUTPUT __m512 sides(const float* left, const float* right) {
        return interleaved(_mm512_castps256_ps512(_mm256_loadu_ps(left)),
                           _mm512_castps256_ps512(_mm256_loadu_ps(right)));
    }
    // The frames moved up by one, the frame below the first from `below`'s last.
    static AVX512_OUTPUT __m512 up_one(__m512 a, __m512 below) {
        return _mm512_castsi512_ps(
            _mm512_alignr_epi32(_mm512_castps_si512(a), _mm512_castps_si512(below), 14));
    }
    // The frames moved up by FRAMES, zeros coming in.
    template <int FRAMES>
    static AVX512_OUTPUT __m512 up(__m512 a) {
        return _mm512_castsi512_ps(
            _mm512_alignr_epi32(_mm512_castps_si512(a), _mm512_setzero_si512(), 16 - 2 * FRAMES));
    }
    // The three steps over a group's differences.
    AVX512_OUTPUT __m512 steps(__m512 a) const {
        a = _mm512_add_ps(a, _mm512_mul_ps(shift1, up<1>(a)));
        a = _mm512_add_ps(a, _mm512_mul_ps(shift2, up<2>(a)));
        return _mm512_add_ps(a, _mm512_mul_ps(shift4, up<4>(a)));
    }
    // The group's y from its steps and the y before it of each side, in lanes 0 and 1.
    AVX512_OUTPUT __m512 y(__m512 a, __m128 before) const {
        return _mm512_add_ps(a, _mm512_mul_ps(power, each(before)));
    }
    // The last frame's left and right, in lanes 0 and 1.
    static AVX512_OUTPUT __m128 last(__m512 a) {
        const __m128 top = _mm512_extractf32x4_ps(a, 3);
        return _mm_movehl_ps(top, top);
    }
    // The frames' y cut to 16 bits. The conversion saturates, as the clamp of the plain code
    // does: their results differ only from 2^31 on, and y stays far below (twice the largest
    // x, whose 32 voices give at most 32 x 20479).
    static AVX512_OUTPUT __m256i cut(__m512 y) {
        return _mm512_cvtsepi32_epi16(_mm512_cvttps_epi32(y));
    }
    // A left and right pair, in lanes 0 and 1; and in every pair of lanes.
    static AVX512_OUTPUT __m128 pair(const float* pair) {
        return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pair)));
    }
    static AVX512_OUTPUT __m512 each(__m128 pair) {
        return _mm512_castpd_ps(_mm512_broadcastsd_pd(_mm_castps_pd(pair)));
    }
    static AVX512_OUTPUT void keep_pair(float* pair, __m128 value) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pair), _mm_castps_si128(value));
    }

    // The frames of the group that dc holds, up to its end or the mix's: the frames before
    // them come from dc's differences, those after are zeros. Returns the frames it took.
    AVX512_OUTPUT size_t part(const float* left, const float* right, size_t frames, DcBlock& dc,
                              int16_t* stereo) const {
        const size_t from = dc.filled;
        const size_t n = std::min(HIGH_PASS_GROUP - from, frames);
        const auto taken = static_cast<__mmask8>(((1u << n) - 1) << from);
        const auto lanes = static_cast<__mmask16>(((1u << 2 * n) - 1) << 2 * from);
        const auto first = static_cast<__mmask16>(3u << 2 * from);
        const __m512 x = _mm512_mul_ps(
            interleaved(_mm512_castps256_ps512(_mm256_maskz_loadu_ps(taken, left - from)),
                        _mm512_castps256_ps512(_mm256_maskz_loadu_ps(taken, right - from))),
            scale);
        const __m512 in = each(pair(dc.in));
        const __m512 x_before = _mm512_mask_blend_ps(first, up_one(x, in), in);
        const __m512 kept = interleaved(_mm512_loadu_ps(&dc.group[0][0]),
                                        _mm512_castps256_ps512(_mm256_loadu_ps(dc.group[1])));
        const __m512 difference = _mm512_mask_sub_ps(kept, lanes, x, x_before);
        const __m128 before = pair(dc.before);
        const __m512 a = steps(difference);
        _mm256_mask_storeu_epi32(stereo - 2 * from, taken, cut(y(a, before)));
        const __m512i last_x = _mm512_set1_epi32(static_cast<int>(2 * (from + n - 1)));
        keep_pair(dc.in, _mm512_castps512_ps128(_mm512_permutexvar_ps(
                             _mm512_add_epi32(last_x, _mm512_setr_epi32(0, 1, 0, 0, 0, 0, 0, 0, 0,
                                                                        0, 0, 0, 0, 0, 0, 0)),
                             x)));
        if (from + n < HIGH_PASS_GROUP) {
            const __m512i sides =
                _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
            _mm512_storeu_ps(&dc.group[0][0], _mm512_permutexvar_ps(sides, difference));
            dc.filled = static_cast<uint32_t>(from + n);
        } else {
            keep_pair(dc.before, _mm_add_ps(last(a), _mm_mul_ps(last_power, before)));
            _mm512_storeu_ps(&dc.group[0][0], _mm512_setzero_ps());
            dc.filled = 0;
        }
        return n;
    }
};

UNTRACED AVX512_VOICE void output_avx512(const float* left, const float* right, size_t frames,
                                         const HighPassPoles& poles, DcBlock& dc, int16_t* stereo) {
    const Output512 out(poles);
    size_t i = dc.filled != 0 ? out.part(left, right, frames, dc, stereo) : 0;
    const size_t groups = (frames - i) / HIGH_PASS_GROUP;
    if (groups > 0) {
        __m512 x_before = Output512::each(Output512::pair(dc.in));
        __m128 before = Output512::pair(dc.before);
        for (size_t g = 0; g < groups; ++g, i += HIGH_PASS_GROUP) {
            const __m512 x = _mm512_mul_ps(Output512::sides(left + i, right + i), out.scale);
            const __m512 a = out.steps(_mm512_sub_ps(x, Output512::up_one(x, x_before)));
            x_before = x;
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(stereo + 2 * i),
                                Output512::cut(out.y(a, before)));
            // the only step that waits on the group before: each side's last y
            before = _mm_add_ps(Output512::last(a), _mm_mul_ps(out.last_power, before));
        }
        Output512::keep_pair(dc.in, Output512::last(x_before));
        Output512::keep_pair(dc.before, before);
    }
    if (i < frames) out.part(left + i, right + i, frames - i, dc, stereo + 2 * i);
    _mm256_zeroupper();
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
        case Path::avx512: return supported(Path::avx2) && cpu_has_avx512_byte_permutes();
#endif
        default: return false;
    }
}

HighPassPoles high_pass_poles(float scale, float pole) {
    HighPassPoles poles{scale, {pole, pole * pole, 0}, {}};
    poles.shift[2] = poles.shift[1] * poles.shift[1];
    poles.power[0] = pole;
    for (size_t k = 1; k < HIGH_PASS_GROUP; ++k) poles.power[k] = poles.power[k - 1] * pole;
    return poles;
}

Kernels kernels(Path path) {
#ifdef GF1_X86
    if (path == Path::avx512 && supported(path)) return {voice_avx512, output_avx512};
    if (path == Path::avx2 && supported(path)) return {voice_avx2, output_avx2};
    if (path != Path::plain) return {voice_sse2, output_plain};
#endif
    (void)path;
    return {voice_plain, output_plain};
}

Path best_path() {
    if (supported(Path::avx512)) return Path::avx512;
    if (supported(Path::avx2)) return Path::avx2;
    if (supported(Path::sse2)) return Path::sse2;
    return Path::plain;
}

}  // namespace platform::gf1_mixer
