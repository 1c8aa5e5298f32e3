// "testgfx.pcx" of any content through the PCX viewer: the runs and the palette at the end.
#include "fuzz/fuzz_viewers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz::run_viewer(&tools::run_pcxview, "testgfx.pcx", data, size);
}
