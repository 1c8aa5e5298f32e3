// The sound chip's inner loops: a voice's samples interpolated, scaled and added to the block's
// sums, and the output stage that turns the sums into 16-bit stereo. Each comes as plain C++
// and, on x86-64, with SSE2 (the voices), AVX2 and (the voices) AVX-512; the widest one the CPU
// has is chosen at run time. All of them give the same bits: they do the same float operations
// in the same order, one frame per lane.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::gf1_mixer {

constexpr uint32_t ADDRESS_MASK = (1u << 20) - 1;

// The output's DC-blocking high-pass, y = (x - x') + pole y' on each side, taken in groups of
// eight frames counted from the last clearing of this state: within a group, the sums of the
// differences weighted by powers of the pole come from three shift-and-add steps (by one, two
// and four frames), and each frame's y is that plus its power of the pole times the y before
// the group. Only one multiply and add per group then waits on the group before. The steps only
// look back, so a group's first frames come out the same whether or not the rest is there: a
// group cut by the end of a mix is kept here and completed by the next.
constexpr size_t HIGH_PASS_GROUP = 8;

struct DcBlock {
    float in[2] = {0, 0};      // the last x of each side
    float before[2] = {0, 0};  // the y of each side before the group
    // The group's differences x - x' so far, each side; zeros from `filled` on.
    float group[2][HIGH_PASS_GROUP] = {};
    uint32_t filled = 0;
};

// The output stage's constants: the gain from sums to 16-bit units, and the pole's powers.
struct HighPassPoles {
    float scale;
    float shift[3];                // pole, pole^2, pole^4: the steps by one, two and four frames
    float power[HIGH_PASS_GROUP];  // pole^(k + 1) for the group's frame k
};
HighPassPoles high_pass_poles(float scale, float pole);

// Adds frames of one stretch of a voice to left and right: a stretch has nothing to check
// inside, no loop end is passed and no ramp step falls within it, so gain and step stay as
// they are. With overwrite the sums are taken as zeros, not read (the first voice of a block:
// the sums need no clearing). The sums must have room for 7 frames past the stretch, which
// keep what they hold, or with overwrite may become zeros.
//   memory     card memory, followed by a copy of its first byte: the byte after the last
//              address is the first (the address wraps), and the interpolation reads it
//   position   of the first frame, in samples x 2^32
//   step       per frame, as a two's complement for a voice going backward
//   gain       volume gain / 65536: the interpolated sample comes in units of 1/65536
//   pan_left, pan_right: the pan law's sides / 128
using VoiceKernel = void (*)(const uint8_t* memory, uint64_t position, uint64_t step, float gain,
                             float pan_left, float pan_right, float* left, float* right,
                             size_t frames, bool overwrite);

// The output stage: the sums scaled into x, the high-pass, and y clamped and cut to 16-bit
// stereo (left, right interleaved).
using OutputKernel = void (*)(const float* left, const float* right, size_t frames,
                              const HighPassPoles& poles, DcBlock& dc, int16_t* stereo);

// Clears the first frames of both sums, rounded up to a multiple of 4 (the arrays have room),
// with a few wide stores: the compiler's own block clear takes longer to start than this takes.
void clear_sums(float* left, float* right, size_t frames);

enum class Path { plain, sse2, avx2, avx512 };  // avx512: AVX-512 with byte permutes

struct Kernels {
    VoiceKernel voice;
    OutputKernel output;
};

bool supported(Path path);
Kernels kernels(Path path);
// The widest path this CPU runs.
Path best_path();

}  // namespace platform::gf1_mixer
