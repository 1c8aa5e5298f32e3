// The sound chip's inner loops: a voice's samples interpolated, scaled and added to the block's
// sums, and the output stage that turns the sums into 16-bit stereo. Each comes as plain C++
// and, on x86-64, with SSE2, AVX2 and (the voices) AVX-512; the widest one the CPU has is chosen at run time. All of
// them give the same bits: they do the same float operations in the same order, one frame per
// lane.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::gf1_mixer {

constexpr uint32_t ADDRESS_MASK = (1u << 20) - 1;

// The DC-blocking high-pass of each side (previous input and output), kept between blocks.
struct DcBlock {
    float in[2] = {0, 0}, out[2] = {0, 0};
};

// The high-pass of a block, y = (x - x') + pole y' on each side, frame after frame: each step
// waits on the one before, so the steps are best run among other work that does not depend on
// them, and the processor does both at once.
struct HighPass {
    const float* difference = nullptr;  // x - x' of the next step, left and right
    float* out = nullptr;               // where its y goes, left and right
    size_t steps = 0;                   // the steps left
    float pole = 0;
    float y[2] = {0, 0};  // the last y of each side
};

// Adds frames of one stretch of a voice to left and right: a stretch has nothing to check
// inside, no loop end is passed and no ramp step falls within it, so gain and step stay as
// they are. With overwrite the sums are taken as zeros, not read (the first voice of a block:
// the sums need no clearing). The sums must have room for 7 frames past the stretch, which
// keep what they hold, or with overwrite may become zeros. On the way it may take steps of
// high_pass, which it leaves where it got to.
//   memory     card memory, followed by a copy of its first byte: the byte after the last
//              address is the first (the address wraps), and the interpolation reads it
//   position   of the first frame, in samples x 2^32
//   step       per frame, as a two's complement for a voice going backward
//   gain       volume gain / 65536: the interpolated sample comes in units of 1/65536
//   pan_left, pan_right: the pan law's sides / 128
using VoiceKernel = void (*)(const uint8_t* memory, uint64_t position, uint64_t step, float gain,
                             float pan_left, float pan_right, float* left, float* right,
                             size_t frames, bool overwrite, HighPass& high_pass);

// The output stage, y = x - x' + pole y' on each side, clamped and cut to 16 bits, in three
// steps so that the one that goes frame after frame, the high-pass, can run apart:
//   differences  scales the sums into x and gives x - x' for each frame (left, right
//                interleaved), keeping the last x in dc
//   high_pass    takes the steps of a high-pass that are left
//   to_stereo    clamps y and cuts it to 16-bit stereo (left, right interleaved)
// or all at once (whole), with the same bits, for a block that nothing runs beside: the
// frames' wide steps then run beside the high-pass.
struct OutputKernels {
    void (*differences)(const float* left, const float* right, size_t frames, float scale,
                        DcBlock& dc, float* difference);
    void (*high_pass)(HighPass& run);
    void (*to_stereo)(const float* out, size_t frames, int16_t* stereo);
    void (*whole)(const float* left, const float* right, size_t frames, float scale, float pole,
                  DcBlock& dc, int16_t* stereo);
};

// Clears the first frames of both sums, rounded up to a multiple of 4 (the arrays have room),
// with a few wide stores: the compiler's own block clear takes longer to start than this takes.
void clear_sums(float* left, float* right, size_t frames);

enum class Path { plain, sse2, avx2, avx512 };  // avx512: AVX-512 with byte permutes

struct Kernels {
    VoiceKernel voice;
    OutputKernels output;
};

bool supported(Path path);
Kernels kernels(Path path);
// The widest path this CPU runs.
Path best_path();

}  // namespace platform::gf1_mixer
