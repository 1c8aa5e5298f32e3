/*
 * Shows an LBM picture: main hands host::run_program the program's description, the view function
 * and tools::LBM_NAME, and returns its result as the exit code, while view passes the picture's
 * name on to tools::view_lbm with a function for its remarks.
 */
#include <iostream>

#include "host/run.h"
#include "tools/viewers.h"

namespace {

int view(platform::Pc& pc, const char* name) {
    // Remarks go to stderr under the program's name, each ended by a line feed, which keeps them
    // out of standard output.
    return tools::view_lbm(
        pc, name, [](const std::string& remark) { std::cerr << "lbmview: " << remark << "\n"; });
}

constexpr host::ProgramInfo LBMVIEW = {
    "lbmview",
    "usage: lbmview [FILE]\n"
    "Shows an LBM picture in 320x200 with 256 colours, to check artwork: FILE, or testgfx.lbm\n"
    "of the current directory. The picture is the chunky IFF form (\"PBM \"), 320x200, one byte\n"
    "per pixel, ByteRun1 packed, with a CMAP palette of 768 bytes; only the first 65535 bytes of\n"
    "the file are read. A file of another form is shown all the same, with one line about it on\n"
    "stderr; a file that cannot be read gives a message on the screen, and one line on stderr\n"
    "that names it and says why; one with no colour table or bitmap a message on the screen.\n\n"
    "Keys: Esc ends the program; other keys are ignored.\n",
    "FILE", false, false};  // no sound, and nothing written: runs without a start folder

}  // namespace

int main(int argc, char** argv) {
    return host::run_program(LBMVIEW, argc, argv, &view, tools::LBM_NAME);
}
