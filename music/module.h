// Song modules field by field, as the importer and the composer see them: cells, patterns,
// sample slots and the order list, written to and read from the layout the player's loader reads
// (music/song_file.h), in 8 channels for the magazine or 4 for standard players.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "music/song_file.h"
#include "music/tables.h"

namespace music {

// The note index 0..35 of a finetune-0 period, or -1 when the period is none of them.
int note_of_period(uint16_t period);

struct Cell {
    uint8_t sample = 0;   // 1..31, 0 = none
    uint16_t period = 0;  // 0 = no note
    uint8_t effect = 0;   // 0..15
    uint8_t param = 0;
    bool operator==(const Cell&) const = default;
};

// Effect codes, as lists of the effects a song uses name them: the effect number 0..15 (0 only
// for an arpeggio, a non-zero parameter), and E0h + x for the sub-effects Ex of effect 0Eh.
constexpr int effect_code(uint8_t effect, uint8_t param) {
    return effect == 0x0E ? 0xE0 | (param >> 4) : effect;
}

// What a tracker calls the effect of a code: "vibrato", "pattern delay".
const char* effect_name(int code);

// The 4 bytes of a cell as stored in a pattern.
std::array<uint8_t, 4> encode_cell(const Cell& c);
Cell decode_cell(const uint8_t* bytes);

struct Pattern {
    explicit Pattern(int channels = music::CHANNEL_COUNT)
        : cells(music::ROWS_PER_PATTERN * channels), channel_count(channels) {}
    Cell& at(int row, int channel) { return cells[row * channel_count + channel]; }
    const Cell& at(int row, int channel) const { return cells[row * channel_count + channel]; }
    std::vector<Cell> cells;
    int channel_count;
};

struct Sample {
    std::string name;
    std::vector<int8_t> data;  // even length; the length field is data.size() / 2 words
    uint8_t finetune = 0;
    uint8_t volume = 64;
    uint32_t loop_start = 0;   // bytes, even
    uint32_t loop_length = 0;  // bytes, even; 2 or less = no loop
};

struct Module {
    std::string title;
    int channel_count = music::CHANNEL_COUNT;
    std::array<Sample, music::SAMPLE_SLOTS> samples;
    std::vector<uint8_t> orders;  // the played order positions (song length = size)
    uint8_t restart_position = 0;
    std::vector<Pattern> patterns;
};

// Writes the module: the signature is "8CHN" for 8 channels and "M.K." for 4. Only slots of
// more than 2 words store their bytes, so the file suits the magazine's loader as well as
// standard players. Throws std::invalid_argument for what does not fit the layout.
std::vector<uint8_t> write_module(const Module& m);

// How the sample bytes of short slots are laid out in a file.
enum class SlotRule {
    player,    // a slot of 0, 1 or 2 words stores no bytes (the magazine's loader)
    standard,  // every slot stores 2 x length-word bytes (standard 4-channel files)
};

// A module file as stored, field by field. Throws std::runtime_error when the bytes end early.
struct ModuleFile {
    std::string title;
    std::string signature;
    struct Slot {
        std::string name;
        uint16_t length_words = 0;
        uint8_t finetune = 0;
        uint8_t volume = 0;
        uint16_t loop_start_words = 0;
        uint16_t loop_length_words = 0;
        std::vector<int8_t> data;  // the stored bytes
    };
    std::array<Slot, music::SAMPLE_SLOTS> slots;
    uint8_t song_length = 0;
    uint8_t restart_position = 0;
    std::array<uint8_t, music::ORDER_ENTRIES> orders{};
    int pattern_count = 0;  // highest of all 128 order entries + 1
    int channel_count = 0;
    std::vector<uint8_t> pattern_bytes;  // pattern_count x 64 x channel_count x 4
    size_t total_bytes = 0;              // header + patterns + sample bytes
    Cell cell(int pattern, int row, int channel) const;
};

ModuleFile read_module_file(const uint8_t* bytes, size_t size, int channel_count, SlotRule rule);

}  // namespace music
