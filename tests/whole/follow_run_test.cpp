// Following an issue as its author rebuilds it (MAGAZINE_FOLLOW): data files written anew while
// the magazine runs are taken in between frames; the reader stays on its page, or goes to the
// first page that changed, the menu shows new titles and a playing song that changed starts
// again. Without following nothing changes.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "issue/issue_files.h"
#include "music/song_file.h"
#include "shell/magazine.h"
#include "tests/whole/whole_run.h"

namespace whole {
namespace {

using platform::PageLink;
using Follow = platform::Pc::Follow;

// The demo issue built from its sources with one article's text changed: `from` replaced by
// `to` (the same length, so that the article keeps its pages).
const issue::BuiltIssue& changed_issue(const std::string& from, const std::string& to) {
    static std::map<std::string, issue::BuiltIssue> built;
    auto [at, fresh] = built.try_emplace(from + to);
    if (!fresh) return at->second;
    const test_support::TempDir sources;
    const std::filesystem::path src = std::filesystem::path(KORVANE_SOURCE_DIR) / "issue";
    std::filesystem::copy(src / "articles", sources.path() / "articles");
    const std::filesystem::path letters = sources.path() / "articles/16-letters.txt";
    std::stringstream text;
    text << std::ifstream(letters).rdbuf();
    std::string body = text.str();
    body.replace(body.find(from), from.size(), to);
    std::ofstream(letters) << body;
    at->second = issue::build_issue({sources.path() / "articles", "", src / "screens", ""});
    return at->second;
}

// The page area of the monitor (the bar under it shows the markers, which differ with the
// pages turned).
std::vector<uint8_t> page_pixels(const platform::Pc& pc) {
    std::vector<uint8_t> rgb = monitor_rgb(pc);
    rgb.resize(640 * 400 * 3);
    return rgb;
}

struct Seen {
    std::vector<uint8_t> page;
    std::optional<PageLink> link;
};

// A run opened on a page; at the shot "write" the article file is written anew with `kor001`,
// the shot "after" is a quarter of a second later.
Seen run_following(Follow follow, PageLink link, const std::vector<uint8_t>* kor001) {
    IssueDir dir;
    ProbeHost host("frames 300\nshot write\nframes 20\nshot after\n", dir.path());
    if (kor001) host.at("write", [&](platform::Pc&) { dir.write("kor001.dat", *kor001); });
    Seen seen;
    host.at("after", [&](platform::Pc& pc) {
        seen.page = page_pixels(pc);
        seen.link = pc.shown_link();
    });
    test_support::run_with_host(
        [&](platform::Pc& pc) {
            pc.open_link(link);
            pc.follow_files(follow);
            return shell::run_magazine(pc);
        },
        host, dir.path(), {}, {"ULTRASND=240,3,3,5,5"});
    return seen;
}

// The page as a run opened on it with these files from the start shows it.
std::vector<uint8_t> page_from_start(PageLink link, const std::vector<uint8_t>& kor001) {
    IssueDir dir;
    dir.write("kor001.dat", kor001);
    ProbeHost host("frames 320\nshot page\n", dir.path());
    std::vector<uint8_t> page;
    host.at("page", [&](platform::Pc& pc) { page = page_pixels(pc); });
    test_support::run_with_host(
        [&](platform::Pc& pc) {
            pc.open_link(link);
            return shell::run_magazine(pc);
        },
        host, dir.path(), {}, {"ULTRASND=240,3,3,5,5"});
    return page;
}

TEST(FollowRun, TheReaderShowsItsPageAnewOrGoesToTheChangedPageAndNothingChangesUnasked) {
    // Letters (item 17): its first page and its fourth, as built from the changed sources.
    const auto& first = changed_issue("sorted the mail", "sorted the post").kor001;
    const auto& fourth = changed_issue("cut it short", "keep it short").kor001;
    const PageLink letters_1{17, 1}, letters_4{17, 4};
    const std::vector<uint8_t> old_first =
        page_from_start(letters_1, read_file(std::string(KORVANE_BUILD_DIR) + "/data/kor001.dat"));
    const std::vector<uint8_t> new_first = page_from_start(letters_1, first);
    ASSERT_NE(old_first, new_first);

    Seen stay = run_following(Follow::stay, letters_1, &first);
    EXPECT_TRUE(stay.page == new_first) << "the new text of the page is not shown";
    EXPECT_EQ(stay.link, letters_1);

    // The change is on page 4: staying shows page 1 as it was, following the change goes there.
    stay = run_following(Follow::stay, letters_1, &fourth);
    EXPECT_TRUE(stay.page == old_first);
    const Seen moved = run_following(Follow::changed_page, letters_1, &fourth);
    EXPECT_EQ(moved.link, letters_4);
    EXPECT_TRUE(moved.page == page_from_start(letters_4, fourth));

    const Seen unasked = run_following(Follow::off, letters_1, &first);
    EXPECT_TRUE(unasked.page == old_first) << "a run that does not follow took in the new file";
}

// The menu shows a new menu picture (a new title) once its file is written anew.
TEST(FollowRun, TheMenuShowsNewTitles) {
    const std::vector<uint8_t>& renamed =
        changed_issue("@title Letters", "@title The postbag").kor005;
    const auto menu = [&](Follow follow, bool from_start) {
        IssueDir dir;
        if (from_start) dir.write("kor005.dat", renamed);
        ProbeHost host(start_to_menu() + "frames 20\nshot write\nframes 20\nshot after\n",
                       dir.path());
        if (!from_start) host.at("write", [&](platform::Pc&) { dir.write("kor005.dat", renamed); });
        std::vector<uint8_t> rgb;
        host.at("after", [&](platform::Pc& pc) { rgb = monitor_rgb(pc); });
        test_support::run_with_host(
            [&](platform::Pc& pc) {
                pc.follow_files(follow);
                return shell::run_magazine(pc);
            },
            host, dir.path(), {}, {"ULTRASND=240,3,3,5,5"});
        return rgb;
    };
    const std::vector<uint8_t> expected = menu(Follow::off, true);
    EXPECT_TRUE(menu(Follow::stay, false) == expected) << "the menu does not show the new title";
    EXPECT_FALSE(menu(Follow::off, false) == expected);
}

// The sound of a run from the moment of the shot "write" on, in the menu with the F1 song
// playing; at "write" the song file is written anew with `kor004`.
std::vector<float> sound_after_write(Follow follow, const std::vector<uint8_t>* kor004) {
    IssueDir dir;
    const std::filesystem::path wav = dir.path() / "run.wav";
    ProbeHost host(start_to_menu() + "frames 20\nshot write\nframes 120\n", dir.path(),
                   wav.string());
    if (kor004) host.at("write", [&](platform::Pc&) { dir.write("kor004.dat", *kor004); });
    test_support::run_with_host(
        [&](platform::Pc& pc) {
            pc.follow_files(follow);
            return shell::run_magazine(pc);
        },
        host, dir.path(), {}, {"ULTRASND=240,3,3,5,5"});
    SF_INFO info{};
    SNDFILE* f = sf_open(wav.c_str(), SFM_READ, &info);
    EXPECT_NE(f, nullptr);
    if (!f) return {};
    std::vector<float> stereo(static_cast<size_t>(info.frames) * 2);
    sf_readf_float(f, stereo.data(), info.frames);
    sf_close(f);
    stereo.erase(stereo.begin(), stereo.begin() + 2 * host.samples_at["write"]);
    return stereo;
}

double loudness(const std::vector<float>& sound, size_t from) {
    double sum = 0;
    for (size_t i = from; i < sound.size(); ++i) sum += sound[i] * sound[i];
    return std::sqrt(sum / static_cast<double>(std::max<size_t>(1, sound.size() - from)));
}

TEST(FollowRun, APlayingSongStartsAgainOnlyWhenItsOwnBytesChanged) {
    const std::vector<uint8_t> songs =
        read_file(std::string(KORVANE_BUILD_DIR) + "/data/kor004.dat");
    std::vector<uint8_t> third_changed = songs;
    third_changed[music::SONG_OFFSETS[2] + 1000] ^= 0x55;
    std::vector<uint8_t> first_silenced = songs;  // the F1 song's bytes all 0: nothing to play
    std::fill(first_silenced.begin(), first_silenced.begin() + music::SONG_OFFSETS[1], 0);

    const std::vector<float> unasked = sound_after_write(Follow::off, nullptr);
    ASSERT_GT(loudness(unasked, unasked.size() / 2), 0.01);
    EXPECT_TRUE(sound_after_write(Follow::stay, &songs) == unasked)
        << "the song started again for a file written with the same bytes";
    EXPECT_TRUE(sound_after_write(Follow::stay, &third_changed) == unasked)
        << "the song started again for another song's change";
    const std::vector<float> restarted = sound_after_write(Follow::stay, &first_silenced);
    EXPECT_LT(loudness(restarted, restarted.size() / 2), 1e-4) << "the changed song plays on";
}

// The author's loop end to end: issue_builder --watch builds into the magazine's folder, the
// magazine follows it on a page, paced as the monitor paces it once the source is saved; the
// page shows the saved text within a few seconds (a quiet machine takes about half a second: the
// builder's third of a second, and at most a fifth of a second until the magazine looks).
TEST(FollowRun, ASavedSourceShowsOnThePageWhileTheBuilderWatches) {
    const std::vector<uint8_t> expected =
        page_from_start({17, 1}, changed_issue("sorted the mail", "sorted the post").kor001);
    const test_support::TempDir sources;
    const std::filesystem::path src = std::filesystem::path(KORVANE_SOURCE_DIR) / "issue";
    std::filesystem::copy(src / "articles", sources.path() / "articles");
    std::filesystem::copy(src / "screens", sources.path() / "screens");
    IssueDir dir;
    const std::string start = "cd '" + sources.path().string() + "' && { '" + KORVANE_BUILD_DIR +
                              "/issue/issue_builder' --articles articles --screens screens " +
                              "--out '" + dir.path().string() +
                              "' --watch >out.txt 2>err.txt & echo $! >pid; }";
    ASSERT_EQ(0, std::system(start.c_str()));
    struct Stop {  // the builder ends with the test, however the test ends
        std::filesystem::path pid;
        ~Stop() {
            std::stringstream text;
            text << std::ifstream(pid).rdbuf();
            std::system(("kill " + text.str() + " 2>/dev/null").c_str());
        }
    } stop{sources.path() / "pid"};
    const auto said = [&] {
        std::stringstream text;
        text << std::ifstream(sources.path() / "out.txt").rdbuf();
        return text.str();
    };
    for (int i = 0; i < 500 && said().find("watching") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(said().find("watching"), std::string::npos);

    // After the save each frame takes its sixtieth of a second, until the page shows the text.
    class Paced : public ProbeHost {
    public:
        using ProbeHost::ProbeHost;
        void retrace(platform::Pc& pc) override {
            ProbeHost::retrace(pc);
            if (!saved || shown) return;
            if (page_pixels(pc) == *expected) {
                shown = std::chrono::steady_clock::now() - *saved;
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(16667));
        }
        const std::vector<uint8_t>* expected = nullptr;
        std::optional<std::chrono::steady_clock::time_point> saved;
        std::optional<std::chrono::steady_clock::duration> shown;
    } host("frames 300\nshot save\nframes 1200\n", dir.path());
    host.expected = &expected;
    const std::filesystem::path letters = sources.path() / "articles/16-letters.txt";
    host.at("save", [&](platform::Pc&) {
        std::stringstream text;
        text << std::ifstream(letters).rdbuf();
        std::string body = text.str();
        body.replace(body.find("sorted the mail"), 15, "sorted the post");
        std::ofstream(sources.path() / "articles/.new") << body;
        std::filesystem::rename(sources.path() / "articles/.new", letters);
        host.saved = std::chrono::steady_clock::now();
    });
    test_support::run_with_host(
        [&](platform::Pc& pc) {
            pc.open_link(PageLink{17, 1});
            pc.follow_files(Follow::stay);
            return shell::run_magazine(pc);
        },
        host, dir.path(), {}, {"ULTRASND=240,3,3,5,5"});
    ASSERT_TRUE(host.shown) << "the page never showed the saved text\n" << said();
    const double seconds = std::chrono::duration<double>(*host.shown).count();
    std::cout << "the saved text showed after " << seconds << " s\n";
    EXPECT_LT(seconds, 15.0);
}

}  // namespace
}  // namespace whole
