// What the web page reads of the issue it has put in /issue/, as the exporter reads it: every
// page's text, for its search and for screen readers, and the menu's titles, for the menu's
// items in its document.
#include <emscripten.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/display.h"
#include "reader/article_directory.h"
#include "tools/export/articles.h"
#include "tools/export/markup.h"
#include "tools/export/text.h"

namespace {

std::vector<uint8_t> issue_file(const char* name) {
    std::ifstream in(std::string("/issue/") + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// The menu's titles as its picture shows them, as a JSON array in the menu's order (empty
// titles when the page has no screen file); valid while the page runs.
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_menu_titles() {
    static const std::string json = [] {
        const std::vector<uint8_t> screen = issue_file(shell::SCREEN_FILE);
        std::array<std::string, shell::MENU_ITEMS> titles;
        if (screen.size() >= display::VISIBLE_BYTES)
            titles = issue_export::menu_titles(screen.data());
        std::string x = "[";
        for (const std::string& t : titles)
            x += (x.size() > 1 ? "," : "") + issue_export::json_string(t);
        return x + "]";
    }();
    return json.c_str();
}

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
