// modimport IN.mod OUT.mod: widens a standard 4-channel module to the magazine's 8-channel
// layout, or says why the magazine cannot play it.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "issue/music/import.h"
#include "version.h"

int main(int argc, char** argv) {
    if (korvane::print_version("modimport", argc, argv)) return 0;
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
        issue::songs::ImportResult r = issue::songs::import_module(bytes);
        for (const std::string& note : r.notes) std::printf("%s: %s\n", argv[1], note.c_str());
        std::ofstream out(argv[2], std::ios::binary);
        out.write(reinterpret_cast<const char*>(r.module.data()),
                  static_cast<std::streamsize>(r.module.size()));
        if (!out) {
            std::fprintf(stderr, "modimport: cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const issue::songs::ImportError& e) {
        std::fprintf(stderr, "modimport: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
