// songrender: plays a song of the magazine through its own player and the sound chip stand-in,
// with no window and no audio device, and writes what the card would have sounded like to a
// sound file (WAV, FLAC or Ogg Vorbis). For listening to and measuring the issue's songs, or a
// module of one's own, with what module players offer a listener: how often to play it
// through, channels muted or alone, mono, and what the song is made of.
#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/audio_file.h"
#include "host/issue_folder.h"
#include "music/import.h"
#include "music/module.h"
#include "music/offline_song.h"
#include "music/song_end.h"
#include "music/song_file.h"
#include "version.h"

namespace {

// Output is rendered 10 ms at a time, as an audio device asks for it; when the song is followed
// to its end, 1 ms at a time, shorter than the quickest row, so that every row is seen.
constexpr size_t CHUNK_FRAMES = platform::AUDIO_RATE / 100;
constexpr size_t ROW_CHUNK_FRAMES = music::SongEnd::STEP_FRAMES;
constexpr double TO_END_LIMIT_SECONDS = 3600;  // for each time through

void usage(std::FILE* to) {
    std::fputs(
        "usage: songrender [-s SONG | -o OFFSET] [-f FILE] [-t SECONDS | --to-end | --loops N]\n"
        "                  [--mute LIST] [--solo LIST] [--mono] OUT.wav|OUT.flac|OUT.ogg\n"
        "       songrender --info [-s SONG | -o OFFSET] [-f FILE]\n"
        "Renders a song through the magazine's player and sound chip to a 48 kHz 16-bit sound\n"
        "file, with no audio device: FLAC for a name ending .flac, Ogg Vorbis for .ogg, else\n"
        "WAV. A standard 4-channel module (M.K., M!K!, 4CHN, FLT4) is played as the issue\n"
        "builder takes it: widened to 8 channels by the importer, each of its channels on the\n"
        "side a tracker plays it on.\n"
        "  -s SONG      song 1..7 of the song file (the menu keys F1..F7), default 1\n"
        "  -o OFFSET    byte offset of a module in FILE instead (decimal, or hex with 0x)\n"
        "  -f FILE      the song file, or a module file, default the issue's kor004.dat\n"
        "               (in the current directory, else in the issue folder)\n"
        "  -t SECONDS   how long to render, default 60\n"
        "  --to-end     render until the song comes back to a row it has played, and print\n"
        "               the song's length (at most -t seconds when given, else an hour)\n"
        "  --loops N    play the song N times through: once to where it comes back, then N - 1\n"
        "               times more from there (--loops 1 is --to-end)\n"
        "  --mute LIST  silence these channels: numbers and ranges from 0, as 1,3 or 0-2; a\n"
        "               4-channel module's 0..3 as its tracker numbers them, else the player's\n"
        "               0..7\n"
        "  --solo LIST  play only these channels (less those --mute names)\n"
        "  --mono       one channel: left and right mixed\n"
        "  --info       print the song's title, length, positions, patterns, samples and\n"
        "               effects, and what the importer said of a 4-channel module; no file\n"
        "  --help       this text;  --version  the version\n"
        "Settings: MAGAZINE_ISSUE=DIR, the issue's folder when -f is not given.\n",
        to);
}

struct Options {
    uint32_t offset = music::SONG_OFFSETS[0];  // of the module in the file
    bool have_offset = false;                  // given with -o, not by a song's number
    std::string file;                          // none: the issue's song file
    double seconds = 60;
    int loops = 0;  // times through the song; 0: for the seconds alone
    std::vector<int> mute, solo;
    bool mono = false;
    bool info = false;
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

// A whole number of at most three digits at p, moved past.
std::optional<int> small_number(const char*& p) {
    int n = 0, digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (++digits > 3) return std::nullopt;
        else n = 10 * n + (*p - '0');
    return digits ? std::optional<int>(n) : std::nullopt;
}

// "1,3", "0-2,5": the channels, each once.
bool parse_channels(const char* text, std::vector<int>& out) {
    const char* p = text;
    while (true) {
        const std::optional<int> first = small_number(p);
        if (!first) return false;
        int last = *first;
        if (*p == '-') {
            const std::optional<int> to = small_number(++p);
            if (!to || *to < *first) return false;
            last = *to;
        }
        for (int ch = *first; ch <= last && ch < music::CHANNEL_COUNT; ++ch)
            if (std::find(out.begin(), out.end(), ch) == out.end()) out.push_back(ch);
        if (last >= music::CHANNEL_COUNT) out.push_back(last);  // said to be past the song's
        if (*p == '\0') return true;
        if (*p++ != ',') return false;
    }
}

// The options of the command line, or the exit code when there is nothing to render: 0 after
// the help, 2 after saying what is wrong.
std::optional<Options> parse_options(int argc, char** argv, int& exit_code) {
    enum { TO_END = 256, LOOPS, MUTE, SOLO, MONO, INFO };
    Options o;
    int song = 1;
    bool have_seconds = false;
    static const option LONG_OPTIONS[] = {
        {"help", no_argument, nullptr, 'h'},          {"to-end", no_argument, nullptr, TO_END},
        {"loops", required_argument, nullptr, LOOPS}, {"mute", required_argument, nullptr, MUTE},
        {"solo", required_argument, nullptr, SOLO},   {"mono", no_argument, nullptr, MONO},
        {"info", no_argument, nullptr, INFO},         {nullptr, 0, nullptr, 0}};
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
            case TO_END: o.loops = std::max(o.loops, 1); break;
            case LOOPS: {
                const char* p = optarg;
                const std::optional<int> n = small_number(p);
                if (!n || *p || *n < 1) {
                    std::fprintf(stderr, "songrender: --loops %s: a number of times, 1 to 999\n",
                                 optarg);
                    return std::nullopt;
                }
                o.loops = *n;
                break;
            }
            case MUTE:
            case SOLO:
                if (!parse_channels(optarg, opt == MUTE ? o.mute : o.solo)) {
                    std::fprintf(stderr,
                                 "songrender: %s %s: channel numbers and ranges from 0 expected, "
                                 "as 1,3 or 0-2\n",
                                 opt == MUTE ? "--mute" : "--solo", optarg);
                    return std::nullopt;
                }
                break;
            case MONO: o.mono = true; break;
            case INFO: o.info = true; break;
            case 'h':
                usage(stdout);
                exit_code = 0;
                return std::nullopt;
            case ':':
                std::fprintf(stderr, "songrender: option %s needs a value (--help tells more)\n",
                             argv[optind - 1]);
                return std::nullopt;
            default:
                if (optopt > 0 && optopt < 256)
                    std::fprintf(stderr, "songrender: unknown option -%c (--help tells more)\n",
                                 optopt);
                else
                    std::fprintf(stderr, "songrender: unknown option %s (--help tells more)\n",
                                 argv[optind - 1]);
                return std::nullopt;
        }
    }
    if (optind + (o.info ? 0 : 1) != argc) {
        usage(stderr);
        return std::nullopt;
    }
    if (o.info) o.loops = 1;  // the length is found by playing the song to its end
    if (o.loops && !have_seconds) o.seconds = TO_END_LIMIT_SECONDS * o.loops;
    if (!o.have_offset) o.offset = music::SONG_OFFSETS[song - 1];
    if (!o.info) o.out_path = argv[optind];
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

// A module as songrender found it, and the 8-channel module the player plays of it.
struct Song {
    std::string file;       // as the user named it
    std::string signature;  // "8CHN", or that of a 4-channel module
    int channels = music::CHANNEL_COUNT;
    std::vector<uint8_t> bytes;      // from the module's offset to the file's end
    std::vector<uint8_t> played;     // what the player loads: bytes, or the importer's module
    std::vector<std::string> notes;  // the importer's
    std::unique_ptr<music::OfflineSong> player;
};

// The module of the options, read as a DOS file of the PC's current directory (the issue's
// song file where the magazine finds it: here, else in the issue folder); a 4-channel module
// widened by the importer, as the issue builder takes it. Nothing after saying why it cannot be
// played.
std::optional<Song> open_module(const Options& o) {
    Song s;
    const bool issue_song = o.file.empty();
    s.file = issue_song ? music::SONG_FILE : o.file;
    // In the start folder; a song file named from a start folder that is gone is not found
    // there, the issue's is still found in the issue folder.
    const std::filesystem::path path = host::start_folder() / s.file;
    s.player = std::make_unique<music::OfflineSong>(path.parent_path());
    s.player->pc().set_one_thread();  // its audio clock runs here
    host::IssueFolder issue;
    if (issue_song) {
        issue = host::find_issue_folder(path.parent_path(), std::getenv("MAGAZINE_ISSUE"),
                                        host::running_program());
        s.player->pc().read_through(issue.folder);
    }
    std::optional<std::vector<uint8_t>> bytes =
        read_from(s.player->pc(), path.filename().string(), o.offset);
    if (!bytes) {
        std::fprintf(stderr, "songrender: cannot open %s\n", s.file.c_str());
        if (issue_song)
            std::fprintf(stderr, "%s\n", host::issue_not_found("songrender", issue).c_str());
        return std::nullopt;
    }
    s.bytes = std::move(*bytes);
    if (s.bytes.size() >= music::MODULE_HEADER_BYTES)
        s.signature.assign(reinterpret_cast<const char*>(s.bytes.data()) + music::SIGNATURE_AT, 4);
    if (music::four_channel_signature(s.signature)) {
        music::ImportResult imported;
        try {
            imported = music::import_module(s.bytes);
        } catch (const music::ImportError& e) {
            std::fprintf(stderr, "songrender: %s: %s\n", s.file.c_str(), e.what());
            return std::nullopt;
        }
        s.channels = 4;
        s.played = std::move(imported.module);
        s.notes = std::move(imported.notes);
    } else if (s.signature == "8CHN") {
        s.played = s.bytes;
    } else {
        std::fprintf(stderr,
                     "songrender: %s%s is not a module (no 8CHN, M.K., M!K!, 4CHN or FLT4 "
                     "signature at byte %u)\n",
                     s.file.c_str(),
                     o.have_offset ? (" at offset " + std::to_string(o.offset)).c_str() : "",
                     music::SIGNATURE_AT);
        return std::nullopt;
    }
    return s;
}

// The player's channels that --mute and --solo leave silent, or nothing after saying that a
// channel named is not the song's.
std::optional<std::array<bool, music::CHANNEL_COUNT>> silent_channels(const Options& o,
                                                                      const Song& s) {
    std::array<bool, music::CHANNEL_COUNT> silent{};
    for (const std::vector<int>* list : {&o.mute, &o.solo})
        for (const int ch : *list)
            if (ch >= s.channels) {
                std::fprintf(stderr, "songrender: channel %d: %s has channels 0 to %d\n", ch,
                             s.file.c_str(), s.channels - 1);
                return std::nullopt;
            }
    // The module's channel ch is the player's channel_of(ch).
    auto channel_of = [&](int ch) { return s.channels == 4 ? music::WIDENED_CHANNEL[ch] : ch; };
    if (!o.solo.empty()) {
        silent.fill(true);
        for (const int ch : o.solo) silent[channel_of(ch)] = false;
    }
    for (const int ch : o.mute) silent[channel_of(ch)] = true;
    return silent;
}

// Clears the cells of the silent channels in every pattern of the 8-channel module, but for
// the effects that steer the whole song (position jump, pattern break, speed and tempo): the
// song keeps its order and timing.
void silence(std::vector<uint8_t>& module, const std::array<bool, music::CHANNEL_COUNT>& silent) {
    if (module.size() < music::MODULE_HEADER_BYTES) return;
    const uint8_t* orders = module.data() + music::ORDERS_AT;
    const size_t patterns = *std::max_element(orders, orders + music::ORDER_ENTRIES) + 1u;
    const size_t end =
        std::min(module.size(), music::MODULE_HEADER_BYTES + patterns * music::PATTERN_BYTES);
    for (size_t at = music::MODULE_HEADER_BYTES; at + 4 <= end; at += 4) {
        if (!silent[(at - music::MODULE_HEADER_BYTES) / 4 % music::CHANNEL_COUNT]) continue;
        const music::Cell c = music::decode_cell(module.data() + at);
        const bool steers = c.effect == 0xB || c.effect == 0xD || c.effect == 0xF;
        const auto kept =
            music::encode_cell(steers ? music::Cell{0, 0, c.effect, c.param} : music::Cell{});
        std::copy(kept.begin(), kept.end(), module.begin() + static_cast<std::ptrdiff_t>(at));
    }
}

std::string minutes(double seconds) {
    char text[32];
    const int whole = static_cast<int>(seconds);
    std::snprintf(text, sizeof text, "%d:%05.2f", whole / 60, seconds - 60 * (whole / 60));
    return text;
}

// How the song went.
struct Played {
    bool came_back = false;   // to a row it had played, within the time
    double length = 0;        // seconds from its first row to where it came back
    unsigned again_from = 0;  // the order position it plays again from there
    bool written = true;      // every frame went into the file
};

// Plays the song for the options' time, or until it has been played through as often as
// --loops asks (music/song_end.h), into the file (none: only to follow it).
Played play(const Options& o, music::OfflineSong& player, host::AudioFileWriter* out) {
    player.start();
    const bool terminal = out && isatty(fileno(stderr));
    const size_t frames = static_cast<size_t>(o.seconds * platform::AUDIO_RATE + 0.5);
    const size_t chunk_frames = o.loops ? ROW_CHUNK_FRAMES : CHUNK_FRAMES;
    std::vector<int16_t> chunk(2 * chunk_frames);
    // The file is written a second at a time: one write for every chunk would cost more than
    // rendering it.
    std::vector<int16_t> pending;
    pending.reserve(2 * platform::AUDIO_RATE + chunk.size());
    Played played;
    auto flush = [&] {
        if (out && played.written) {
            if (o.mono) {
                for (size_t i = 0; i < pending.size() / 2; ++i)
                    pending[i] = static_cast<int16_t>((pending[2 * i] + pending[2 * i + 1]) / 2);
                pending.resize(pending.size() / 2);
            }
            played.written = out->write(pending.data(), pending.size() / (o.mono ? 1 : 2));
        }
        pending.clear();
    };
    const music::PlayerState& pl = player.music().player;
    music::SongEnd end;
    int times_through = 0;
    int shown = -1;
    size_t done = 0;
    while (done < frames && played.written) {
        const size_t n = std::min(chunk_frames, frames - done);
        player.render(chunk.data(), n);
        if (o.loops && end.came_back(pl, done)) {
            played.came_back = true;
            if (++times_through == o.loops) break;
        }
        if (out) pending.insert(pending.end(), chunk.begin(), chunk.begin() + 2 * n);
        if (pending.size() >= 2 * platform::AUDIO_RATE) flush();
        done += n;
        const int second = static_cast<int>(done / platform::AUDIO_RATE);
        if (terminal && second != shown) {
            shown = second;
            std::fprintf(stderr, "\rsongrender: %d of %.0f s, order position %u, row %u   ", second,
                         o.seconds, pl.played_position, pl.played_row);
        }
    }
    flush();
    if (terminal) std::fputc('\n', stderr);
    played.length = static_cast<double>(end.length()) / platform::AUDIO_RATE;
    played.again_from = end.again_from();
    return played;
}

// The song's length as --to-end and --info say it.
void say_length(const Options& o, const Played& p) {
    if (p.came_back)
        std::printf(
            "songrender: the song is %.2f s long (%s), then it plays again from order position "
            "%u\n",
            p.length, minutes(p.length).c_str(), p.again_from);
    else
        std::fprintf(stderr,
                     "songrender: the song did not come back to a row it played within %.0f s\n",
                     o.seconds);
}

// What the song is made of, as the module stores it, and what the importer said.
void print_info(const Options& o, const Song& s, const Played& p) {
    music::ModuleFile f;
    try {
        f = music::read_module_file(
            s.bytes.data(), s.bytes.size(), s.channels,
            s.channels == 4 ? music::SlotRule::standard : music::SlotRule::player);
    } catch (const std::runtime_error& e) {
        std::printf("%s: %s\n", s.file.c_str(), e.what());
        return;
    }
    std::printf("file:      %s", s.file.c_str());
    if (o.offset) std::printf(", the module at byte %u", o.offset);
    std::printf("\n");
    if (!f.title.empty()) std::printf("title:     %s\n", f.title.c_str());
    std::printf("module:    %s, %d channels%s\n", s.signature.c_str(), s.channels,
                s.channels == 4 ? ", played widened to 8 as the issue builder takes it" : "");
    if (p.came_back)
        std::printf("length:    %.2f s (%s), then again from order position %u\n", p.length,
                    minutes(p.length).c_str(), p.again_from);
    else std::printf("length:    more than an hour: it does not come back to a row it played\n");
    std::printf("positions: %d\n", f.song_length);
    const int used = f.song_length
                         ? *std::max_element(f.orders.begin(), f.orders.begin() + f.song_length) + 1
                         : 0;
    std::printf("patterns:  %d", used);
    if (f.pattern_count > used) std::printf(" (%d stored)", f.pattern_count);
    std::printf("\nsamples:\n");
    for (int i = 0; i < music::SAMPLE_SLOTS; ++i) {
        const auto& slot = f.slots[i];
        if (slot.length_words == 0 && slot.name.empty()) continue;
        std::printf("  %2d  %-22s %6u bytes", i + 1, slot.name.c_str(), 2u * slot.length_words);
        if (slot.loop_length_words > 1)
            std::printf(", loop %u+%u", 2u * slot.loop_start_words, 2u * slot.loop_length_words);
        std::printf(", volume %u", slot.volume);
        if (slot.finetune) std::printf(", finetune %u", slot.finetune);
        std::printf("\n");
    }
    // Effect code -> cells, in the order of effect numbers: 0..D, E0..EF, F.
    auto in_order = [](int a, int b) { return (a < 16 ? a << 4 : a) < (b < 16 ? b << 4 : b); };
    std::map<int, int, decltype(in_order)> effects(in_order);
    for (int pattern = 0; pattern < std::min(used, f.pattern_count); ++pattern)
        for (int row = 0; row < music::ROWS_PER_PATTERN; ++row)
            for (int ch = 0; ch < s.channels; ++ch) {
                const music::Cell c = f.cell(pattern, row, ch);
                if (c.effect || c.param) ++effects[music::effect_code(c.effect, c.param)];
            }
    std::printf("effects:%s\n", effects.empty() ? "   none" : "");
    for (const auto& [code, cells] : effects)
        std::printf("  %-3X %-34s %d cell%s\n", code, music::effect_name(code), cells,
                    cells == 1 ? "" : "s");
    if (!s.notes.empty()) std::printf("importer:\n");
    for (const std::string& note : s.notes) std::printf("  %s\n", note.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (korvane::print_version("songrender", argc, argv)) return 0;
    int exit_code = 0;
    const std::optional<Options> options = parse_options(argc, argv, exit_code);
    if (!options) return exit_code;
    const Options& o = *options;
    if (!o.out_path.empty() && !std::filesystem::path(o.out_path).is_absolute() &&
        host::start_folder().empty()) {
        std::fprintf(stderr, "%s\n", host::start_folder_gone("songrender").c_str());
        return 1;
    }
    std::optional<Song> song = open_module(o);
    if (!song) return 1;
    const auto silent = silent_channels(o, *song);
    if (!silent) return 2;
    silence(song->played, *silent);
    if (song->player->load(song->played) == music::LOAD_NO_MEMORY) {
        std::fprintf(stderr, "songrender: the song's %d patterns do not fit the PC's memory\n",
                     song->player->music().song.pattern_count);
        return 1;
    }
    if (o.info) {
        print_info(o, *song, play(o, *song->player, nullptr));
        return 0;
    }
    if (song->channels == 4) {
        std::fprintf(stderr,
                     "songrender: %s is a 4-channel module (%s): playing it widened to 8 channels, "
                     "as the issue builder takes it\n",
                     song->file.c_str(), song->signature.c_str());
        for (const std::string& note : song->notes)
            std::fprintf(stderr, "songrender: %s: %s\n", song->file.c_str(), note.c_str());
    }
    // The file goes under its name only when it is whole: a write that fails or is cut short
    // leaves nothing there, and an older file of the name as it was.
    host::AudioFileWriter out(o.out_path, host::audio_format_for(o.out_path), platform::AUDIO_RATE,
                              host::OutputFile::when_complete, o.mono ? 1 : 2);
    const Played played = out.ok() ? play(o, *song->player, &out) : Played{};
    if (!out.ok() || !played.written || !out.close()) {
        std::fprintf(stderr, "songrender: %s\n",
                     host::cannot_write(o.out_path, out.error()).c_str());
        return 1;
    }
    if (o.loops) say_length(o, played);
    return 0;
}
