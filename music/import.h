// The importer for authors: a standard 4-channel module widened to the magazine's 8-channel
// layout, with what the magazine's loader and player cannot take refused or, where nothing is
// lost, converted.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace music {

// Pattern memory comes out of the conventional memory left beside the loader's staging buffer:
// about 200 KB, 100 patterns.
constexpr int MAX_IMPORT_PATTERNS = 100;

// The magazine's channel for each of a 4-channel module's channels. Trackers play channels 0
// and 3 on the left, 1 and 2 on the right; the magazine pans its channels 0 and 1 left, 2 and 3
// right. The control channel of written-out delays and loops is 4.
constexpr std::array<int, 4> WIDENED_CHANNEL{0, 2, 3, 1};

struct ImportError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ImportResult {
    std::vector<uint8_t> module;     // the 8-channel module ("8CHN")
    std::vector<std::string> notes;  // what was converted, and what the player will ignore
};

// Whether the module's signature (its 4 bytes at SIGNATURE_AT) is one of a standard 4-channel
// module: M.K., M!K!, 4CHN or FLT4.
bool four_channel_signature(const std::string& signature);

// Throws ImportError with a message that names the sample, pattern, row or channel at fault.
// room is the most bytes the module may take where it goes (a song's place in the song file):
// pattern delays and loops written out past it are left as they are.
ImportResult import_module(const std::vector<uint8_t>& four_channel, size_t room = SIZE_MAX);

}  // namespace music
