// The top-ten vote editor and the sender entry that writes the vote file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "display/display.h"
#include "platform/pc.h"
#include "voting/vote_form.h"

namespace voting {

// The vote item of the menu: the form in 80x50 text mode, edited until Esc, then the sender
// entry. Returns when the entry has ended, whether a vote file was written or not; the screen
// is then in text mode.
void run_vote_editor(platform::Pc& pc, display::Display& display, VoteForm& form);

// The text cursor to the form's current cell, and that cell's character byte in text memory.
void place_form_cursor(platform::Pc& pc, const VoteForm& form);
uint8_t* cell_under_cursor(platform::Pc& pc, const VoteForm& form);

// ---- sender entry and vote file ----

// Saves the whole text screen into the sheet and blanks the screen.
void save_and_clear_form(platform::Pc& pc, VoteForm& form);
// Asks for the file name, handle and group, then writes the vote file; Esc in any field ends
// the entry with nothing written.
void run_sender_entry(platform::Pc& pc, VoteForm& form);

enum class FieldEnd { finished, abandoned };
// Edits the eight cells of the field at base_column/base_row.
FieldEnd edit_sender_field(platform::Pc& pc, VoteForm& form);

// The DOS name of the vote file from file_name: it ends at the first zero byte, the spaces
// at the end of the name part are dropped; spaces inside it and the characters of code page
// 437 from 80h up are kept. nullopt for a name that DOS refuses (empty, a device name, a
// character that DOS names do not allow, anything that points outside the current directory),
// with why in refusal when given.
std::optional<std::string> vote_file_dos_name(const std::array<uint8_t, FILE_NAME_BYTES>& name,
                                              std::string* refusal = nullptr);

// Creates the file named by file_name and writes the sheet in one piece. False when the name
// is refused or the file could not be made or written; an older file of the name then stays.
// A refused name is said on the sender screen for two seconds.
bool write_vote_file(platform::Pc& pc, const VoteForm& form);

}  // namespace voting
