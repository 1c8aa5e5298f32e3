#include <algorithm>
#include <cctype>
#include <cstring>

#include "voting/keys.h"
#include "voting/voting.h"

namespace voting {

namespace {

constexpr uint8_t LABEL_ATTRIBUTE = 0x07;  // light grey on black
constexpr uint8_t FIELD_ATTRIBUTE = 0x02;  // green on black
constexpr uint8_t BLANK_CHARACTER = ' ';
constexpr uint8_t BLANK_ATTRIBUTE = 0x00;  // black on black
constexpr uint16_t LAST_FIELD_COLUMN = SENDER_FIELD_WIDTH - 1;
constexpr int FILE_NAME_ROW = 0, HANDLE_ROW = 1, GROUP_ROW = 2;

// A cell is two bytes, character then attribute, hence the factor 2: with 80 columns, row 2 column
// 5 starts at byte (2 * 80 + 5) * 2 = 330. Row and column are not checked against the screen.
uint8_t* text_cell(platform::Pc& pc, int row, int column) {
    return pc.text_memory() + (row * platform::TEXT_COLUMNS + column) * 2;
}

// The character bytes of a field's eight cells.
void copy_field(platform::Pc& pc, int row, uint8_t* out) {
    for (int i = 0; i < SENDER_FIELD_WIDTH; ++i)
        out[i] = *text_cell(pc, row, SENDER_FIELD_COLUMN + i);
}

// At the last column the cursor stays, so a ninth character typed replaces the eighth. The
// equality test is enough because run_sender_entry starts the column at 0 and it moves by one.
void field_right(platform::Pc& pc, VoteForm& form) {
    if (form.cursor_column == LAST_FIELD_COLUMN) return;
    ++form.cursor_column;
    place_form_cursor(pc, form);
}

void field_left(platform::Pc& pc, VoteForm& form) {
    if (form.cursor_column == 0) return;
    --form.cursor_column;
    place_form_cursor(pc, form);
}

void type_into_field(platform::Pc& pc, VoteForm& form, uint8_t character) {
    uint8_t* cell = cell_under_cursor(pc, form);
    cell[0] = character;
    cell[1] = FIELD_ATTRIBUTE;
    field_right(pc, form);
}

// Only the part before the first dot counts, in upper or lower case: con.txt is a device, while
// COM10 has five characters and COM0 a digit outside 1 to 9, so neither is.
bool is_device_name(const std::string& name) {
    std::string base = name.substr(0, name.find('.'));
    for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CLOCK$") {
        return true;
    }
    return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
           base[3] >= '1' && base[3] <= '9';
}

// The characters DOS keeps for paths, switches and wildcards.
constexpr char RESERVED_IN_DOS_NAMES[] = "\"*+,/:;<=>?[\\]|";

// Characters a DOS file name may hold: the space and everything from 80h up among them;
// control characters, DEL and the reserved characters not.
bool allowed_in_dos_name(uint8_t c) {
    if (c < 0x20 || c == 0x7F) return false;
    return std::strchr(RESERVED_IN_DOS_NAMES, c) == nullptr;
}

// A refused name is said for two seconds (of the text mode's retraces) below the fields.
constexpr int REFUSAL_ROW = 4;
constexpr int REFUSAL_FRAMES = 2 * 70;

void show_refusal(platform::Pc& pc, const std::string& why) {
    const std::string text = "Nothing was written: " + why;
    // Text past the last column is cut, or it would run on into the next row. The attribute is
    // written as well because a cleared cell is black on black.
    for (size_t i = 0; i < text.size() && i < platform::TEXT_COLUMNS; ++i) {
        uint8_t* cell = text_cell(pc, REFUSAL_ROW, static_cast<int>(i));
        cell[0] = static_cast<uint8_t>(text[i]);
        cell[1] = FIELD_ATTRIBUTE;
    }
    for (int frame = 0; frame < REFUSAL_FRAMES; ++frame) pc.wait_retrace();
}

// What the sender screen says for DOS's reason why the vote file could not be saved.
std::string why_not_saved(uint16_t dos_error) {
    switch (dos_error) {
        case platform::DOS_DISK_FULL: return "the disk is full.";
        case platform::DOS_FILE_EXISTS: return "something of that name that is no vote is there.";
        case platform::DOS_PATH_NOT_FOUND: return "the directory is not there.";
        case platform::DOS_TOO_MANY_OPEN_FILES: return "too many files are open.";
        default: return "access denied: the disk or the file is write-protected.";
    }
}

}  // namespace

void save_and_clear_form(platform::Pc& pc, VoteForm& form) {
    std::memcpy(form.form_screen(), pc.text_memory(), platform::TEXT_MEMORY_BYTES);
    static constexpr auto CLEARED = platform::filled_text(BLANK_CHARACTER, BLANK_ATTRIBUTE);
    std::memcpy(pc.text_memory(), CLEARED.data(), CLEARED.size());
}

