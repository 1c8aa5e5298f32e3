// Following an issue as its author rebuilds it (MAGAZINE_FOLLOW): data files written anew while
// the magazine runs are taken in between frames; the reader stays on its page, or goes to the
// first page that changed, and the menu shows new titles. Without following nothing changes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "issue/issue_files.h"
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

}  // namespace
}  // namespace whole
