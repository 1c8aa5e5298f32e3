// What the processor offers beyond the build's baseline, for the loops that choose their widest
// path at run time.
#pragma once

namespace platform {

// AVX-512 with byte permutes (F, BW, VL and VBMI): 64 bytes looked up or moved in one
// instruction. False off x86.
inline bool cpu_has_avx512_byte_permutes() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
#else
    return false;
#endif
}

}  // namespace platform
