// The issue's songs, played by the magazine's own player on a stand-in PC with the sound card:
// rendered from the start to where the player's end detection sees them come back, and the
// loaded song written back out as a standard 8-channel module.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "music/music.h"

namespace issue_export {

struct SongRender {
    int number = 0;               // 1..7, the menu key F1..F7
    std::string title;            // the module's
    size_t frames = 0;            // rendered, 48 kHz stereo, up to where the song comes back
    size_t first_row = 0;         // the frame at which its first row started
    bool came_back = true;        // false when it did not within the longest render
    std::string render_sha256;    // of the frames rendered, 16-bit little-endian, left first
    std::vector<uint8_t> module;  // the song as a standard 8-channel module
    double seconds() const;       // the song's length: from its first row to where it comes back
};

// The longest render: a song that has not come back by then is cut there.
constexpr double LONGEST_SONG_SECONDS = 1800;

// Plays song `number` (1..7) of the song file that a magazine started in `start` reads
// (`issue_folder` read through); `out` receives the output a second at a time.
SongRender render_song(const std::filesystem::path& start,
                       const std::filesystem::path& issue_folder, int number,
                       const std::function<void(const int16_t* stereo, size_t frames)>& out);

// The loaded song as a standard 8-channel module ("8CHN"): its header, order list and patterns
// as the loader holds them, and its samples as the card holds them (cut and with their loops
// clipped as the loader made them).
std::vector<uint8_t> module_of(const music::Music& m, const uint8_t* card_memory);

}  // namespace issue_export
