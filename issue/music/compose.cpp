/*
 * Turns short text notations into pattern cells. A note name becomes a number and then a period, a
 * step string is repeated down a channel, and a note line gives one token to each row. The
 * functions write straight into the caller's pattern, so the order of calls matters: lane replaces
 * whole cells where a step matches, while effect and the tokens of line change just the fields
 * they name.
 */
#include "issue/music/compose.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>

namespace issue::songs::compose {

using music::Cell;
using music::Pattern;

int note_number(std::string_view name) {
    // Semitones above C, indexed from 'A', which is why A and B hold the highest values. "F#2" is
    // 5 + 1 + 12 = 18.
    static constexpr int PITCH[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() != 3 || name[0] < 'A' || name[0] > 'G' || name[2] < '1' || name[2] > '3' ||
        (name[1] != '-' && name[1] != '#'))
        throw std::invalid_argument("not a note: " + std::string(name));
    int n = PITCH[name[0] - 'A'] + (name[1] == '#' ? 1 : 0) + 12 * (name[2] - '1');
    // Only "B#3" gets here, as 11 + 1 + 24 = 36. "B#1" passes as 12, the same note as "C-2".
    if (n > 35) throw std::invalid_argument("above B-3: " + std::string(name));
    return n;
}

uint16_t period_of(int note) { return music::PERIOD_TABLE[0][std::clamp(note, 0, 35)]; }

Cell hit(int sample, int note, uint8_t effect, uint8_t param) {
    return {static_cast<uint8_t>(sample), period_of(note), effect, param};
}

void lane(Pattern& p, int channel, std::string_view steps, const std::map<char, Cell>& hits,
          int first_row, int last_row) {
    std::string s;
    for (char c : steps)
        if (c != ' ') s += c;
    // With no steps left the modulo below would divide by zero.
    if (s.empty()) return;
    for (int row = first_row; row < last_row; ++row) {
        // Steps are counted from first_row, so a lane that starts at row 32 plays its first
        // character there.
        auto it = hits.find(s[(row - first_row) % s.size()]);
        if (it != hits.end()) p.at(row, channel) = it->second;
    }
}

void effect(Pattern& p, int row, int channel, uint8_t effect, uint8_t param) {
    p.at(row, channel).effect = effect;
    p.at(row, channel).param = param;
}

int line(Pattern& p, int channel, int sample, std::string_view tokens, int first_row) {
    int row = first_row;
    size_t i = 0;
    while (i < tokens.size()) {
        while (i < tokens.size() && std::isspace(static_cast<unsigned char>(tokens[i]))) ++i;
        if (i >= tokens.size()) break;
        size_t j = i;
        while (j < tokens.size() && !std::isspace(static_cast<unsigned char>(tokens[j]))) ++j;
        std::string_view t = tokens.substr(i, j - i);
        i = j;
        if (row >= music::ROWS_PER_PATTERN)
            throw std::invalid_argument("a note line runs past row 63");
        Cell& c = p.at(row, channel);
        if (t[0] == '^') {
            c.effect = 0x0E;
            c.param = static_cast<uint8_t>(0xC0 | std::stoi(std::string(t.substr(1))));
        } else if (t != ".") {
            size_t colon = t.find(':');
            std::string_view n = t.substr(0, colon);
            // A token such as ":a04" has no name before the colon, so the cell keeps its note. A
            // bare "C-2" in turn keeps an effect set earlier.
            if (!n.empty()) {
                c.sample = static_cast<uint8_t>(sample);
                c.period = period_of(note_number(n));
            }
            if (colon != std::string_view::npos) {
                std::string fx(t.substr(colon + 1));
                if (fx.size() != 3) throw std::invalid_argument("bad effect: " + std::string(t));
                c.effect = static_cast<uint8_t>(std::stoi(fx.substr(0, 1), nullptr, 16));
                c.param = static_cast<uint8_t>(std::stoi(fx.substr(1), nullptr, 16));
            }
        }
        ++row;
    }
    return row;
}

}  // namespace issue::songs::compose
