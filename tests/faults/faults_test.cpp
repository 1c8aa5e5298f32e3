// What the user sees when things go wrong: damaged data files, damaged songs, and the window
// closed in each screen.
#include <gtest/gtest.h>

#include "music/music.h"
#include "reader/article_directory.h"
#include "reader/reader.h"
#include "shell/intro_screen.h"
#include "tests/faults/fault_run.h"

namespace {

using faults::Damage;
using faults::Issue;
using faults::Outcome;

const std::string NOT_FOUND =
    "\n\nKOR005.DAT not found!!!!\nPlease start Korvane in its own directory....\n\n";
const std::string TOO_SHORT =
    "\n\nKOR005.DAT is damaged (too short)!!!!\nPlease copy Korvane again....\n\n";

// The characters of a stored 80x50 text screen, as Outcome::text has them.
std::string screen_text(const uint8_t* screen) {
    return faults::screen_characters(screen, platform::TEXT_MEMORY_BYTES / 2);
}

// The frames the walk lasts on the undamaged issue; a damaged one that goes the same way
// through every screen ends at the same frame.
uint64_t undamaged_walk_frames() {
    static const uint64_t frames = [] {
        Issue issue;
        return faults::run_issue(issue.dir.path(), faults::WALK).frames;
    }();
    return frames;
}

// ---- the five data files: missing, empty, short by one byte, random bytes ----

enum class Seen {
    whole_walk,
    walk_end_screen_is_intro,
    startup_message_not_found,
    startup_message_too_short
};

struct FileRow {
    const char* file;
    Damage damage;
    Seen seen;
};

const char* damage_name(Damage d) {
    switch (d) {
        case Damage::missing: return "missing";
        case Damage::empty: return "empty";
        case Damage::short_by_one: return "short_by_one";
        case Damage::random: return "random";
    }
    return "";
}

class DataFile : public testing::TestWithParam<FileRow> {};

TEST_P(DataFile, TheRunGoesOnOrStopsWithItsMessage) {
    const FileRow& row = GetParam();
    Issue issue;
    const std::vector<uint8_t> pristine_articles = issue.file("kor001.dat");
    faults::damage(issue, row.file, row.damage);
    const Outcome out = faults::run_issue(issue.dir.path(), faults::WALK);
    EXPECT_EQ(0, out.exit_code);
    EXPECT_FALSE(out.closed);
    EXPECT_EQ(platform::VideoMode::text, out.mode);
    switch (row.seen) {
        case Seen::whole_walk:
        case Seen::walk_end_screen_is_intro:
            EXPECT_EQ(undamaged_walk_frames(), out.frames);
            EXPECT_EQ("", out.console);
            break;
        case Seen::startup_message_not_found:
            EXPECT_EQ(NOT_FOUND, out.console);
            EXPECT_EQ(0u, out.frames);  // before the intro waits for the space bar
            break;
        case Seen::startup_message_too_short:
            EXPECT_EQ(TOO_SHORT, out.console);
            EXPECT_EQ(0u, out.frames);
            break;
    }
    // The end screen comes from the article file; without one the intro screen shows again.
    if (row.seen == Seen::walk_end_screen_is_intro) {
        EXPECT_EQ(screen_text(shell::intro_text_screen().data()), out.text);
    } else if (row.seen == Seen::whole_walk && std::string(row.file) != "kor001.dat") {
        EXPECT_EQ(screen_text(pristine_articles.data() + reader::END_SCREEN_OFFSET), out.text);
    }
}

std::vector<FileRow> file_rows() {
    std::vector<FileRow> rows;
    for (const char* file : {"kor001.dat", "kor002.dat", "kor003.dat", "kor004.dat"}) {
        const bool articles = std::string(file) == "kor001.dat";
        const Seen without = articles ? Seen::walk_end_screen_is_intro : Seen::whole_walk;
        rows.push_back({file, Damage::missing, without});
        rows.push_back({file, Damage::empty, without});
        rows.push_back({file, Damage::short_by_one, Seen::whole_walk});
        rows.push_back({file, Damage::random, Seen::whole_walk});
    }
    rows.push_back({"kor005.dat", Damage::missing, Seen::startup_message_not_found});
    rows.push_back({"kor005.dat", Damage::empty, Seen::startup_message_too_short});
    rows.push_back({"kor005.dat", Damage::short_by_one, Seen::startup_message_too_short});
    rows.push_back({"kor005.dat", Damage::random, Seen::whole_walk});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Faults, DataFile, testing::ValuesIn(file_rows()), [](const auto& info) {
    return std::string(info.param.file).substr(0, 6) + "_" + damage_name(info.param.damage);
});

// ---- "kor004.dat" with each song damaged: the song's key plays it, the run goes on ----

class DamagedSong : public testing::TestWithParam<int> {};

TEST_P(DamagedSong, ItsKeyPlaysItAndTheRunGoesOn) {
    const int song = GetParam();
    Issue issue;
    const uint32_t from = music::SONG_OFFSETS[song];
    const uint32_t to = song + 1 < 7 ? music::SONG_OFFSETS[song + 1]
                                     : static_cast<uint32_t>(issue.file("kor004.dat").size());
    faults::scramble(issue, "kor004.dat", from, to - from);
    const std::string key = "f" + std::to_string(song + 1);
    // F1 again after the damaged song: a healthy song follows a damaged one.
    const Outcome out = faults::run_issue(
        issue.dir.path(),
        "frames 10\nkey space\nframes 150\ndown " + key + "\nframes 4\nup " + key +
            "\nframes 600\ndown f1\nframes 4\nup f1\nframes 60\nkey esc\nframes 100\n");
    EXPECT_EQ(0, out.exit_code);
    EXPECT_LT(out.frames, 10u + 1 + 150 + 4 + 600 + 4 + 60 + 1 + 100);
}

INSTANTIATE_TEST_SUITE_P(Faults, DamagedSong, testing::Range(0, 7),
                         [](const auto& info) { return "song_" + std::to_string(info.param + 1); });

// ---- the window closed in every screen ----

struct CloseRow {
    const char* screen;
    const char* script;
    uint64_t close_at;
};

class WindowClosed : public testing::TestWithParam<CloseRow> {};

TEST_P(WindowClosed, TheRunEndsWithCodeZeroOnThatScreen) {
    const CloseRow& row = GetParam();
    Issue issue;
    const Outcome out = faults::run_issue(issue.dir.path(), row.script, row.close_at);
    EXPECT_TRUE(out.closed);
    EXPECT_EQ(0, out.exit_code);
    EXPECT_EQ(row.close_at, out.frames);
    // the screen that was up when the window closed
    const std::string screen = row.screen;
    const bool reader_colours = out.dac_250 == reader::BUTTON_IDLE_RGB;
    if (screen == "intro") {
        EXPECT_EQ(screen_text(shell::intro_text_screen().data()), out.text);
    } else if (screen == "menu") {
        EXPECT_EQ(platform::VideoMode::vesa101, out.mode);
        EXPECT_FALSE(reader_colours);
    } else if (screen == "reader") {
        EXPECT_EQ(platform::VideoMode::vesa101, out.mode);
        EXPECT_TRUE(reader_colours);
    } else if (screen == "vote_form") {
        EXPECT_NE(std::string::npos, out.text.find("Top 10 Coder"));
        EXPECT_NE(std::string::npos, out.text.find("Hel"));
    } else if (screen == "sender_entry") {
        EXPECT_NE(std::string::npos, out.text.find("Filename: myv")) << out.text.substr(0, 400);
        EXPECT_FALSE(issue.dir.exists("MYVOTE.vts"));
    } else if (screen == "end_screen") {
        // closed while the menu fades out to the end screen
        EXPECT_EQ(platform::VideoMode::vesa101, out.mode);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, WindowClosed,
                         testing::Values(CloseRow{"intro", faults::WALK, 8},
                                         CloseRow{"menu", faults::WALK, 150},
                                         CloseRow{"reader", faults::WALK, 390},
                                         CloseRow{"vote_form", faults::VOTE, 275},
                                         CloseRow{"sender_entry", faults::VOTE, 290},
                                         CloseRow{"end_screen", faults::WALK, 850}),
                         [](const auto& info) { return std::string(info.param.screen); });

}  // namespace
