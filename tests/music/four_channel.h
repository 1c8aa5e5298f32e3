// Standard 4-channel modules written byte by byte, as an author's tracker saves them.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "music/module.h"

namespace music {

// A standard 4-channel module, byte by byte: every slot stores 2 x its length word.
struct FourChannel {
    struct Slot {
        // Lengths and loops count words of two bytes; a loop start of 0 with a length of 1 means
        // no loop.
        uint16_t words = 0;
        uint8_t finetune = 0, volume = 64;
        uint16_t loop_start = 0, loop_length = 1;
        // Written out as it stands, so it must stay 2 x words bytes long or every later sample is
        // read from the wrong place.
        std::vector<int8_t> data;
    };
    std::array<Slot, music::SAMPLE_SLOTS> slots;
    // Must not be empty, as bytes() takes its largest entry.
    std::vector<uint8_t> orders = {0};
    std::vector<std::vector<Cell>> patterns = {std::vector<Cell>(music::ROWS_PER_PATTERN * 4)};
    std::string signature = "M.K.";
    uint8_t restart = 127;

    Cell& at(int pattern, int row, int channel) { return patterns[pattern][row * 4 + channel]; }

    // Numbers count from 1, as in cells. The fill depends on the number, so mixed-up samples show:
    // sample 2 starts 2, 9, 16.
    Slot& sample(int number, uint16_t words) {
        Slot& s = slots[number - 1];
        s.words = words;
        s.data.resize(2 * words);
        for (size_t k = 0; k < s.data.size(); ++k) s.data[k] = static_cast<int8_t>(k * 7 + number);
        return s;
    }
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out(music::MODULE_HEADER_BYTES, 0);
        std::memcpy(out.data(), "four channels", 13);
        for (int i = 0; i < music::SAMPLE_SLOTS; ++i) {
            uint8_t* p = out.data() + 20 + 30 * i;
            const Slot& s = slots[i];
            // Words go high byte first: 600 is stored as 2, 88.
            p[22] = s.words >> 8, p[23] = s.words & 0xFF, p[24] = s.finetune, p[25] = s.volume;
            p[26] = s.loop_start >> 8, p[27] = s.loop_start & 0xFF;
            p[28] = s.loop_length >> 8, p[29] = s.loop_length & 0xFF;
        }
        out[950] = static_cast<uint8_t>(orders.size());
        out[951] = restart;
        // The list has room for 128 entries, up to the signature at 1080.
        std::copy(orders.begin(), orders.end(), out.begin() + 952);
        std::memcpy(out.data() + 1080, signature.data(), 4);
        // the patterns the order list names, as the header's count of them says
        const size_t count = *std::max_element(orders.begin(), orders.end()) + 1u;
        // Patterns past the highest one named are left out: orders {0, 1} write two, however many
        // there are.
        for (size_t p = 0; p < count && p < patterns.size(); ++p)
            for (const Cell& c : patterns[p]) {
                auto b = encode_cell(c);
                out.insert(out.end(), b.begin(), b.end());
            }
        for (const Slot& s : slots)
            for (int8_t v : s.data) out.push_back(static_cast<uint8_t>(v));
        return out;
    }
};

}  // namespace music
