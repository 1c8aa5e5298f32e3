/*
 * Works out the order in which a module's rows are played, without making any sound. follow_song
 * walks the order list as a series of visits, reading the cells of each row for jumps, breaks,
 * loops and delays, and links each visit to the one after it. The walk ends when a position and
 * row are entered a second time, or at the row limit. The small functions beside it classify
 * single effects.
 */
#include "music/song_flow.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

namespace music {

namespace {

constexpr int RESTART_LIMIT = 120;  // the player restarts at 0 from a restart position of 120 on

}  // namespace

int break_row(uint8_t param) {
    // The digits are not held to 0..9: 0x32 gives row 32, 0x1F gives 10 + 15 = 25, and 0x64 gives
    // 64, which becomes 0.
    const int row = 10 * (param >> 4) + (param & 0x0F);
    return row > 63 ? 0 : row;
}

bool steers_the_song(const Cell& c) {
    const int sub = c.param >> 4;
    return c.effect == 0xB || c.effect == 0xD || (c.effect == 0xE && (sub == 0x6 || sub == 0xE));
}

bool repeats_in_delay(const Cell& c) {
    switch (c.effect) {
        case 0x0: return c.param != 0;
        case 0x1:
        case 0x2:
        case 0x3:
        case 0x4:
        case 0x5:
        case 0x6:
        case 0x7:
        case 0xA: return true;
        case 0xE:
            switch (c.param >> 4) {
                case 0x1:
                case 0x2:
                case 0xA:
                case 0xB: return true;
                case 0x9: return (c.param & 0x0F) != 0;
                default: return false;
            }
        default: return false;
    }
}

SongFlow follow_song(const ModuleFile& f, int row_limit) {
    SongFlow flow;
    const int length = f.song_length;
    // A restart position at or past the song's end also becomes 0: with length 10, restart 12
    // gives 0.
    flow.restart = f.restart_position < std::min(RESTART_LIMIT, length) ? f.restart_position : 0;
    flow.reached.assign(length, false);
    // Each channel's loop start row and loop count; a tracker keeps them from one pattern to
    // the next.
    std::array<int, music::CHANNEL_COUNT> loop_row{}, loop_count{};
    const int channels = std::min(f.channel_count, music::CHANNEL_COUNT);
    std::map<std::pair<int, int>, int> entered;  // (position, row) -> visit
    int position = 0, row = 0, played = 0;
    while (true) {
        if (position >= length) position = flow.restart;  // a break keeps its row
        const auto [known, is_new] =
            entered.emplace(std::pair{position, row}, static_cast<int>(flow.visits.size()));
        if (!is_new) {
            // The last visit links back to the one first entered here, which closes the song's
            // cycle.
            flow.visits.back().next = known->second;
            return flow;
        }
        if (!flow.visits.empty()) flow.visits.back().next = static_cast<int>(flow.visits.size());
        flow.visits.push_back({position, row, {}, 0});
        flow.reached[position] = true;
        Visit& visit = flow.visits.back();
        const int pattern = f.orders[position];
        // The rows of this position until a break, a jump or the pattern's end leaves it.
        while (true) {
            // Delay repeats count as rows, and the test comes before a row, so the total can pass
            // the limit by up to 15.
            if (played >= row_limit) {
                flow.ended = false;
                visit.next = 0;
                return flow;
            }
            int jump = -1, to_row = -1, loop_to = -1, delay = 0;
            // Where several channels steer on the same row, the last one of each kind wins.
            for (int ch = 0; ch < channels; ++ch) {
                const Cell c = f.cell(pattern, row, ch);
                const int y = c.param & 0x0F;
                if (c.effect == 0xB) {
                    jump = c.param;
                } else if (c.effect == 0xD) {
                    to_row = break_row(c.param);
                } else if (c.effect == 0xE && (c.param >> 4) == 0x6) {
                    if (y == 0) loop_row[ch] = row;
                    else if (loop_count[ch] == 0) loop_count[ch] = y, loop_to = loop_row[ch];
                    else if (--loop_count[ch] != 0) loop_to = loop_row[ch];
                } else if (c.effect == 0xE && (c.param >> 4) == 0xE && y != 0) {
                    delay = y;
                }
            }
            for (int k = 0; k <= delay; ++k) visit.rows.push_back({row, k});
            played += delay + 1;
            if (jump >= 0 || to_row >= 0) {
                // A jump and a break on one row combine: B05 with D10 enters position 5 at row 10.
                // Either one overrides a pattern loop on that row.
                position = jump >= 0 ? jump : position + 1;
                row = to_row >= 0 ? to_row : 0;
                break;
            }
            if (loop_to >= 0) {
                // A loop stays within the same visit, so its rows are added to the visit again.
                row = loop_to;
            } else if (++row == music::ROWS_PER_PATTERN) {
                position += 1;
                row = 0;
                break;
            }
        }
    }
}

}  // namespace music
