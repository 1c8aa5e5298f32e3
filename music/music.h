// The music records of one run: the card, the loaded song, the player and its 8 channels.
// music_interrupt works on these from the timer interrupt; the main flow changes them only with
// the handler removed or with interrupts disabled.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "music/song_file.h"
#include "platform/pc.h"

namespace music {

constexpr uint32_t STAGING_BYTES = 65536;
constexpr uint8_t MASTER_VOLUME = 64;
constexpr uint16_t TIMER_DIVISOR = 1193;
constexpr uint16_t CHAIN_INTERVAL = 55;
constexpr uint16_t VOICE_UPDATE_DELAY = 4;
constexpr uint16_t DEFAULT_TICK_HZ = 50;
constexpr int MIXED_VOICES = 20;
constexpr uint8_t MIX_MUSIC_ON = 1;
constexpr uint8_t MIX_MUSIC_OFF = 3;
constexpr uint32_t CARD_MEMORY_BYTES = 1u << 20;  // the card's sample memory, 1 MB
constexpr uint32_t START_TICK_STEP = 214748364;   // 50 ticks per second at 1000 interrupts
// The paragraphs the magazine keeps for its own program at start-up; the rest of conventional
// memory is free for the song's patterns.
constexpr uint16_t PROGRAM_PARAGRAPHS = 21250;

enum LoadStatus : uint8_t { LOAD_OK = 0, LOAD_OPEN_FAILED = 1, LOAD_NO_MEMORY = 3 };
enum Trigger : uint8_t { TRIGGER_NONE = 0, TRIGGER_SAMPLE = 1, TRIGGER_NOTE = 2 };

struct CardState {
    uint16_t base_port = 0;
    uint32_t dram_next = 0;                       // 24 bits used
    std::array<uint16_t, 909> frequency_table{};  // FrequencyTable, built by init_card
    // A block of write_dram_block's port writes, kept from one block to the next: the register
    // selects and the ports stay, each block puts in its bytes' addresses and values.
    std::vector<platform::PortWrite> dram_writes;
};

struct SampleInfo {
    uint32_t dram_start = 0;  // 24 bits used
    uint16_t length = 0;
    uint8_t finetune = 0;
    uint8_t volume = 0;
    uint16_t loop_start = 0;
    uint16_t loop_length = 0;
};

struct ModuleSong {
    uint8_t song_length = 0;
    uint8_t restart_position = 0;
    std::array<uint8_t, 128> orders{};
    // Highest order entry + 1. Kept wider than a byte so that an entry of 255 asks for 256
    // patterns instead of wrapping to none.
    uint16_t pattern_count = 0;
    uint8_t* patterns = nullptr;   // pattern memory (conventional memory of the PC); null if none
    uint16_t pattern_segment = 0;  // its segment, for free_memory
    std::array<SampleInfo, SAMPLE_SLOTS> samples{};
    LoadStatus status = LOAD_OK;
    std::array<uint8_t, MODULE_HEADER_BYTES> header{};  // the last header read
    uint8_t channel_count = CHANNEL_COUNT;
    uint8_t master_volume = MASTER_VOLUME;
};

struct PlayerState {
    uint16_t speed = 0;
    uint16_t tick_countdown = 0;
    uint16_t row = 0;
    uint16_t order_position = 0;
    uint8_t break_row = 0;
    uint32_t row_offset = 0;  // row_pointer, as an offset into the pattern memory
    uint32_t tick_step = 0;
    uint32_t tick_phase = 0;
    uint16_t since_tick = 0;
    uint16_t chain_countdown = 0;
    platform::InterruptVector saved_timer_handler{};
    // The order position and row of the row read last, and how many rows have been read since
    // the song was rewound: where the song is, for a tool that follows it (songrender).
    uint16_t played_position = 0;
    uint16_t played_row = 0;
    uint32_t rows_played = 0;
};

struct ChannelState {
    uint32_t start_address = 0;
    uint16_t frequency = 0;
    uint8_t volume = 0;
    uint8_t tick_start_volume = 0;
    uint8_t finetune = 0;
    uint16_t loop_start = 0;
    uint16_t loop_length = 0;
    uint16_t end_offset = 0;
    uint16_t period = 0;
    uint8_t effect = 0;
    uint8_t param = 0;
    uint8_t vibrato_position = 0;
    uint8_t vibrato_depth = 0;
    uint8_t vibrato_speed = 0;
    uint16_t target_period = 0;
    uint8_t porta_speed = 0;
    uint16_t row_tick = 0;
    uint8_t sample = 0;
    uint8_t previous_sample = 0;
    std::array<uint16_t, 3> arpeggio_periods{};
    uint8_t arpeggio_step = 0;
    uint8_t trigger = TRIGGER_NONE;
    uint8_t voice_mode = 0;
    uint16_t sample_offset = 0;
    // The voice holds the end and loop addresses of this channel's sample. A new song's samples
    // replace the card memory, so load_song clears it and the next note writes them again.
    bool ends_on_card = false;
};

// Everything the music subsystem keeps for one run of the magazine.
struct Music {
    explicit Music(platform::Pc& pc_) : pc(pc_) {}
    // A run that ends from any depth (a closed window, a stop signal, the end of a script)
    // leaves its song playing: the timer's interrupt goes back to the handler it had before
    // this state goes, so the audio clock never runs the player on it afterwards.
    ~Music();
    Music(const Music&) = delete;
    Music& operator=(const Music&) = delete;
    platform::Pc& pc;
    bool available = false;  // MusicAvailable
    uint16_t card_port = 0;  // CardPort
    CardState card;
    ModuleSong song;
    PlayerState player;
    std::array<ChannelState, CHANNEL_COUNT> channels{};
};

}  // namespace music
