// The song file as the loader and the row reader read it: where the seven songs start in
// "kor004.dat", and the layout of one 8-channel module (big-endian words, a 1084-byte header,
// 64-row patterns of 8 four-byte cells, the sample bytes after the patterns).
#pragma once

#include <array>
#include <cstdint>

namespace music {

constexpr const char* SONG_FILE = "kor004.dat";
constexpr int SONG_COUNT = 7;

// The offsets of songs 1..7 in the song file (menu keys F1..F7).
constexpr std::array<uint32_t, SONG_COUNT> SONG_OFFSETS{0,       182368,  379260, 841652,
                                                        1269908, 1544590, 1698668};

constexpr int CHANNEL_COUNT = 8;
constexpr int SAMPLE_SLOTS = 31;
constexpr uint16_t ORDER_ENTRIES = 128;
constexpr uint16_t ROWS_PER_PATTERN = 64;
constexpr uint16_t ROW_BYTES = 4 * CHANNEL_COUNT;
constexpr uint16_t PATTERN_BYTES = ROWS_PER_PATTERN * ROW_BYTES;
// The longest sample, in bytes, that the 16-bit length and the loader's staging buffer hold.
constexpr uint32_t LONGEST_SAMPLE = 65534;

// The header: the title, 31 sample records, the song length, the restart position, the order
// list and the signature.
constexpr uint16_t MODULE_HEADER_BYTES = 1084;
constexpr uint16_t TITLE_BYTES = 20;
constexpr uint16_t SAMPLE_RECORDS_AT = 20;
constexpr uint16_t SAMPLE_RECORD_BYTES = 30;
constexpr uint16_t SAMPLE_NAME_BYTES = 22;  // then length, finetune, volume, loop start, length
constexpr uint16_t SONG_LENGTH_AT = 950;
constexpr uint16_t RESTART_AT = 951;
constexpr uint16_t ORDERS_AT = 952;
constexpr uint16_t SIGNATURE_AT = 1080;

static_assert(SAMPLE_RECORDS_AT + SAMPLE_SLOTS * SAMPLE_RECORD_BYTES == SONG_LENGTH_AT);
static_assert(ORDERS_AT + ORDER_ENTRIES == SIGNATURE_AT && SIGNATURE_AT + 4 == MODULE_HEADER_BYTES);

}  // namespace music
