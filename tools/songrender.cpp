// songrender: plays a song of the magazine through its own player and the sound chip stand-in,
// with no window and no audio device, and writes what the card would have sounded like to a
// WAV file. For listening to and measuring the issue's songs, or a module of one's own.
#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/audio_file.h"
#include "host/issue_folder.h"
#include "music/import.h"
#include "music/offline_song.h"
#include "music/song_end.h"
#include "music/song_file.h"
#include "version.h"

namespace {

// Output is rendered 10 ms at a time, as an audio device asks for it; with --to-end 1 ms at a
// time, shorter than the quickest row, so that the position and row the player is at are seen
// for every row.
constexpr size_t CHUNK_FRAMES = platform::AUDIO_RATE / 100;
constexpr size_t ROW_CHUNK_FRAMES = music::SongEnd::STEP_FRAMES;
constexpr double TO_END_LIMIT_SECONDS = 3600;

void usage(std::FILE* to) {
    std::fputs(
        "usage: songrender [-s SONG | -o OFFSET] [-f FILE] [-t SECONDS | --to-end] OUT.wav\n"
        "Renders a song through the magazine's player and sound chip to a 48 kHz 16-bit stereo\n"
        "WAV file, with no audio device. A standard 4-channel module (M.K., M!K!, 4CHN, FLT4)\n"
        "is played as the issue builder takes it: widened to 8 channels by the importer.\n"
        "  -s SONG     song 1..7 of the song file (the menu keys F1..F7), default 1\n"
        "  -o OFFSET   byte offset of a module in FILE instead (decimal, or hex with 0x)\n"
        "  -f FILE     the song file, or a module file, default the issue's kor004.dat\n"
        "              (in the current directory, else in the issue folder)\n"
        "  -t SECONDS  how long to render, default 60\n"
        "  --to-end    render until the song comes back to a position it has played, and\n"
        "              print the song's length (at most -t seconds when given, else an hour)\n"
        "  --help      this text;  --version  the version\n"
        "Settings: MAGAZINE_ISSUE=DIR, the issue's folder when -f is not given.\n",
        to);
}

struct Options {
    uint32_t offset = music::SONG_OFFSETS[0];  // of the module in the file
    bool have_offset = false;                  // given with -o, not by a song's number
    std::string file;                          // none: the issue's song file
    double seconds = 60;
    bool to_end = false;
    std::string out_path;
};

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

// The options of the command line, or the exit code when there is nothing to render: 0 after
// the help, 2 after saying what is wrong.
std::optional<Options> parse_options(int argc, char** argv, int& exit_code) {
    Options o;
    int song = 1;
    bool have_seconds = false;
    static const option LONG_OPTIONS[] = {{"help", no_argument, nullptr, 'h'},
                                          {"to-end", no_argument, nullptr, 'e'},
                                          {nullptr, 0, nullptr, 0}};
    exit_code = 2;
    opterr = 0;  // the errors are said here, with the option named
    int opt;
    while ((opt = getopt_long(argc, argv, ":s:o:f:t:h", LONG_OPTIONS, nullptr)) != -1) {
        switch (opt) {
            case 's':
                song = std::atoi(optarg);
                if (song < 1 || song > music::SONG_COUNT) {
                    std::fprintf(stderr, "songrender: song %s: the song file holds songs 1 to 7\n",
                                 optarg);
                    return std::nullopt;
                }
                break;
            case 'o':
                if (!parse_offset(optarg, o.offset)) {
                    std::fprintf(stderr, "songrender: bad offset %s\n", optarg);
                    return std::nullopt;
                }
                o.have_offset = true;
                break;
            case 'f': o.file = optarg; break;
            case 't':
                if (!parse_number(optarg, o.seconds)) {
                    std::fprintf(stderr, "songrender: bad number of seconds %s\n", optarg);
                    return std::nullopt;
                }
                have_seconds = true;
                break;
            case 'e': o.to_end = true; break;
            case 'h':
                usage(stdout);
                exit_code = 0;
                return std::nullopt;
            case ':':
                std::fprintf(stderr, "songrender: option %s needs a value (--help tells more)\n",
                             argv[optind - 1]);
                return std::nullopt;
            default:
                if (optopt)
                    std::fprintf(stderr, "songrender: unknown option -%c (--help tells more)\n",
                                 optopt);
                else
                    std::fprintf(stderr, "songrender: unknown option %s (--help tells more)\n",
                                 argv[optind - 1]);
                return std::nullopt;
        }
    }
    if (optind + 1 != argc) {
        usage(stderr);
        return std::nullopt;
    }
    if (o.to_end && !have_seconds) o.seconds = TO_END_LIMIT_SECONDS;
    if (!o.have_offset) o.offset = music::SONG_OFFSETS[song - 1];
    o.out_path = argv[optind];
    return o;
}

// The bytes of a DOS file of the PC from offset on; nullopt when the file cannot be opened.
std::optional<std::vector<uint8_t>> read_from(platform::Pc& pc, const std::string& name,
                                              uint32_t offset) {
    std::vector<uint8_t> bytes;
    const std::optional<uint16_t> handle = pc.open_file(name.c_str(), platform::ACCESS_READ);
    if (!handle) return std::nullopt;
    if (pc.seek_file(*handle, offset)) {
        uint8_t piece[32768];
        while (const uint16_t got = pc.read_file(*handle, piece, sizeof piece).value_or(0))
            bytes.insert(bytes.end(), piece, piece + got);
    }
    pc.close_file(*handle);
    return bytes;
}

// The player with the module of the options loaded: read as a DOS file of the PC's current
// directory (the issue's song file where the magazine finds it: here, else in the issue
// folder), and a 4-channel module widened by the importer, as the issue builder takes it.
// Nothing after saying why it cannot be played.
std::unique_ptr<music::OfflineSong> open_module(const Options& o) {
    const bool issue_song = o.file.empty();
    const std::string file = issue_song ? music::SONG_FILE : o.file;
    const std::filesystem::path path = std::filesystem::absolute(file);
    auto player = std::make_unique<music::OfflineSong>(path.parent_path());
    host::IssueFolder issue;
    if (issue_song) {
        issue = host::find_issue_folder(path.parent_path(), std::getenv("MAGAZINE_ISSUE"),
                                        host::running_program());
        player->pc().read_through(issue.folder);
    }
    std::optional<std::vector<uint8_t>> module =
        read_from(player->pc(), path.filename().string(), o.offset);
    if (!module) {
        std::fprintf(stderr, "songrender: cannot open %s\n", file.c_str());
        if (issue_song)
            std::fprintf(stderr, "%s\n", host::issue_not_found("songrender", issue).c_str());
        return nullptr;
    }
    const std::string signature =
        module->size() >= music::MODULE_HEADER_BYTES
            ? std::string(reinterpret_cast<const char*>(module->data()) + music::SIGNATURE_AT, 4)
            : "";
    if (music::four_channel_signature(signature)) {
        music::ImportResult imported;
        try {
            imported = music::import_module(*module);
        } catch (const music::ImportError& e) {
            std::fprintf(stderr, "songrender: %s: %s\n", file.c_str(), e.what());
            return nullptr;
        }
        std::fprintf(stderr,
                     "songrender: %s is a 4-channel module (%s): playing it widened to 8 channels, "
                     "as the issue builder takes it\n",
                     file.c_str(), signature.c_str());
        for (const std::string& note : imported.notes)
            std::fprintf(stderr, "songrender: %s: %s\n", file.c_str(), note.c_str());
        module = std::move(imported.module);
    } else if (signature != "8CHN") {
        std::fprintf(stderr,
                     "songrender: %s%s is not a module (no 8CHN, M.K., M!K!, 4CHN or FLT4 "
                     "signature at byte %u)\n",
                     file.c_str(),
                     o.have_offset ? (" at offset " + std::to_string(o.offset)).c_str() : "",
                     music::SIGNATURE_AT);
        return nullptr;
    }
    if (player->load(*module) == music::LOAD_NO_MEMORY) {
        std::fprintf(stderr, "songrender: the song's %d patterns do not fit the PC's memory\n",
                     player->music().song.pattern_count);
        return nullptr;
    }
    return player;
}

std::string minutes(double seconds) {
    char text[32];
    const int whole = static_cast<int>(seconds);
    std::snprintf(text, sizeof text, "%d:%05.2f", whole / 60, seconds - 60 * (whole / 60));
    return text;
}

// Plays the song into the file for the options' time, or with --to-end until it comes back,
// and says how long it is. The exit code.
int render(const Options& o, music::OfflineSong& player, host::AudioFileWriter& out) {
    player.start();
    const bool terminal = isatty(fileno(stderr));
    const size_t frames = static_cast<size_t>(o.seconds * platform::AUDIO_RATE + 0.5);
    const size_t chunk_frames = o.to_end ? ROW_CHUNK_FRAMES : CHUNK_FRAMES;
    std::vector<int16_t> chunk(2 * chunk_frames);
    // The file is written a second at a time: one write for every chunk would cost more than
    // rendering it.
    std::vector<int16_t> pending;
    pending.reserve(2 * platform::AUDIO_RATE + chunk.size());
    auto flush = [&] {
        out.write(pending.data(), pending.size() / 2);
        pending.clear();
    };
    // The player counts the position and row it reads next; it shows the ones playing.
    // (Before the first row, position 0 row 0.)
    const music::PlayerState& pl = player.music().player;
    music::SongEnd end;
    bool looped = false;
    int shown = -1;
    size_t done = 0;
    while (done < frames) {
        const size_t n = std::min(chunk_frames, frames - done);
        player.render(chunk.data(), n);
        if (o.to_end && end.came_back(pl, done)) {
            looped = true;
            break;
        }
        pending.insert(pending.end(), chunk.begin(), chunk.begin() + 2 * n);
        if (pending.size() >= 2 * platform::AUDIO_RATE) flush();
        done += n;
        const int second = static_cast<int>(done / platform::AUDIO_RATE);
        if (terminal && second != shown) {
            shown = second;
            const unsigned playing_position = pl.order_position ? pl.order_position - 1u : 0u;
            const unsigned playing_row = pl.order_position && pl.row ? pl.row - 1u : 0u;
            std::fprintf(stderr, "\rsongrender: %d of %.0f s, order position %u, row %u   ", second,
                         o.seconds, playing_position, playing_row);
        }
    }
    flush();
    if (terminal) std::fputc('\n', stderr);
    if (o.to_end) {
        const double length = static_cast<double>(done - end.first_row()) / platform::AUDIO_RATE;
        if (looped)
            std::printf(
                "songrender: the song is %.2f s long (%s), then it plays again from order position "
                "%u\n",
                length, minutes(length).c_str(), pl.order_position - 1u);
        else
            std::fprintf(
                stderr,
                "songrender: the song did not come back to a position it played within %.0f s\n",
                o.seconds);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (korvane::print_version("songrender", argc, argv)) return 0;
    int exit_code = 0;
    const std::optional<Options> options = parse_options(argc, argv, exit_code);
    if (!options) return exit_code;
    const std::unique_ptr<music::OfflineSong> player = open_module(*options);
    if (!player) return 1;
    const std::string& out_path = options->out_path;
    host::AudioFileWriter out(out_path, host::audio_format_for(out_path), platform::AUDIO_RATE);
    if (!out.ok()) {
        std::fprintf(stderr, "songrender: cannot write %s: %s\n", out_path.c_str(),
                     out.error().c_str());
        return 1;
    }
    return render(*options, *player, out);
}
