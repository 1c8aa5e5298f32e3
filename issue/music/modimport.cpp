// modimport IN.mod OUT.mod: widens a standard 4-channel module to the magazine's 8-channel
// layout, or says why the magazine cannot play it.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "host/new_file.h"
#include "music/import.h"
#include "version.h"

int main(int argc, char** argv) {
    if (korvane::print_version("modimport", argc, argv)) return 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf(
                "usage: modimport IN.mod OUT.mod\n"
                "Widens a standard 4-channel module (M.K., M!K!, 4CHN or FLT4) to the magazine's\n"
                "8-channel layout, or says why the magazine cannot play it. What was converted,\n"
                "and what the player will ignore, is printed on stdout. The issue builder does\n"
                "this itself for the 4-channel modules in its --songs folder; songrender -f plays\n"
                "either form.\n"
                "  --help     this text\n"
                "  --version  the version\n");
            return 0;
        }
        if (argv[i][0] == '-' && argv[i][1] != '\0') {
            std::fprintf(stderr, "modimport: unknown option %s (--help tells more)\n", argv[i]);
            return 2;
        }
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: modimport IN.mod OUT.mod\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "modimport: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    try {
        music::ImportResult r = music::import_module(bytes);
        for (const std::string& note : r.notes) std::printf("%s: %s\n", argv[1], note.c_str());
        // The module goes under its name only when it is whole: a write that fails or is cut
        // short leaves nothing there, and an older file of the name as it was.
        host::OutputFile out(argv[2]);
        if (!out.write(r.module.data(), r.module.size()) || !out.commit()) {
            std::fprintf(stderr, "modimport: %s\n", out.error().c_str());
            return 1;
        }
    } catch (const music::ImportError& e) {
        std::fprintf(stderr, "modimport: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
