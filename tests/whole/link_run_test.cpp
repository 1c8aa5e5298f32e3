// Links to pages: a run asked for article N at page P (`--open N:P`, the page address
// `#article=N&page=P`) goes past the intro straight to that page, showing it as the reader shows
// it when the pages before it are turned one by one; the host hears of every page the reader
// shows, and of the reader being left.
#include <gtest/gtest.h>

#include "shell/magazine.h"
#include "tests/whole/whole_run.h"

namespace whole {
namespace {

using platform::PageLink;

// A probe that also keeps what the program said it shows, and whether a stored text screen
// (the intro) was ever up before the first page.
class LinkProbe : public ProbeHost {
public:
    using ProbeHost::ProbeHost;
    void reading(platform::Pc&, std::optional<PageLink> page) override { pages.push_back(page); }
    void retrace(platform::Pc& pc) override {
        if (pages.empty() && pc.showing_stored_screen()) intro_shown = true;
        ProbeHost::retrace(pc);
    }
    std::vector<std::optional<PageLink>> pages;
    bool intro_shown = false;
};

int run_with_link(LinkProbe& host, const IssueDir& dir, std::optional<PageLink> link) {
    return test_support::run_with_host(
               [&](platform::Pc& pc) {
                   pc.open_link(link);
                   return shell::run_magazine(pc);
               },
               host, dir.path(), {}, {"ULTRASND=240,3,3,5,5"})
        .exit_code;
}

TEST(LinkRun, ALinkOpensItsPageAsTurningThePagesWouldShowItAndEscLeavesToItsMenuItem) {
    IssueDir dir;
    // The second item's third page, turned to from the menu with the next button.
    const std::string to_next = "mouse 5 0\nframes 2\n";
    LinkProbe turned(start_to_menu() + menu_move(0, 1) + menu_click() + "frames 210\n" + to_next +
                         "click\nframes 140\nclick\nframes 140\nshot page\n",
                     dir.path());
    std::vector<uint8_t> turned_rgb;
    std::array<uint8_t, 768> turned_dac{};
    turned.at("page", [&](platform::Pc& pc) {
        turned_rgb = monitor_rgb(pc);
        turned_dac = pc.dac();
    });
    EXPECT_EQ(run_with_link(turned, dir, std::nullopt), 3);
    ASSERT_EQ(turned.shots_taken.size(), 1u);
    EXPECT_TRUE(turned.intro_shown);
    const std::vector<std::optional<PageLink>> read = {PageLink{2, 1}, PageLink{2, 2},
                                                       PageLink{2, 3}};
    EXPECT_EQ(turned.pages, read);

    // The same page from a link, the highlight then put on the next button as above.
    IssueDir dir2;
    LinkProbe linked(
        "frames 300\n" + to_next + "shot page\n" + menu_key("esc") + "frames 200\nshot menu\n",
        dir2.path());
    linked.at("page", [&](platform::Pc& pc) {
        EXPECT_EQ(pc.dac(), turned_dac);
        EXPECT_TRUE(monitor_rgb(pc) == turned_rgb) << "the linked page differs from the turned one";
        EXPECT_EQ(pc.shown_link(), (PageLink{2, 3}));
    });
    linked.at("menu", [](platform::Pc& pc) {
        expect_menu_with(pc, 1);
        EXPECT_EQ(pc.shown_link(), std::nullopt);
    });
    EXPECT_EQ(run_with_link(linked, dir2, PageLink{2, 3}), 3);
    EXPECT_EQ(linked.shots_taken.size(), 2u);
    EXPECT_FALSE(linked.intro_shown);
    const std::vector<std::optional<PageLink>> opened = {PageLink{2, 3}, std::nullopt};
    EXPECT_EQ(linked.pages, opened);
}

TEST(LinkRun, ALinkToNoArticleShowsTheIntroAndAPagePastTheEndOpensTheLastPage) {
    struct Case {
        PageLink link;
        bool intro;
        std::optional<PageLink> first_page;
    };
    const Case cases[] = {
        {{10, 1}, true, std::nullopt},  // the vote form's item
        {{18, 1}, true, std::nullopt},  // the end's item
        {{19, 1}, true, std::nullopt},  // no item
        {{0, 1}, true, std::nullopt},      {{1, 0}, true, std::nullopt},
        {{1, 99}, false, PageLink{1, 7}},  // seven pages
        {{17, 1}, false, PageLink{17, 1}},
    };
    for (const Case& c : cases) {
        IssueDir dir;
        LinkProbe host("frames 300\nshot at\n", dir.path());
        host.at("at", [&](platform::Pc& pc) {
            EXPECT_EQ(pc.video_mode() == platform::VideoMode::text, c.intro)
                << c.link.article << ":" << c.link.page;
            EXPECT_EQ(pc.shown_link(), c.first_page) << c.link.article << ":" << c.link.page;
        });
        run_with_link(host, dir, c.link);
        EXPECT_EQ(host.shots_taken.size(), 1u);
        EXPECT_EQ(host.intro_shown, c.intro) << c.link.article << ":" << c.link.page;
    }
}

}  // namespace
}  // namespace whole
