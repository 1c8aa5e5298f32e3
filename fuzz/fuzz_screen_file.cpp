// "kor005.dat" of any length and content through the expanded-memory screen cache and the copy
// of the menu picture to the screen.
#include <memory>

#include "fuzz/fuzz_pc.h"
#include "shell/menu_layout.h"
#include "shell/shell.h"

// Input: the file's length (3 bytes, up to a little over the full file), then the pattern the
// file repeats.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InputReader in(data, size);
    const uint32_t length = in.take(3) % (shell::SCREEN_FILE_BYTES + 20000);
    fuzz::write_tiled("kor005.dat", in.rest(), length);

    fuzz::FuzzPc& f = fuzz::reset_pc(1000);
    shell::Magazine* mag = &fuzz::made_anew<shell::Magazine>(*f.pc);
    f.pc->vbe_set_mode(0x101);
    try {
        shell::fill_screen_cache(*mag);
        display::copy_menu_screen(mag->display, mag->cache);
    } catch (const platform::ProgramExit&) {
        // a file too short ends the run with its message
    }
    return 0;
}
