// The web page's search: every page of the issue the page has put in /issue/, read as the
// exporter reads it, for the page to look words up in and open the reader at a page found.
#include <emscripten.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/display.h"
#include "reader/article_directory.h"
#include "tools/export/articles.h"
#include "tools/export/text.h"

namespace {

std::vector<uint8_t> issue_file(const char* name) {
    std::ifstream in(std::string("/issue/") + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// The JSON of issue_export::search_pages_json, made at the first call (an empty array when the
// page has no article file); the text stays valid while the page runs.
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_search_pages() {
    static const std::string json = [] {
        const std::vector<uint8_t> articles = issue_file(reader::ARTICLE_FILE);
        if (articles.empty()) return std::string("[]");
        const std::vector<uint8_t> screen = issue_file(shell::SCREEN_FILE);
        std::array<std::string, shell::MENU_ITEMS> titles;
        if (screen.size() >= display::VISIBLE_BYTES)
            titles = issue_export::menu_titles(screen.data());
        std::vector<issue_export::Article> all;
        for (int i = 0; i < static_cast<int>(reader::ARTICLE_DIRECTORY.size()); ++i)
            if (i != reader::VOTE_ITEM)
                all.push_back(issue_export::article_of(
                    articles, i,
                    titles[i].empty() ? "Article " + std::to_string(i + 1) : titles[i]));
        return issue_export::search_pages_json(all);
    }();
    return json.c_str();
}
