// The note tables of the effects: periods of the 36 notes in the 16 finetune rows, the note of
// every period, and the vibrato's half sine wave.
#pragma once

#include <array>
#include <cstdint>

namespace music {

constexpr int NOTE_COUNT = 36;
constexpr int FINETUNE_ROWS = 16;
constexpr uint16_t NOTE_INDEX_PERIODS = 857;  // NoteIndexTable covers periods 0..856

using PeriodRow = std::array<uint16_t, NOTE_COUNT>;

// PeriodTable: row = finetune (rows 8..15 are finetunes -8..-1); note 0 is the lowest note (the
// largest period, the Max of the slides), note 35 the highest (Min). The rows are irregular in
// places (504 in row 8, 338 in row 13), so they are data, not a formula.
constexpr std::array<PeriodRow, FINETUNE_ROWS> PERIOD_TABLE{
    // row 0: finetune +0
    PeriodRow{856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
              428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
              214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113},
    // row 1: finetune +1
    PeriodRow{850, 802, 757, 715, 674, 637, 601, 567, 535, 505, 477, 450,
              425, 401, 379, 357, 337, 318, 300, 284, 268, 253, 239, 225,
              213, 201, 189, 179, 169, 159, 150, 142, 134, 126, 119, 113},
    // row 2: finetune +2
    PeriodRow{844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447,
              422, 398, 376, 355, 335, 316, 298, 282, 266, 251, 237, 224,
              211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118, 112},
    // row 3: finetune +3
    PeriodRow{838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 444,
              419, 395, 373, 352, 332, 314, 296, 280, 264, 249, 235, 222,
              209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118, 111},
    // row 4: finetune +4
    PeriodRow{832, 785, 741, 699, 660, 623, 588, 555, 524, 495, 467, 441,
              416, 392, 370, 350, 330, 312, 294, 278, 262, 247, 233, 220,
              208, 196, 185, 175, 165, 156, 147, 139, 131, 124, 117, 110},
    // row 5: finetune +5
    PeriodRow{826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437,
              413, 390, 368, 347, 328, 309, 292, 276, 260, 245, 232, 219,
              206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116, 109},
    // row 6: finetune +6
    PeriodRow{820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434,
              410, 387, 365, 345, 325, 307, 290, 274, 258, 244, 230, 217,
              205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115, 109},
    // row 7: finetune +7
    PeriodRow{814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431,
              407, 384, 363, 342, 323, 305, 288, 272, 256, 242, 228, 216,
              204, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114, 108},
    // row 8: finetune -8
    PeriodRow{907, 856, 808, 762, 720, 678, 640, 604, 570, 538, 504, 480,
              453, 428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240,
              226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120},
    // row 9: finetune -7
    PeriodRow{900, 850, 802, 757, 715, 675, 636, 601, 567, 535, 505, 477,
              450, 425, 401, 379, 357, 337, 318, 300, 284, 268, 253, 238,
              225, 212, 200, 189, 179, 169, 159, 150, 142, 134, 126, 119},
    // row 10: finetune -6
    PeriodRow{894, 844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474,
              447, 422, 398, 376, 355, 335, 316, 298, 282, 266, 251, 237,
              223, 211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118},
    // row 11: finetune -5
    PeriodRow{887, 838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470,
              444, 419, 395, 373, 352, 332, 314, 296, 280, 264, 249, 235,
              222, 209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118},
    // row 12: finetune -4
    PeriodRow{881, 832, 785, 741, 699, 660, 623, 588, 555, 524, 494, 467,
              441, 416, 392, 370, 350, 330, 312, 294, 278, 262, 247, 233,
              220, 208, 196, 185, 175, 165, 156, 147, 139, 131, 123, 117},
    // row 13: finetune -3
    PeriodRow{875, 826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463,
              437, 413, 390, 368, 347, 338, 309, 292, 276, 260, 245, 232,
              219, 206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116},
    // row 14: finetune -2
    PeriodRow{868, 820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460,
              434, 410, 387, 365, 345, 325, 307, 290, 274, 258, 244, 230,
              217, 205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115},
    // row 15: finetune -1
    PeriodRow{862, 814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457,
              431, 407, 384, 363, 342, 323, 305, 288, 272, 256, 242, 228,
              216, 203, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114},
};

// NoteIndexTable: for every period 0..856 the largest note whose row-0 period is at least it.
constexpr std::array<uint8_t, NOTE_INDEX_PERIODS> NOTE_INDEX_TABLE = [] {
    std::array<uint8_t, NOTE_INDEX_PERIODS> t{};
    for (uint16_t p = 0; p < NOTE_INDEX_PERIODS; ++p) {
        uint8_t n = 0;
        for (uint8_t k = 0; k < NOTE_COUNT; ++k)
            if (PERIOD_TABLE[0][k] >= p) n = k;
        t[p] = n;
    }
    return t;
}();

// VibratoTable: 255 x sin(pi x i / 32), rounded.
constexpr std::array<uint8_t, 32> VIBRATO_TABLE{
    0,   25,  50,  74,  98,  120, 142, 162, 180, 197, 212, 225, 236, 244, 250, 254,
    255, 254, 250, 244, 236, 225, 212, 197, 180, 162, 142, 120, 98,  74,  50,  25};

// The note of a period: periods above 856 (the lowest notes of the negative finetune rows) are
// note 0.
constexpr uint8_t note_index(uint16_t period) {
    return period < NOTE_INDEX_PERIODS ? NOTE_INDEX_TABLE[period] : 0;
}

// The note of a period within one finetune row: the largest note whose period in that row is
// at least it, note 0 for periods above the row's lowest note. For row 0 and periods 0..856
// this is NoteIndexTable.
constexpr uint8_t note_in_row(const PeriodRow& row, uint16_t period) {
    uint8_t n = 0;
    for (uint8_t k = 1; k < NOTE_COUNT && row[k] >= period; ++k) n = k;
    return n;
}

static_assert([] {
    for (uint16_t p = 0; p < NOTE_INDEX_PERIODS; ++p)
        if (note_in_row(PERIOD_TABLE[0], p) != NOTE_INDEX_TABLE[p]) return false;
    for (const PeriodRow& row : PERIOD_TABLE)
        for (int k = 1; k < NOTE_COUNT; ++k)
            if (row[k] >= row[k - 1]) return false;
    return true;
}());
static_assert(PERIOD_TABLE[8][10] == 504 && PERIOD_TABLE[13][17] == 338);
static_assert(NOTE_INDEX_TABLE[856] == 0 && NOTE_INDEX_TABLE[809] == 0 &&
              NOTE_INDEX_TABLE[808] == 1);
static_assert(NOTE_INDEX_TABLE[120] == 34 && NOTE_INDEX_TABLE[114] == 34 &&
              NOTE_INDEX_TABLE[113] == 35 && NOTE_INDEX_TABLE[0] == 35);

}  // namespace music
