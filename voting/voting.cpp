#include "voting/voting.h"

#include <array>

#include "voting/keys.h"

namespace voting {

void place_form_cursor(platform::Pc& pc, const VoteForm& form) {
    pc.set_cursor_position(static_cast<uint8_t>(form.base_row + form.cursor_row),
                           static_cast<uint8_t>(form.base_column + form.cursor_column));
}

uint8_t* cell_under_cursor(platform::Pc& pc, const VoteForm& form) {
    const int row = form.base_row + form.cursor_row;
    const int column = form.base_column + form.cursor_column;
    return pc.text_memory() + (row * platform::TEXT_COLUMNS + column) * 2;
}

namespace {

constexpr uint16_t LAST_COLUMN = BOX_WIDTH - 1;
constexpr uint16_t LAST_ROW = BOX_HEIGHT - 1;

void enter_box(platform::Pc& pc, VoteForm& form, uint16_t box) {
    form.box_index = box;
    form.base_column = BOX_ORIGINS[box].column;
    form.base_row = BOX_ORIGINS[box].row;
    form.cursor_column = 0;
    form.cursor_row = 0;
    place_form_cursor(pc, form);
}

void move_right(platform::Pc& pc, VoteForm& form) {
    if (form.cursor_column == LAST_COLUMN) return;
    ++form.cursor_column;
    place_form_cursor(pc, form);
}

// One key of the editor's loop, acted on by its character code, or by its scan code when it
// has none. Movement stops at the bounds of the current box.
void edit_form(platform::Pc& pc, VoteForm& form, platform::KeyPress key) {
    switch (key.character) {
        case CHAR_ENTER:
            if (form.cursor_row == LAST_ROW) return;
            ++form.cursor_row;
            form.cursor_column = 0;
            place_form_cursor(pc, form);
            return;
        case CHAR_BACKSPACE:
            // Blanks the cell under the cursor, not the one before it.
            *cell_under_cursor(pc, form) = ' ';
            if (form.cursor_column == 0) return;
            --form.cursor_column;
            place_form_cursor(pc, form);
            return;
        case 0: break;
        default:
            *cell_under_cursor(pc, form) = key.character;
            move_right(pc, form);
            return;
    }
    switch (key.scan) {
        case platform::SCAN_END:
            form.cursor_column = LAST_COLUMN;
            place_form_cursor(pc, form);
            return;
        case platform::SCAN_HOME:
            form.cursor_column = 0;
            place_form_cursor(pc, form);
            return;
        case platform::SCAN_UP:
            if (form.cursor_row == 0) return;
            --form.cursor_row;
            place_form_cursor(pc, form);
            return;
        case platform::SCAN_DOWN:
            if (form.cursor_row == LAST_ROW) return;
            ++form.cursor_row;
            place_form_cursor(pc, form);
            return;
        case platform::SCAN_LEFT:
            if (form.cursor_column == 0) return;
            --form.cursor_column;
            place_form_cursor(pc, form);
            return;
        case platform::SCAN_RIGHT: move_right(pc, form); return;
        case platform::SCAN_PAGE_UP:
            if (form.box_index == BOX_COUNT - 1) return;
            enter_box(pc, form, static_cast<uint16_t>(form.box_index + 1));
            return;
        case platform::SCAN_PAGE_DOWN:
            if (form.box_index == 0) return;
            enter_box(pc, form, static_cast<uint16_t>(form.box_index - 1));
            return;
        default:
            // A key without a character (a function key, say) is typed as character 0.
            *cell_under_cursor(pc, form) = 0;
            move_right(pc, form);
            return;
    }
}

// The twelve boxes, each over its editable cells (a cell of the 80x50 text screen is 8x8 pixels).
void publish_boxes(platform::Pc& pc) {
    constexpr uint16_t CELL = 8;
    std::array<platform::Target, BOX_COUNT> boxes;
    for (uint16_t b = 0; b < BOX_COUNT; ++b) {
        const BoxOrigin o = BOX_ORIGINS[b];
        boxes[b] = {static_cast<uint16_t>(o.column * CELL),
                    static_cast<uint16_t>(o.row * CELL),
                    static_cast<uint16_t>((o.column + BOX_WIDTH) * CELL),
                    static_cast<uint16_t>((o.row + BOX_HEIGHT) * CELL),
                    platform::TargetRole::text,
                    b};
    }
    pc.publish_targets(boxes);
}

// A tap on a box puts the cursor on the cell under it by the keys that move it: PgUp or PgDn
// to the box, then Up or Down to the row and Left or Right to the column.
void move_to_tapped_cell(platform::Pc& pc, VoteForm& form, const platform::Tap& tap) {
    const uint16_t box = tap.target.number;
    const uint16_t row = static_cast<uint16_t>(tap.y / 8 - BOX_ORIGINS[box].row);
    const uint16_t column = static_cast<uint16_t>(tap.x / 8 - BOX_ORIGINS[box].column);
    auto press = [&](uint8_t scan) { edit_form(pc, form, {scan, 0}); };
    while (form.box_index < box) press(platform::SCAN_PAGE_UP);
    while (form.box_index > box) press(platform::SCAN_PAGE_DOWN);
    while (form.cursor_row < row) press(platform::SCAN_DOWN);
    while (form.cursor_row > row) press(platform::SCAN_UP);
    while (form.cursor_column < column) press(platform::SCAN_RIGHT);
    while (form.cursor_column > column) press(platform::SCAN_LEFT);
}

}  // namespace

void run_vote_editor(platform::Pc& pc, display::Display& display, VoteForm& form) {
    pc.wait_retrace();
    display.fade_to_black();
    // The text screen itself is the editing surface; the cursor is left visible on it.
    pc.show_text_screen(form.form_screen());
    // The sender entry of an earlier visit left the cursor fields on its own rows: start
    // again at the first cell of the box that was being edited.
    enter_box(pc, form, form.box_index);
    publish_boxes(pc);
    for (;;) {
        const platform::Pc::KeyOrTap input = pc.read_key_or_tap();
        if (input.tap) {
            move_to_tapped_cell(pc, form, *input.tap);
            continue;
        }
        if (input.key->character == CHAR_ESC) break;
        edit_form(pc, form, *input.key);
    }
    pc.publish_targets({});
    save_and_clear_form(pc, form);
    run_sender_entry(pc, form);
}

}  // namespace voting
