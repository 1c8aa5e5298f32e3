// The vote form of the run: the editor's cursor, the box plan, the vote file's name and the
// sheet (sender header and form screen) that is shown and written.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/pc.h"

namespace voting {

constexpr int BOX_COUNT = 12;
constexpr uint16_t BOX_WIDTH = 19;   // editable columns of a box: cursor column 0..18
constexpr uint16_t BOX_HEIGHT = 10;  // editable rows of a box: cursor row 0..9
constexpr uint32_t SENDER_HEADER_BYTES = 32;
constexpr uint32_t VOTE_FILE_BYTES = SENDER_HEADER_BYTES + platform::TEXT_MEMORY_BYTES;  // 8032
constexpr uint32_t HANDLE_OFFSET = 0;  // in the sender header
constexpr uint32_t GROUP_OFFSET = 16;
constexpr uint16_t SENDER_FIELD_WIDTH = 8;
constexpr uint16_t SENDER_FIELD_COLUMN = 10;
constexpr int FILE_NAME_BYTES = 13;

struct BoxOrigin {
    uint16_t column, row;
};

// The first editable cell of each box, in the order PgUp walks through them.
constexpr std::array<BoxOrigin, BOX_COUNT> BOX_ORIGINS = {{
    {0, 5},
    {20, 5},
    {40, 5},
    {60, 5},
    {0, 18},
    {20, 18},
    {40, 18},
    {60, 18},
    {0, 31},
    {20, 31},
    {40, 31},
    {60, 31},
}};

// The labels of the file name, handle and group fields, their colons all in column 8.
constexpr std::array<std::string_view, 3> SENDER_LABELS = {
    "Filename: ", "Handle  : ", "Group   : "};

struct VoteForm {
    uint16_t base_column = 0;
    uint16_t base_row = 5;
    uint16_t cursor_column = 0;
    uint16_t cursor_row = 0;
    uint16_t box_index = 0;
    // Eight name characters (taken from the file name field before each write), ".vts", 0.
    std::array<uint8_t, FILE_NAME_BYTES> file_name{};
    // sheet: the 32-byte sender header followed by the 8000-byte form screen.
    std::array<uint8_t, VOTE_FILE_BYTES> sheet{};

    uint8_t* form_screen() { return sheet.data() + SENDER_HEADER_BYTES; }
    const uint8_t* form_screen() const { return sheet.data() + SENDER_HEADER_BYTES; }
};

// A form with its initial values: the cursor in box 0 and the form template on the sheet.
VoteForm make_vote_form();

}  // namespace voting
