// Built with -ffp-contract=off: a multiply and an add fused into one would round differently
// from the plain code, and every path must give the same bits.
#include "platform/gf1_mixer.h"

#include <algorithm>

#include "platform/untraced.h"

#if defined(__x86_64__) || defined(__i386__)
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

UNTRACED void voice_plain(const uint8_t* memory, uint64_t position, uint64_t step, float gain,
                          float pan_left, float pan_right, float* left, float* right,
                          size_t frames) {
    for (size_t i = 0; i < frames; ++i) {
        const float sample = static_cast<float>(interpolated(memory, position)) * gain;
        left[i] += sample * pan_left;
        right[i] += sample * pan_right;
        position += step;
    }
}

// y = x - x' + pole y' on each side, then clamped and cut to 16 bits.
inline int16_t output_frame(float sum, float scale, float pole, float& in, float& out) {
    const float x = sum * scale;
    const float y = x - in + pole * out;
    in = x;
    out = y;
    return static_cast<int16_t>(std::clamp(y, -32768.0f, 32767.0f));
}

UNTRACED void output_plain(const float* left, const float* right, size_t frames, float scale,
                           float pole, DcBlock& dc, int16_t* stereo) {
    for (size_t i = 0; i < frames; ++i) {
        stereo[2 * i] = output_frame(left[i], scale, pole, dc.in[0], dc.out[0]);
        stereo[2 * i + 1] = output_frame(right[i], scale, pole, dc.in[1], dc.out[1]);
    }
}

#ifdef GF1_X86

// Four frames at a time: the samples fetched one by one, the float work on four lanes.
UNTRACED void voice_sse2(const uint8_t* memory, uint64_t position, uint64_t step, float gain,
                         float pan_left, float pan_right, float* left, float* right,
                         size_t frames) {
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
        _mm_storeu_ps(left + i, _mm_add_ps(_mm_loadu_ps(left + i), _mm_mul_ps(sample, lefts)));
        _mm_storeu_ps(right + i, _mm_add_ps(_mm_loadu_ps(right + i), _mm_mul_ps(sample, rights)));
    }
    voice_plain(memory, position, step, gain, pan_left, pan_right, left + i, right + i, frames - i);
}

// Eight frames at a time. The positions are kept as 64-bit lanes, frames 0, 1, 4, 5 in one
// register and 2, 3, 6, 7 in the other, so that one shuffle within the 128-bit halves brings
// their high words (the addresses) and their low words (the fractions) into frame order.
//
// The two bytes to interpolate between come into the high half of each lane: when the eight
// frames' bytes lie within 16 bytes in memory order (NEAR: a step of at most 2 samples and no
// wrapping of the address), by a byte shuffle of 16 bytes loaded once; otherwise by a gather of
// 32 bits at each address. The interpolation is then taken in whole numbers, exactly.
template <bool NEAR>
__attribute__((target("avx2"), always_inline)) inline void voice_avx2_groups(
    const uint8_t* memory, uint64_t position, uint64_t step, float gain, float pan_left,
    float pan_right, float* left, float* right, size_t groups) {
    const uint64_t p = position, d = step;
    __m256i a =
        _mm256_setr_epi64x(static_cast<long long>(p), static_cast<long long>(p + d),
                           static_cast<long long>(p + 4 * d), static_cast<long long>(p + 5 * d));
    __m256i b =
        _mm256_setr_epi64x(static_cast<long long>(p + 2 * d), static_cast<long long>(p + 3 * d),
                           static_cast<long long>(p + 6 * d), static_cast<long long>(p + 7 * d));
    const __m256i advance = _mm256_set1_epi64x(static_cast<long long>(8 * d));
    const __m256i mask = _mm256_set1_epi32(static_cast<int>(ADDRESS_MASK));
    const __m256 gains = _mm256_set1_ps(gain);
    const __m256 lefts = _mm256_set1_ps(pan_left), rights = _mm256_set1_ps(pan_right);
    // The group's lowest address is its first frame's, or going backward its last's.
    const bool backward = d >> 63;
    const __m256i lowest_lane = _mm256_set1_epi32(backward ? 7 : 0);
    const uint64_t lowest_frame = backward ? 7 * d : 0;
    // Control for a lane at r bytes from the lowest address: bytes r and r + 1 into the lane's
    // bytes 2 and 3, zeros below.
    const __m256i control_base = _mm256_set1_epi32(0x01008080);
    uint64_t group = p;  // the position of the group's first frame
    for (size_t g = 0; g < groups; ++g, left += 8, right += 8) {
        const __m256 af = _mm256_castsi256_ps(a), bf = _mm256_castsi256_ps(b);
        const __m256i high = _mm256_castps_si256(_mm256_shuffle_ps(af, bf, 0xDD));
        const __m256i low = _mm256_castps_si256(_mm256_shuffle_ps(af, bf, 0x88));
        __m256i bytes;  // s1 x 2^24 + s0 x 2^16, s0 as an unsigned byte
        if (NEAR) {
            const uint32_t lowest = static_cast<uint32_t>((group + lowest_frame) >> 32);
            const __m256i run = _mm256_broadcastsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(memory + lowest)));
            const __m256i offset =
                _mm256_sub_epi32(high, _mm256_permutevar8x32_epi32(high, lowest_lane));
            bytes = _mm256_shuffle_epi8(
                run,
                _mm256_add_epi32(
                    _mm256_slli_epi32(_mm256_mullo_epi16(offset, _mm256_set1_epi32(0x0101)), 16),
                    control_base));
        } else {
            const __m256i pairs = _mm256_i32gather_epi32(reinterpret_cast<const int*>(memory),
                                                         _mm256_and_si256(high, mask), 1);
            bytes = _mm256_slli_epi32(pairs, 16);
        }
        const __m256i first = _mm256_slli_epi32(bytes, 8);  // s0 x 2^24
        const __m256i difference =
            _mm256_sub_epi32(_mm256_srai_epi32(bytes, 24), _mm256_srai_epi32(first, 24));
        const __m256i sum =
            _mm256_add_epi32(_mm256_srai_epi32(first, 8),  // s0 x 65536
                             _mm256_mullo_epi32(difference, _mm256_srli_epi32(low, 16)));
        const __m256 sample = _mm256_mul_ps(_mm256_cvtepi32_ps(sum), gains);
        _mm256_storeu_ps(left, _mm256_add_ps(_mm256_loadu_ps(left), _mm256_mul_ps(sample, lefts)));
        _mm256_storeu_ps(right,
                         _mm256_add_ps(_mm256_loadu_ps(right), _mm256_mul_ps(sample, rights)));
        a = _mm256_add_epi64(a, advance);
        b = _mm256_add_epi64(b, advance);
        group += 8 * d;
    }
}

