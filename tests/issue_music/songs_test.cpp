/*
 * Checks the composed songs in two stages: first as data, then as played sound. The byte tests
 * parse each song out of one shared song file at the player's offsets and compare the result with
 * the separately composed modules, so the file and the modules must agree. The playing tests give
 * every song its own engine and either step the player's ticks directly or render a minute of
 * sound. The last test hands each module to an external player, if that is installed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "issue/music/songs.h"
#include "music/card.h"
#include "music/engine.h"
#include "music/offline_song.h"
#include "music/player.h"
#include "tests/support/test_pc.h"

namespace issue::songs {
namespace {

using music::Cell;
using music::ModuleFile;
using music::Sample;
using music::SlotRule;

// Composed on the first call and kept for the whole run, so all tests read the same bytes and
// pointers into them stay good.
const std::vector<uint8_t>& song_file() {
    static const std::vector<uint8_t> file = compose_song_file();
    return file;
}

// Indexed like SONG_OFFSETS, so songs()[i] is the source that parsed(i) is compared with.
const std::vector<ComposedSong>& songs() {
    static const std::vector<ComposedSong> all = [] {
        std::vector<ComposedSong> v;
        for (int i = 0; i < music::SONG_COUNT; ++i) v.push_back(compose_song(i));
        return v;
    }();
    return all;
}

// The room reaches to the next song's offset; the last song has no next one, so its room ends with
// the file.
size_t room_of(int i) {
    return i + 1 < music::SONG_COUNT ? music::SONG_OFFSETS[i + 1] - music::SONG_OFFSETS[i]
                                     : song_file().size() - music::SONG_OFFSETS[i];
}

// Parses afresh on each call, with the room as the size limit, so a song cannot be read on into
// its neighbour.
ModuleFile parsed(int i) {
    return music::read_module_file(song_file().data() + music::SONG_OFFSETS[i], room_of(i),
                                   music::CHANNEL_COUNT, SlotRule::player);
}

// The effect codes of the patterns the order list plays.
std::set<int> effects_played(const ModuleFile& f) {
    // Counts every row of an ordered pattern, even rows that a break or jump would skip in
    // playing; patterns outside the order list don't count.
    std::set<int> found;
    for (int o = 0; o < f.song_length; ++o)
        for (int row = 0; row < music::ROWS_PER_PATTERN; ++row)
            for (int ch = 0; ch < music::CHANNEL_COUNT; ++ch) {
                const Cell c = f.cell(f.orders[o], row, ch);
                // Effect 0 with parameter 0 is an empty cell. Effect 0 with any other parameter is
                // an arpeggio and counts as code 0.
                if (c.effect == 0 && c.param == 0) continue;
                found.insert(music::effect_code(c.effect, c.param));
            }
    return found;
}

TEST(Songs, SitAtTheProgramsOffsetsWithinTheirRoom) {
    const auto& file = song_file();
    for (int i = 0; i < music::SONG_COUNT; ++i) {
        SCOPED_TRACE(i + 1);
        const ModuleFile f = parsed(i);
        EXPECT_EQ("8CHN", f.signature);
        EXPECT_EQ(songs()[i].module.title, f.title);
        // Header, patterns and the stored sample bytes make up the whole module.
        size_t sample_bytes = 0;
        for (const auto& s : f.slots) sample_bytes += s.data.size();
        // A pattern takes 64 rows x 8 channels x 4 bytes = 2048 bytes.
        EXPECT_EQ(f.total_bytes,
                  music::MODULE_HEADER_BYTES + f.pattern_count * 2048u + sample_bytes);
        EXPECT_EQ(f.total_bytes, music::write_module(songs()[i].module).size());
        // Well inside the room before the next song, and nothing but zeros after it.
        if (i + 1 < music::SONG_COUNT) {
            EXPECT_LT(f.total_bytes, room_of(i) * 3 / 4);
            const auto* after = file.data() + music::SONG_OFFSETS[i] + f.total_bytes;
            EXPECT_TRUE(std::all_of(after, file.data() + music::SONG_OFFSETS[i + 1],
                                    [](uint8_t b) { return b == 0; }));
        }
    }
    // Nothing pads the last song: the file ends on its final byte.
    EXPECT_EQ(song_file().size(), music::SONG_OFFSETS[6] + parsed(6).total_bytes);
}

TEST(Songs, KeepToWhatThePlayerTakes) {
    for (int i = 0; i < music::SONG_COUNT; ++i) {
        SCOPED_TRACE(i + 1);
        const ModuleFile f = parsed(i);
        // 200 KB holds exactly 100 patterns of 2048 bytes.
        EXPECT_LE(f.pattern_count * 2048, 200 * 1024);
        EXPECT_GE(f.song_length, 1);
        for (int s = 0; s < music::SAMPLE_SLOTS; ++s) {
            const auto& slot = f.slots[s];
            // An unused slot has length 0; a sample of one or two words fails.
            EXPECT_TRUE(slot.length_words == 0 || slot.length_words > 2) << "slot " << s;
            // At most 32767 words, or 65534 bytes, so the length in bytes still fits 16 bits.
            EXPECT_LT(slot.length_words, 32768);
            EXPECT_LE(slot.volume, 64);
            EXPECT_EQ(0, slot.finetune);
            const unsigned loop_end = slot.loop_start_words + slot.loop_length_words;
            // A loop length of 0 or 1 word means no loop, so its end is checked only above that.
            if (slot.loop_length_words > 1) {
                EXPECT_LE(loop_end, slot.length_words);
            }
        }
        // Goes through all stored patterns, including any that the order list leaves out.
        for (int p = 0; p < f.pattern_count; ++p)
            for (int row = 0; row < music::ROWS_PER_PATTERN; ++row)
                for (int ch = 0; ch < music::CHANNEL_COUNT; ++ch) {
                    const Cell c = f.cell(p, row, ch);
                    if (c.period) {
                        EXPECT_GE(music::note_of_period(c.period), 0) << p << " " << row;
                    }
                    // Cells number samples from 1 and use 0 for none, hence the index one lower.
                    if (c.sample) {
                        EXPECT_GT(f.slots[c.sample - 1].length_words, 2) << p << " " << row;
                    }
                }
        // The first row sets the song's tempo (2 x tempo / 5 ticks a second) at speed 6.
        const std::set<int> first_row = [&] {
            std::set<int> params;
            for (int ch = 0; ch < music::CHANNEL_COUNT; ++ch) {
                const Cell c = f.cell(f.orders[0], 0, ch);
                if (c.effect == 0xF) params.insert(c.param);
            }
            return params;
        }();
        // Comparing whole sets lets a value repeat across channels but fails on a third one. The
        // first song must give 6 and 125, which is 50 ticks a second.
        EXPECT_EQ((std::set<int>{6, songs()[i].bpm}), first_row);
    }
}

TEST(Songs, EachDiffersInTempoAndKey) {
    std::set<int> tempos;
    std::set<std::string> keys;
    for (const auto& s : songs()) {
        tempos.insert(s.bpm);
        keys.insert(s.key);
    }
    EXPECT_EQ(7u, tempos.size());
    EXPECT_EQ(7u, keys.size());
    EXPECT_EQ("Blue Horizon", songs()[0].module.title);  // the start-up song
    EXPECT_EQ(125, songs()[0].bpm);
}

TEST(Songs, UseTheEffectsTheySayAndTogetherAllThePlayerActsOn) {
    std::set<int> all;
    for (int i = 0; i < music::SONG_COUNT; ++i) {
        SCOPED_TRACE(i + 1);
        const std::set<int> said(songs()[i].effects.begin(), songs()[i].effects.end());
        // Equality works both ways: an effect listed but not played fails, and so does one played
        // but not listed.
        EXPECT_EQ(said, effects_played(parsed(i)));
        all.insert(said.begin(), said.end());
    }
    const std::set<int> acted_on = {0x0, 0x1, 0x2,  0x3,  0x4,  0x5,  0x6,  0x9,  0xA,  0xB,
                                    0xC, 0xD, 0xE1, 0xE2, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xF};
    EXPECT_EQ(acted_on, all);
}

// A loop's last byte leads into its first as smoothly as the loop's own steps do.
TEST(Songs, SampleLoopsJoinWithoutAStep) {
    for (int i = 0; i < music::SONG_COUNT; ++i)
        for (const Sample& s : songs()[i].module.samples) {
            // Lengths here are in bytes, so 2 is the one-word length that stands for no loop.
            if (s.loop_length <= 2) continue;
            SCOPED_TRACE(s.name);
            const auto* loop = s.data.data() + s.loop_start;
            int largest = 0;
            for (uint32_t k = 1; k < s.loop_length; ++k)
                largest = std::max(largest, std::abs(loop[k] - loop[k - 1]));
            // The seam may exceed the loop's largest inner step by one: if that is 5, a jump of 6
            // passes and 7 fails.
            EXPECT_LE(std::abs(loop[0] - loop[s.loop_length - 1]), largest + 1);
            // The loop has to run to the sample's last byte, with no tail behind it.
            EXPECT_EQ(s.loop_start + s.loop_length, s.data.size());
        }
}

TEST(Songs, ComposingAgainGivesTheSameBytes) { EXPECT_EQ(song_file(), compose_song_file()); }

// The songs through the magazine's own loader, player and sound chip.
struct EngineRun {
    explicit EngineRun(int song) {
        dir.write("kor004.dat", song_file());
        offline.load("kor004.dat", music::SONG_OFFSETS[song]);
    }
    // The order of these members matters: offline is built from dir's path and m refers into
    // offline. All three exist before the constructor's body writes the file and loads the song.
    test_support::TempDir dir;
    music::OfflineSong offline{dir.path()};
    music::Music& m = offline.music();
};

TEST(Songs, LoadAndPlayMinutesBeforeLoopingBack) {
    for (int i = 0; i < music::SONG_COUNT; ++i) {
        SCOPED_TRACE(i + 1);
        EngineRun r(i);
        ASSERT_EQ(music::LOAD_OK, r.m.song.status);
        music::start_playback(r.m);
        // Follow the order positions tick by tick until the song comes back to one it has
        // played: a pass lasts well over a minute, and the song goes on from there.
        double seconds = 0;
        std::set<int> seen;
        int previous = -1, returned_to = -1;
        // The 600 second limit ends the loop for a song that never returns; returned_to then stays
        // -1 and the assertion below fails.
        while (seconds < 600 && returned_to < 0) {
            music::song_tick(r.m);
            // A tick is due each time steps of tick_step add up to 2^32, at about 1000.15
            // interrupts a second (1193182 / 1193). A step of a twentieth of 2^32 gives 20
            // interrupts, or about 0.02 s.
            seconds += 4294967296.0 / (r.m.player.tick_step * 1000.15);
            const int position = r.m.player.order_position;
            // A position lasts many ticks, so only a change to one already seen counts: 0, 0, 1,
            // 2, 1 returns to 1.
            if (position != previous && seen.count(position)) returned_to = position;
            seen.insert(position);
            previous = position;
        }
        ASSERT_GE(returned_to, 0);
        EXPECT_GT(seconds, 75.0);
        EXPECT_GE(seen.size(), static_cast<size_t>(r.m.song.song_length));
    }
}

TEST(Songs, NoClippingAndEvenLoudnessThroughTheSoundChip) {
    std::vector<double> rms_db;
    for (int i = 0; i < music::SONG_COUNT; ++i) {
        EngineRun r(i);
        music::start_playback(r.m);
        std::vector<int16_t> pcm(2 * 60 * platform::AUDIO_RATE);
        // Each call fills 480 stereo frames, or 960 values. The buffer must hold a whole number of
        // such chunks, which it does for any rate divisible by 8.
        for (size_t at = 0; at < pcm.size(); at += 2 * 480) r.offline.render(pcm.data() + at, 480);
        double peak = 0, sum = 0;
        for (int16_t v : pcm) {
            peak = std::max(peak, std::fabs(v / 32768.0));
            sum += (v / 32768.0) * (v / 32768.0);
        }
        // Ten times the log of the mean square equals twenty times the log of the RMS; a mean
        // square of 0.25 gives about -6 dB.
        rms_db.push_back(10 * std::log10(sum / pcm.size()));
        EXPECT_LT(peak, 0.9) << "song " << i + 1;
        // Silence gives minus infinity here, so a song that renders nothing fails.
        EXPECT_GT(rms_db.back(), -40.0) << "song " << i + 1;
    }
    const auto [quietest, loudest] = std::minmax_element(rms_db.begin(), rms_db.end());
    // 3 dB is about a factor of two in mean power between the loudest and quietest song.
    EXPECT_LT(*loudest - *quietest, 3.0);
}

TEST(Songs, StandardPlayersOpenThemWithEightChannels) {
    if (!std::filesystem::exists("/usr/bin/openmpt123")) GTEST_SKIP() << "openmpt123 missing";
    test_support::TempDir dir;
    for (int i = 0; i < music::SONG_COUNT; ++i) {
        const auto path = dir.path() / ("song" + std::to_string(i + 1) + ".mod");
        dir.write(path.filename().string(), music::write_module(songs()[i].module));
        const auto info = dir.path() / "info.txt";
        // Error output goes to the same file, so a failed text check below prints it too. Each
        // song's run overwrites the previous info.txt.
        const std::string cmd =
            "/usr/bin/openmpt123 --info '" + path.string() + "' > '" + info.string() + "' 2>&1";
        ASSERT_EQ(0, std::system(cmd.c_str()));
        std::ifstream in(info);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(std::string::npos, text.find("Channels...: 8")) << text;
        EXPECT_NE(std::string::npos, text.find(songs()[i].module.title)) << text;
    }
}

}  // namespace
}  // namespace issue::songs
