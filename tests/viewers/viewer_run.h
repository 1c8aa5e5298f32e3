// Runs a test viewer on a stand-in PC and records what it showed while it waited for Esc.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_pc.h"
#include "tools/viewers.h"

namespace viewer_test {

struct Viewed {
    int exit_code = -1;
    platform::VideoMode mode_shown{};  // while waiting for Esc
    std::vector<uint8_t> video;        // the first 64 KB of video memory then
    std::array<uint8_t, 768> dac{};
    std::string message;  // text row 0, trailing spaces dropped
    uint64_t frames = 0;
    size_t keys_left = 0;  // keys in the BIOS buffer at the end
    platform::VideoMode mode_after{};

    // The 6-bit colour shown at pixel p.
    std::array<uint8_t, 3> colour_at(size_t p) const {
        const uint8_t i = video[p];
        return {dac[3 * i], dac[3 * i + 1], dac[3 * i + 2]};
    }
};

// The file (absent when file is nullopt) is put in the current directory; while the program
// waits, a key other than Esc is pressed and held, and only then Esc.
inline Viewed view(host::Program program, const char* name,
                   const std::optional<std::vector<uint8_t>>& file) {
    test_support::TestPc t;
    if (file) t.dir.write(name, *file);
    Viewed v;
    t.host.on_retrace = [&](platform::Pc& pc) {
        ++v.frames;
        if (v.frames == 1) {
            v.mode_shown = pc.video_mode();
            v.video.assign(pc.video_memory(), pc.video_memory() + 65536);
            v.dac = pc.dac();
            for (int c = 0; c < 80; ++c) v.message += static_cast<char>(pc.text_memory()[c * 2]);
            v.message.erase(v.message.find_last_not_of(' ') + 1);
        }
        if (v.frames == 2) test_support::tap_key(pc, 0x1E);
        if (v.frames == 3) pc.key_event(0x39);  // space held down
        if (v.frames == 8) pc.key_event(0x01);  // Esc
    };
    try {
        v.exit_code = program(*t.pc);
    } catch (const platform::ProgramExit& e) {
        v.exit_code = e.code;
    }
    v.keys_left = t.pc->key_buffer_size();
    v.mode_after = t.pc->video_mode();
    return v;
}

// Every run ends the same way: exit code 0 in text mode, and only Esc ended the wait (the
// other keys stayed in the BIOS buffer beside it).
inline void expect_ended_by_esc(const Viewed& v) {
    EXPECT_EQ(0, v.exit_code);
    EXPECT_EQ(8u, v.frames);
    EXPECT_EQ(3u, v.keys_left);
    EXPECT_EQ(platform::VideoMode::text, v.mode_after);
}

// The 256 colours of the pictures that go through real encoders and decoders: all distinct,
// each component a multiple of 4 so that the DAC shows it exactly.
inline std::array<uint8_t, 3> interop_colour(int c) {
    return {static_cast<uint8_t>((c & 0x3F) << 2), static_cast<uint8_t>((c >> 6) * 84),
            static_cast<uint8_t>(((255 - c) & 0x3F) << 2)};
}

// Their picture: bands that pack into runs, and a strip of single pixels of every value.
inline std::vector<uint8_t> interop_picture() {
    std::vector<uint8_t> p(64000);
    for (size_t i = 0; i < p.size(); ++i) {
        const size_t x = i % 320, y = i / 320;
        p[i] = static_cast<uint8_t>(x < 280 ? y + x / 20 : x * 7 + y * 13);
    }
    return p;
}

inline void put_u32_be(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

inline void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) {
    out.insert(out.end(), more.begin(), more.end());
}

}  // namespace viewer_test