UNTRACED __attribute__((target("avx2"))) void voice_avx2(const uint8_t* memory, uint64_t position,
                                                         uint64_t step, float gain, float pan_left,
                                                         float pan_right, float* left, float* right,
                                                         size_t frames) {
    const size_t groups = frames / 8;
    if (groups > 0) {
        const uint64_t magnitude = step >> 63 ? 0 - step : step;
        const uint64_t last = position + (8 * groups - 1) * step;
        const bool near = magnitude <= (uint64_t{2} << 32) && (position >> 32) <= ADDRESS_MASK &&
                          (last >> 32) <= ADDRESS_MASK;
        if (near)
            voice_avx2_groups<true>(memory, position, step, gain, pan_left, pan_right, left, right,
                                    groups);
        else
            voice_avx2_groups<false>(memory, position, step, gain, pan_left, pan_right, left, right,
                                     groups);
        // back to code without the wide registers: their upper halves cleared, as the calling
        // convention expects, so that the narrower instructions after do not wait on them
        _mm256_zeroupper();
    }
    const size_t done = 8 * groups;
    voice_plain(memory, position + done * step, step, gain, pan_left, pan_right, left + done,
                right + done, frames - done);
}

// Both sides in the two low lanes of one register, four frames per round: the high-pass runs
// frame after frame (each output depends on the one before), the rest four frames at once.
UNTRACED void output_sse2(const float* left, const float* right, size_t frames, float scale,
                          float pole, DcBlock& dc, int16_t* stereo) {
    const __m128 scales = _mm_set1_ps(scale), poles = _mm_set1_ps(pole);
    const __m128 low = _mm_set1_ps(-32768.0f), high = _mm_set1_ps(32767.0f);
    __m128 in = _mm_setr_ps(dc.in[0], dc.in[1], 0, 0);
    __m128 out = _mm_setr_ps(dc.out[0], dc.out[1], 0, 0);
    size_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        const __m128 l = _mm_loadu_ps(left + i), r = _mm_loadu_ps(right + i);
        const __m128 x01 = _mm_mul_ps(_mm_unpacklo_ps(l, r), scales);  // L0 R0 L1 R1
        const __m128 x23 = _mm_mul_ps(_mm_unpackhi_ps(l, r), scales);  // L2 R2 L3 R3
        const __m128 d01 = _mm_sub_ps(x01, _mm_movelh_ps(in, x01));
        const __m128 d23 = _mm_sub_ps(x23, _mm_shuffle_ps(x01, x23, _MM_SHUFFLE(1, 0, 3, 2)));
        in = _mm_movehl_ps(in, x23);
        const __m128 y0 = _mm_add_ps(d01, _mm_mul_ps(poles, out));
        const __m128 y1 = _mm_add_ps(_mm_movehl_ps(d01, d01), _mm_mul_ps(poles, y0));
        const __m128 y2 = _mm_add_ps(d23, _mm_mul_ps(poles, y1));
        out = _mm_add_ps(_mm_movehl_ps(d23, d23), _mm_mul_ps(poles, y2));
        const __m128 y01 = _mm_max_ps(_mm_min_ps(_mm_movelh_ps(y0, y1), high), low);
        const __m128 y23 = _mm_max_ps(_mm_min_ps(_mm_movelh_ps(y2, out), high), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(stereo + 2 * i),
                         _mm_packs_epi32(_mm_cvttps_epi32(y01), _mm_cvttps_epi32(y23)));
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, in);
    dc.in[0] = lanes[0], dc.in[1] = lanes[1];
    _mm_store_ps(lanes, out);
    dc.out[0] = lanes[0], dc.out[1] = lanes[1];
    output_plain(left + i, right + i, frames - i, scale, pole, dc, stereo + 2 * i);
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
#endif
        default: return false;
    }
}

Kernels kernels(Path path) {
#ifdef GF1_X86
    if (path == Path::avx2 && supported(path)) return {voice_avx2, output_sse2};
    if (path != Path::plain) return {voice_sse2, output_sse2};
#endif
    (void)path;
    return {voice_plain, output_plain};
}

Path best_path() {
    if (supported(Path::avx2)) return Path::avx2;
    if (supported(Path::sse2)) return Path::sse2;
    return Path::plain;
}

}  // namespace platform::gf1_mixer
