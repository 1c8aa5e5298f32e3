// songcompose OUT.dat: composes the issue's seven songs and writes the song file.
#include <cstdio>
#include <exception>
#include <fstream>

#include "issue/music/songs.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: songcompose OUT.dat\n");
        return 2;
    }
    try {
        // All songs are composed before the output is opened, so a song that throws leaves an
        // existing file as it was.
        const std::vector<uint8_t> file = issue::songs::compose_song_file();
        std::ofstream out(argv[1], std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()),
                  static_cast<std::streamsize>(file.size()));
        // Covers a failed open as well: writing to a stream that never opened leaves it in the
        // failed state.
        if (!out) {
            std::fprintf(stderr, "songcompose: cannot write %s\n", argv[1]);
            return 1;
        }
        std::printf("%s: %zu bytes\n", argv[1], file.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "songcompose: %s\n", e.what());
        return 1;
    }
    return 0;
}
