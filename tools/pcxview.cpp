/*
 * Shows a PCX picture: main gives host::run_program the usage text and settings, the view function
 * and tools::PCX_NAME, and its result becomes the exit code, while view leaves the picture itself
 * to tools::view_pcx.
 */
#include <iostream>

#include "host/run.h"
#include "tools/viewers.h"

namespace {

int view(platform::Pc& pc, const char* name) {
    // The viewer reports through this function and so needs no knowledge of the program's name,
    // which is put before each remark here on its way to stderr.
    return tools::view_pcx(
        pc, name, [](const std::string& remark) { std::cerr << "pcxview: " << remark << "\n"; });
}

constexpr host::ProgramInfo PCXVIEW = {
    "pcxview",
    "usage: pcxview [FILE]\n"
    "Shows a PCX picture in 320x200 with 256 colours, to check artwork: FILE, or testgfx.pcx\n"
    "of the current directory. The picture is 320x200 with 8 bits in one plane, run-length\n"
    "coded, with the 256-colour palette in its last 768 bytes; only the first 65535 bytes of\n"
    "the file are read. A file of another form is shown all the same, with one line about it on\n"
    "stderr; a file that cannot be read gives a message on the screen, and one line on stderr\n"
    "that names it and says why.\n\n"
    "Keys: Esc ends the program; other keys are ignored.\n",
    "FILE", false, false};  // no sound, and nothing written: runs without a start folder

}  // namespace

int main(int argc, char** argv) {
    return host::run_program(PCXVIEW, argc, argv, &view, tools::PCX_NAME);
}
