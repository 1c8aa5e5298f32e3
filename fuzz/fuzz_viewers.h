// The test viewers run whole on a picture file of any content; Esc is pressed at the first
// retrace, so the run ends as soon as the picture (or its error message) is shown.
#pragma once

#include "fuzz/fuzz_pc.h"
#include "tools/viewers.h"

namespace fuzz {

inline int run_viewer(int (*program)(platform::Pc&), const char* file, const uint8_t* data,
                      size_t size) {
    write_file(file, std::span<const uint8_t>(data, size));
    FuzzPc& f = reset_pc(100);
    f.host.on_retrace = [](platform::Pc& pc) { pc.key_event(0x01); };
    try {
        program(*f.pc);
    } catch (const platform::ProgramExit&) {
    }
    return 0;
}

}  // namespace fuzz
