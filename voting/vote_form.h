// The vote form of the run: the editor's cursor, the box plan, the vote file's name and the
// sheet (sender header and form screen) that is shown and written.
#pragma once

#include <array>
#include <cstdint>

namespace voting {

constexpr int BOX_COUNT = 12;
constexpr uint16_t BOX_WIDTH = 19;
constexpr uint16_t BOX_HEIGHT = 10;
constexpr uint32_t VOTE_FILE_BYTES = 8032;

struct VoteForm {
    uint16_t base_column = 0;
    uint16_t base_row = 5;
    uint16_t cursor_column = 0;
    uint16_t cursor_row = 0;
    uint16_t box_index = 0;
    std::array<uint8_t, 13> file_name{};
    // sheet: the 32-byte sender header followed by the 8000-byte form screen.
    std::array<uint8_t, VOTE_FILE_BYTES> sheet{};
};

// A form with its initial values: the cursor in box 0 and the form template on the sheet.
VoteForm make_vote_form();

}  // namespace voting
