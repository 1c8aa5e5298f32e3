// songrender: plays a song of the magazine through its own player and the sound chip stand-in,
// with no window and no audio device, and writes what the card would have sounded like to a
// WAV file. For listening to and measuring the issue's songs, or a module of one's own.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/issue_folder.h"
#include "host/wav.h"
#include "music/offline_song.h"
#include "version.h"

namespace {

constexpr size_t CHUNK_FRAMES = platform::AUDIO_RATE / 100;  // 10 ms, as an audio device asks

void usage() {
    std::fputs(
        "usage: songrender [-s SONG | -o OFFSET] [-f FILE] [-t SECONDS] OUT.wav\n"
        "Renders a song through the magazine's player and sound chip to a 48 kHz 16-bit stereo\n"
        "WAV file.\n"
        "  -s SONG     song 1..7 of the song file (the menu keys F1..F7), default 1\n"
        "  -o OFFSET   byte offset of a module in FILE instead (decimal, or hex with 0x)\n"
        "  -f FILE     the song file, or a module file, default the issue's kor004.dat\n"
        "  -t SECONDS  how long to render, default 60\n",
        stderr);
}

bool parse_number(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0' && out >= 0;
}

bool parse_offset(const char* text, uint32_t& out) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 0);
    if (end == text || *end != '\0' || v > 0xFFFFFFFFull || text[0] == '-') return false;
    out = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (korvane::print_version("songrender", argc, argv)) return 0;
    int song = 1;
    bool have_offset = false;
    uint32_t offset = 0;
    std::string file;  // none: the issue's song file
    double seconds = 60;
    int opt;
    while ((opt = getopt(argc, argv, "s:o:f:t:h")) != -1) {
        switch (opt) {
        case 's':
            song = std::atoi(optarg);
            if (song < 1 || song > 7) {
                std::fprintf(stderr, "songrender: song %s: the song file holds songs 1 to 7\n",
                             optarg);
                return 2;
            }
            break;
        case 'o':
            if (!parse_offset(optarg, offset)) {
                std::fprintf(stderr, "songrender: bad offset %s\n", optarg);
                return 2;
            }
            have_offset = true;
            break;
        case 'f': file = optarg; break;
        case 't':
            if (!parse_number(optarg, seconds)) {
                std::fprintf(stderr, "songrender: bad number of seconds %s\n", optarg);
                return 2;
            }
            break;
        default: usage(); return opt == 'h' ? 0 : 2;
        }
    }
    if (optind + 1 != argc) {
        usage();
        return 2;
    }
    const std::string out_path = argv[optind];
    if (!have_offset) offset = music::SONG_OFFSETS[song - 1];

    // The song file is opened as a DOS file of the PC's current directory; the issue's song
    // file where the magazine finds it: here, else in the issue folder.
    const bool issue_song = file.empty();
    if (issue_song) file = "kor004.dat";
    const std::filesystem::path path = std::filesystem::absolute(file);
    music::OfflineSong player(path.parent_path());
    host::IssueFolder issue;
    if (issue_song) {
        issue = host::find_issue_folder(path.parent_path(), std::getenv("MAGAZINE_ISSUE"),
                                        host::running_program());
        player.pc().read_through(issue.folder);
    }
    music::Music& m = player.music();
    const music::LoadStatus status = player.load(path.filename().string(), offset);
    if (status == music::LOAD_OPEN_FAILED) {
        std::fprintf(stderr, "songrender: cannot open %s\n", file.c_str());
        if (issue_song) std::fprintf(stderr, "%s\n", host::issue_not_found("songrender", issue).c_str());
        return 1;
    }
    if (status == music::LOAD_NO_MEMORY) {
        std::fprintf(stderr, "songrender: the song's %d patterns do not fit the PC's memory\n",
                     m.song.pattern_count);
        return 1;
    }

    host::WavWriter wav(out_path, platform::AUDIO_RATE);
    if (!wav.ok()) {
        std::fprintf(stderr, "songrender: cannot write %s\n", out_path.c_str());
        return 1;
    }
    player.start();
    const bool terminal = isatty(fileno(stderr));
    const size_t frames = static_cast<size_t>(seconds * platform::AUDIO_RATE + 0.5);
    std::vector<int16_t> chunk(2 * CHUNK_FRAMES);
    int shown = -1;
    for (size_t done = 0; done < frames;) {
        const size_t n = std::min(CHUNK_FRAMES, frames - done);
        player.render(chunk.data(), n);
        wav.write(chunk.data(), n);
        done += n;
        const int second = static_cast<int>(done / platform::AUDIO_RATE);
        if (terminal && second != shown) {
            shown = second;
            std::fprintf(stderr, "\rsongrender: %d of %.0f s, order position %u, row %u   ",
                         second, seconds, m.player.order_position, m.player.row);
        }
    }
    if (terminal) std::fputc('\n', stderr);
    return 0;
}
