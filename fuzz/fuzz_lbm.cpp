// "testgfx.lbm" of any content through the LBM viewer: chunk search, ByteRun1 and colour map.
#include "fuzz/fuzz_viewers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz::run_viewer(&tools::run_lbmview, "testgfx.lbm", data, size);
}
