/*
 * Plays one song on an offline player and gathers what the export keeps of it. render_song loads
 * the song, has module_of build the module from the loaded header, patterns and card memory, then
 * starts the player and renders in short steps until music::SongEnd sees the song come back or the
 * limit is reached. Samples collect in a buffer that is emptied about once a second into both the
 * digest and the caller's function, so the two get the same sound in the same order.
 */
#include "tools/export/songs.h"

#include <algorithm>
#include <cstring>

#include "music/offline_song.h"
#include "music/song_end.h"
#include "music/song_file.h"
#include "platform/gf1.h"
#include "tools/export/issue_files.h"
#include "tools/export/output_folder.h"
#include "tools/export/sha256.h"

namespace issue_export {

namespace {

// High byte first, the order of a module's 16-bit fields: 0x1234 is stored as 0x12, 0x34.
void put_word(uint8_t* p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value >> 8);
    p[1] = static_cast<uint8_t>(value);
}

}  // namespace

double SongRender::seconds() const {
    return static_cast<double>(frames - first_row) / platform::AUDIO_RATE;
}

std::vector<uint8_t> module_of(const music::Music& m, const uint8_t* card_memory) {
    const music::ModuleSong& song = m.song;
    std::vector<uint8_t> out(song.header.begin(), song.header.end());
    out[music::SONG_LENGTH_AT] = song.song_length;
    out[music::RESTART_AT] = song.restart_position;
    std::copy(song.orders.begin(), song.orders.end(), out.begin() + music::ORDERS_AT);
    std::memcpy(out.data() + music::SIGNATURE_AT, "8CHN", 4);
    const size_t pattern_bytes = size_t{song.pattern_count} * music::PATTERN_BYTES;
    if (song.patterns) out.insert(out.end(), song.patterns, song.patterns + pattern_bytes);
    for (int i = 0; i < music::SAMPLE_SLOTS; ++i) {
        const music::SampleInfo& s = song.samples[i];
        // Worked out afresh for each slot, since the insert below can move the vector's memory and
        // leave an older pointer dangling.
        uint8_t* record = out.data() + music::SAMPLE_RECORDS_AT + music::SAMPLE_RECORD_BYTES * i +
                          music::SAMPLE_NAME_BYTES;
        // The format counts in two-byte words, so an odd last byte is dropped: a length of 101
        // gives 50 words, and 100 bytes are copied below.
        const uint16_t words = static_cast<uint16_t>(s.length / 2);
        put_word(record, words);
        record[2] = s.finetune;
        record[3] = s.volume;
        // A loop of two bytes or less does not loop in the player: the module says "no loop" as
        // modules do, a one-word loop at the start.
        const bool loops = s.loop_length > 2 && words > 0;
        put_word(record + 4, loops ? s.loop_start / 2u : 0u);
        put_word(record + 6, loops ? s.loop_length / 2u : 1u);
        const uint8_t* data = card_memory + s.dram_start;
        out.insert(out.end(), data, data + 2u * words);
    }
    return out;
}

SongRender render_song(const std::filesystem::path& start,
                       const std::filesystem::path& issue_folder, int number,
                       const std::function<void(const int16_t*, size_t)>& out) {
    music::OfflineSong player(start);
    player.pc().set_one_thread();  // its audio clock runs here
    if (!issue_folder.empty()) player.pc().read_through(issue_folder);
    const std::string song = "song " + std::to_string(number);
    if (player.load(music::SONG_FILE, music::SONG_OFFSETS[number - 1]) != music::LOAD_OK)
        throw ExportError(std::string(music::SONG_FILE) + ": " + song +
                          " does not load (its patterns do not fit the PC's memory)");
    SongRender r;
    r.number = number;
    const auto& header = player.music().song.header;
    // strnlen, because a title that fills its whole field has no zero after it.
    r.title.assign(reinterpret_cast<const char*>(header.data()),
                   strnlen(reinterpret_cast<const char*>(header.data()), music::TITLE_BYTES));
    r.module = module_of(player.music(), player.pc().sound_chip()->card_memory());

    player.start();
    music::SongEnd end;
    Sha256 digest;
    std::vector<int16_t> pending;
    pending.reserve(2 * platform::AUDIO_RATE + 2 * music::SongEnd::STEP_FRAMES);
    const auto flush = [&] {
        // The digest is of the bytes as a little-endian file would hold them.
        for (int16_t v : pending) {
            const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
            digest.update(b, 2);
        }
        out(pending.data(), pending.size() / 2);
        pending.clear();
        stop_on_signal();  // a second of sound at a time
    };
    const size_t limit = static_cast<size_t>(LONGEST_SONG_SECONDS * platform::AUDIO_RATE);
    int16_t chunk[2 * music::SongEnd::STEP_FRAMES];
    r.came_back = false;
    while (r.frames < limit) {
        player.render(chunk, music::SongEnd::STEP_FRAMES);
        // Asked after the step is rendered, but with the frame the step began at. The step in
        // which the song comes back is left out, so frames ends where that step starts.
        if (end.came_back(player.music().player, r.frames)) {
            r.came_back = true;
            break;
        }
        pending.insert(pending.end(), chunk, chunk + 2 * music::SongEnd::STEP_FRAMES);
        r.frames += music::SongEnd::STEP_FRAMES;
        // pending counts samples, two to a frame, so this is one second.
        if (pending.size() >= 2 * platform::AUDIO_RATE) flush();
    }
    // The rest, less than a second and perhaps no frames at all; it has to reach the digest before
    // hex() finishes it.
    flush();
    r.first_row = end.first_row();
    r.render_sha256 = digest.hex();
    return r;
}

}  // namespace issue_export
