// Authors' songs: a 4-channel module in the songs folder takes the place of a composed song.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "issue/build_error.h"
#include "issue/issue_files.h"
#include "issue/music/songs.h"
#include "music/import.h"
#include "tests/support/test_pc.h"

namespace {

// A standard 4-channel module: one empty pattern and the given sample lengths (in bytes).
std::vector<uint8_t> four_channel_module(const std::vector<int>& sample_bytes) {
    // The header is 1084 bytes: a 20-byte title, 31 sample headers of 30 bytes, the song length,
    // restart byte and order list, then the signature at 1080. Zeros leave the order list playing
    // pattern 0.
    std::vector<uint8_t> m(1084, 0);
    for (size_t i = 0; i < sample_bytes.size(); ++i) {
        uint8_t* h = &m[20 + 30 * i];
        // Lengths are stored in words, high byte first: 1000 bytes are 500 words, stored as 1 and
        // 244. An odd length would leave the header one byte short of the data.
        const int words = sample_bytes[i] / 2;
        h[22] = static_cast<uint8_t>(words >> 8);
        h[23] = static_cast<uint8_t>(words);
        h[25] = 64;  // volume
        h[29] = 1;   // no loop: length 1 word
    }
    m[950] = 1;    // song length
    m[951] = 127;  // restart
    m[1080] = 'M', m[1081] = '.', m[1082] = 'K', m[1083] = '.';
    // One pattern is 64 rows of 4 channels at 4 bytes a cell, 1024 bytes.
    m.resize(m.size() + 1024, 0);
    for (int bytes : sample_bytes)
        for (int k = 0; k < bytes; ++k) m.push_back(static_cast<uint8_t>((k * 5) & 0x3F));
    return m;
}

// The imported module must fill the start of F2's room, zeros the rest up to F3, and the songs on
// both sides must stay byte for byte as composed.
TEST(SongFile, AnAuthorsModuleReplacesItsSongOnly) {
    const test_support::TempDir dir;
    const auto module = four_channel_module({1000});
    dir.write("f2.mod", module);
    std::vector<std::string> notes;
    const auto file = issue::song_file(dir.path(), notes);
    const auto composed = issue::songs::compose_song_file();
    ASSERT_EQ(file.size(), composed.size());
    const auto widened = music::import_module(module).module;
    // The offsets count from 0, so F2 is entry 1 and its room ends where entry 2 begins.
    const uint32_t f2 = music::SONG_OFFSETS[1], f3 = music::SONG_OFFSETS[2];
    EXPECT_TRUE(std::equal(widened.begin(), widened.end(), file.begin() + f2));
    EXPECT_TRUE(std::all_of(file.begin() + f2 + widened.size(), file.begin() + f3,
                            [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::equal(file.begin(), file.begin() + f2, composed.begin()));
    EXPECT_TRUE(std::equal(file.begin() + f3, file.end(), composed.begin() + f3));
}

TEST(SongFile, TooBigOrUnplayableModulesAreErrorsNamingTheFile) {
    const test_support::TempDir dir;
    // Each sample is short enough on its own; together their 240000 bytes exceed the room of
    // 182368.
    dir.write("f1.mod", four_channel_module({60000, 60000, 60000, 60000}));
    std::vector<std::string> notes;
    try {
        issue::song_file(dir.path(), notes);
        ADD_FAILURE() << "no error";
    } catch (const issue::BuildError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("f1.mod: song F1 is "), std::string::npos) << what;
        EXPECT_NE(what.find(" bytes over its room of 182368 bytes"), std::string::npos) << what;
    }
    // The first file must go, or its error could satisfy the check meant for f7.mod.
    std::filesystem::remove(dir.path() / "f1.mod");
    dir.write("f7.mod", std::vector<uint8_t>(2000, 0));
    EXPECT_THROW(issue::song_file(dir.path(), notes), issue::BuildError);
}

}  // namespace
