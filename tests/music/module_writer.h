// Small song modules written by tests and benchmarks: the 1084-byte header, the patterns the
// order list names, then the bytes of the samples, all 16-bit words big-endian.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace music_test {

struct ModuleSample {
    uint16_t length_words = 0;  // as stored in the header
    uint8_t finetune = 0;
    uint8_t volume = 64;
    uint16_t loop_start_words = 0;
    uint16_t loop_length_words = 1;
    std::vector<uint8_t> data;  // stored after the patterns as given
};

using Pattern = std::array<uint8_t, 2048>;

struct ModuleWriter {
    uint8_t song_length = 1;
    uint8_t restart_position = 127;
    std::array<uint8_t, 128> orders{};
    std::vector<Pattern> patterns;
    std::array<ModuleSample, 31> samples{};

    // A sample of n bytes (n even) with a recognisable content: byte k = seed + k.
    ModuleSample& sample(int number, uint32_t bytes, uint8_t seed = 1) {
        ModuleSample& s = samples[number - 1];
        s.length_words = static_cast<uint16_t>(bytes / 2);
        s.data.resize(bytes);
        for (uint32_t k = 0; k < bytes; ++k) s.data[k] = static_cast<uint8_t>(seed + k);
        return s;
    }

    void cell(int pattern, int row, int channel, int sample, int period, int effect = 0,
              int param = 0) {
        if (patterns.size() <= static_cast<size_t>(pattern))
            patterns.resize(pattern + 1, Pattern{});
        uint8_t* c = patterns[pattern].data() + row * 32 + channel * 4;
        c[0] = static_cast<uint8_t>((sample & 0xF0) | ((period >> 8) & 0x0F));
        c[1] = static_cast<uint8_t>(period);
        c[2] = static_cast<uint8_t>(((sample & 0x0F) << 4) | (effect & 0x0F));
        c[3] = static_cast<uint8_t>(param);
    }

    int pattern_count() const { return *std::max_element(orders.begin(), orders.end()) + 1; }

    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out(1084, 0);
        std::memcpy(out.data(), "test song", 9);
        auto word = [&](size_t at, uint16_t v) {
            out[at] = static_cast<uint8_t>(v >> 8);
            out[at + 1] = static_cast<uint8_t>(v);
        };
        for (int i = 0; i < 31; ++i) {
            const ModuleSample& s = samples[i];
            const size_t at = 42 + 30 * static_cast<size_t>(i);
            word(at, s.length_words);
            out[at + 2] = s.finetune;
            out[at + 3] = s.volume;
            word(at + 4, s.loop_start_words);
            word(at + 6, s.loop_length_words);
        }
        out[950] = song_length;
        out[951] = restart_position;
        std::copy(orders.begin(), orders.end(), out.begin() + 952);
        std::memcpy(out.data() + 1080, "8CHN", 4);
        for (int p = 0; p < pattern_count(); ++p) {
            const Pattern blank{};
            const Pattern& pat = static_cast<size_t>(p) < patterns.size() ? patterns[p] : blank;
            out.insert(out.end(), pat.begin(), pat.end());
        }
        for (const ModuleSample& s : samples) out.insert(out.end(), s.data.begin(), s.data.end());
        return out;
    }
};

// A song file of two modules: the second at `second_at`, or straight after the first when that
// is 0; second_at is left with the second module's offset.
inline std::vector<uint8_t> two_songs(const std::vector<uint8_t>& first,
                                      const std::vector<uint8_t>& second, uint32_t& second_at) {
    if (second_at == 0) second_at = static_cast<uint32_t>(first.size());
    std::vector<uint8_t> file = first;
    file.resize(second_at);
    file.insert(file.end(), second.begin(), second.end());
    return file;
}

}  // namespace music_test
