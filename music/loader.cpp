// The module loader: header and order list into the ModuleSong, pattern data into pattern
// memory of the PC, sample data into the card's memory, byte by byte through its ports, a block
// of bytes at a time.
#include <algorithm>
#include <cstring>
#include <span>

#include "music/card.h"
#include "music/player.h"

namespace music {

namespace {

constexpr uint16_t PARAGRAPH_BYTES = 16;
constexpr uint16_t READ_PIECE_BYTES = 32768;  // one DOS read moves at most 64 KB - 1

uint16_t word_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Where the module is read from, in order: a DOS file of the PC (the song file), or bytes in
// memory (a module the importer widened). What lies past the end reads as nothing: the bytes
// there stay as they were.
class ModuleSource {
public:
    ModuleSource(platform::Pc& pc, uint16_t handle) : pc_(&pc), handle_(handle) {}
    explicit ModuleSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    void read(uint8_t* to, uint32_t count) {
        if (!pc_) {
            const size_t n = std::min<size_t>(count, bytes_.size() - at_);
            std::memcpy(to, bytes_.data() + at_, n);
            at_ += n;
            return;
        }
        while (count > 0) {
            const auto piece = static_cast<uint16_t>(std::min<uint32_t>(count, READ_PIECE_BYTES));
            pc_->read_file(handle_, to, piece);
            to += piece;
            count -= piece;
        }
    }

private:
    platform::Pc* pc_ = nullptr;
    uint16_t handle_ = 0;
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

// Reads one non-empty sample of `bytes` bytes from the file and sends it to the card at
// dram_next, followed by a copy of its last byte (the chip interpolates towards the byte after
// the end). A sample longer than the staging buffer, or one that would pass the end of card
// memory, is cut: its first bytes are kept and the rest is read past. Returns the length kept.
uint16_t upload_sample(Music& m, ModuleSource& in, uint8_t* staging, uint32_t bytes,
                       SampleInfo& s) {
    const uint32_t room =
        m.card.dram_next < CARD_MEMORY_BYTES - 1 ? CARD_MEMORY_BYTES - 1 - m.card.dram_next : 0;
    const uint32_t kept = std::min({bytes, LONGEST_SAMPLE, room});
    in.read(staging, kept);
    if (kept > 0) {
        s.dram_start = m.card.dram_next;
        write_dram_block(m, s.dram_start, staging, kept);
        write_dram(m, s.dram_start + kept, staging[kept - 1]);
        m.card.dram_next = s.dram_start + kept + 1;
    }
    in.read(staging, bytes - kept);  // what was cut is read past
    return static_cast<uint16_t>(kept);
}

void read_samples(Music& m, ModuleSource& in, uint8_t* staging) {
    m.card.dram_next = 0;
    for (int i = 0; i < SAMPLE_SLOTS; ++i) {
        // The sample's record after its name: length, finetune, volume, loop start and length.
        const uint8_t* info =
            m.song.header.data() + SAMPLE_RECORDS_AT + SAMPLE_RECORD_BYTES * i + SAMPLE_NAME_BYTES;
        SampleInfo& s = m.song.samples[i];
        s.length = 0;
        const uint16_t words = word_at(info);
        if (words > 2) s.length = upload_sample(m, in, staging, 2u * words, s);
        s.finetune = info[2];
        s.volume = info[3];
        // Loop start and length in bytes, each kept in 16 bits; a loop reaching past the end
        // is clipped to it, and one that starts at or after the end is no loop.
        const uint16_t start = static_cast<uint16_t>(2u * word_at(info + 4));
        uint16_t length = static_cast<uint16_t>(2u * word_at(info + 6));
        if (uint32_t{start} + length > s.length)
            length = start < s.length ? static_cast<uint16_t>(s.length - start) : 0;
        s.loop_start = start;
        s.loop_length = length;
    }
    // The card now holds the new song's samples, and no voice has their end and loop addresses.
    for (ChannelState& ch : m.channels) ch.ends_on_card = false;
}

void read_module(Music& m, ModuleSource& in) {
    platform::Pc& pc = m.pc;
    ModuleSong& song = m.song;
    song.master_volume = MASTER_VOLUME;
    in.read(song.header.data(), MODULE_HEADER_BYTES);
    song.channel_count = CHANNEL_COUNT;
    song.song_length = song.header[SONG_LENGTH_AT];
    song.restart_position = song.header[RESTART_AT];
    std::memcpy(song.orders.data(), song.header.data() + ORDERS_AT, song.orders.size());
    song.pattern_count =
        static_cast<uint16_t>(*std::max_element(song.orders.begin(), song.orders.end()) + 1);

    const uint32_t pattern_bytes = static_cast<uint32_t>(song.pattern_count) * PATTERN_BYTES;
    const auto patterns =
        pc.allocate_memory(static_cast<uint16_t>(pattern_bytes / PARAGRAPH_BYTES));
    if (patterns) {
        song.pattern_segment = *patterns;
        song.patterns = pc.memory(*patterns);
        in.read(song.patterns, pattern_bytes);
        const auto staging = pc.allocate_memory(STAGING_BYTES / PARAGRAPH_BYTES);
        if (staging) {
            read_samples(m, in, pc.memory(*staging));
            pc.free_memory(*staging);
            song.status = LOAD_OK;
        } else {
            free_song(m);
            song.status = LOAD_NO_MEMORY;
        }
    } else {
        song.status = LOAD_NO_MEMORY;
    }
    for (uint8_t k = 0; k < CHANNEL_COUNT; ++k) {
        pick_voice(m, k);
        write_reg8(m, 0x0C, PAN_TABLE[k]);
    }
}

}  // namespace

void load_song(Music& m, const char* file_name, uint32_t offset) {
    platform::Pc& pc = m.pc;
    const auto handle = pc.open_file(file_name, platform::ACCESS_READ);
    if (!handle) {
        m.song.status = LOAD_OPEN_FAILED;
        return;
    }
    pc.seek_file(*handle, offset);
    ModuleSource in(pc, *handle);
    read_module(m, in);
    pc.close_file(*handle);
}

void load_song(Music& m, std::span<const uint8_t> module) {
    ModuleSource in(module);
    read_module(m, in);
}

void free_song(Music& m) {
    if (m.song.patterns) m.pc.free_memory(m.song.pattern_segment);
    m.song.patterns = nullptr;
}

}  // namespace music