FieldEnd edit_sender_field(platform::Pc& pc, VoteForm& form) {
    for (;;) {
        const platform::KeyPress key = pc.read_key();
        switch (key.character) {
            case CHAR_ESC: return FieldEnd::abandoned;
            case CHAR_ENTER: return FieldEnd::finished;
            case CHAR_BACKSPACE:
                // Character 0 with the attribute kept: it ends a file name there.
                *cell_under_cursor(pc, form) = 0;
                field_left(pc, form);
                break;
            case 0:
                if (key.scan == platform::SCAN_LEFT) field_left(pc, form);
                else if (key.scan == platform::SCAN_RIGHT) field_right(pc, form);
                else type_into_field(pc, form, 0);
                break;
            default: type_into_field(pc, form, key.character); break;
        }
    }
}

void run_sender_entry(platform::Pc& pc, VoteForm& form) {
    for (int row : {FILE_NAME_ROW, HANDLE_ROW, GROUP_ROW}) {
        form.base_column = SENDER_FIELD_COLUMN;
        form.base_row = static_cast<uint16_t>(row);
        form.cursor_column = 0;
        form.cursor_row = 0;
        const std::string_view label = SENDER_LABELS[row];
        for (size_t i = 0; i < label.size(); ++i) {
            uint8_t* cell = text_cell(pc, row, static_cast<int>(i));
            cell[0] = static_cast<uint8_t>(label[i]);
            cell[1] = LABEL_ATTRIBUTE;
        }
        place_form_cursor(pc, form);
        // Esc in any of the fields returns before the copying below, so the form's file name and
        // sheet stay as they were and no file is made.
        if (edit_sender_field(pc, form) == FieldEnd::abandoned) return;
    }
    // Each field is its eight cells as they stand now, wherever the cursor was left.
    copy_field(pc, FILE_NAME_ROW, form.file_name.data());
    copy_field(pc, HANDLE_ROW, form.sheet.data() + HANDLE_OFFSET);
    copy_field(pc, GROUP_ROW, form.sheet.data() + GROUP_OFFSET);
    write_vote_file(pc, form);
}

// Joins the first eight bytes, without trailing spaces, to the bytes after them up to the first 0.
// AB, six spaces and .XYZ have length 12 and a name part of 2, which gives AB.XYZ; ABC followed by
// a 0 has length 3, so nothing after the eighth byte is added. A refusal returns nullopt and
// stores its reason only if the caller passed a string.
std::optional<std::string> vote_file_dos_name(const std::array<uint8_t, FILE_NAME_BYTES>& name,
                                              std::string* refusal) {
    auto refuse = [&](const std::string& why) -> std::optional<std::string> {
        if (refusal) *refusal = why;
        return std::nullopt;
    };
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(name.data(), 0, name.size()));
    const size_t length = end ? static_cast<size_t>(end - name.data()) : name.size();
    // Spaces at the end of the eight-character name part do not belong to the name.
    size_t name_part = std::min<size_t>(length, SENDER_FIELD_WIDTH);
    while (name_part > 0 && name[name_part - 1] == ' ') --name_part;
    // Has to come before front() below, which needs a non-empty string. A field of spaces alone
    // ends here even when an extension follows it.
    if (name_part == 0) return refuse("the file name is empty.");
    std::string dos_name(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(name_part));
    if (length > SENDER_FIELD_WIDTH) {
        dos_name.append(name.begin() + SENDER_FIELD_WIDTH,
                        name.begin() + static_cast<std::ptrdiff_t>(length));
    }
    if (dos_name.front() == '.') return refuse("a file name cannot start with a dot.");
    if (is_device_name(dos_name))
        return refuse(dos_name.substr(0, dos_name.find('.')) + " is the name of a DOS device.");
    for (char c : dos_name) {
        const auto byte = static_cast<uint8_t>(c);
        if (!allowed_in_dos_name(byte)) {
            if (byte < 0x20 || byte == 0x7F)
                return refuse("a file name cannot hold control characters.");
            return refuse(std::string("a file name cannot hold ") + c + " (nor any of " +
                          RESERVED_IN_DOS_NAMES + ").");
        }
    }
    return dos_name;
}

bool write_vote_file(platform::Pc& pc, const VoteForm& form) {
    std::string refusal;
    const std::optional<std::string> name = vote_file_dos_name(form.file_name, &refusal);
    if (!name) {
        show_refusal(pc, refusal);
        return false;
    }
    // A file that cannot be made or written is said as a refused name is.
    const std::optional<uint16_t> handle = pc.create_file(name->c_str());
    if (!handle) {
        show_refusal(pc, why_not_saved(pc.save_file_error()));
        return false;
    }
    const std::optional<uint16_t> written =
        pc.write_file(*handle, form.sheet.data(), VOTE_FILE_BYTES);
    // The new file takes the place of an older one only when it was written whole.
    if (!pc.close_file(*handle) || written != VOTE_FILE_BYTES) {
        show_refusal(pc, why_not_saved(written == VOTE_FILE_BYTES ? pc.save_file_error()
                                                                  : platform::DOS_DISK_FULL));
        return false;
    }
    return true;
}

}  // namespace voting
