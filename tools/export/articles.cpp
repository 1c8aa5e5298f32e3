#include "tools/export/articles.h"

#include <algorithm>
#include <map>
#include <memory>

#include "reader/article.h"
#include "reader/article_directory.h"
#include "reader/glyph_sheet.h"
#include "reader/reader_state.h"
#include "tools/export/text.h"

namespace issue_export {

namespace {

std::string slug_of(int index, const std::string& title) {
    std::string slug = (index < 10 ? "0" : "") + std::to_string(index) + "-";
    bool dash = false;
    for (char ch : title) {
        if (std::isalnum(static_cast<unsigned char>(ch))) {
            if (dash && slug.back() != '-') slug += '-';
            slug += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            dash = false;
        } else {
            dash = true;
        }
    }
    if (slug.back() == '-') slug += "article";
    return slug;
}

}  // namespace

std::string menu_item_text(const uint8_t* picture, int item) {
    constexpr int W = display::LINE_BYTES, H = display::VISIBLE_LINES;
    const uint8_t mark = static_cast<uint8_t>(shell::FIRST_ITEM_COLOUR + item);
    int x0 = W, y0 = H, x1 = -1, y1 = -1;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (picture[y * W + x] == mark) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    if (x1 < 0) return "";

    // The glyphs with ink, and the first ink pixel of each, where its colour is taken.
    struct Glyph {
        uint8_t code;
        int fx, fy;
    };
    static const std::vector<Glyph> glyphs = [] {
        std::vector<Glyph> g;
        for (int code = 0; code < 128; ++code) {
            if (!reader::glyph_shows(static_cast<uint8_t>(code))) continue;
            for (int i = 0; i < reader::GLYPH_WIDTH * reader::GLYPH_HEIGHT; ++i) {
                const int x = i % reader::GLYPH_WIDTH, y = i / reader::GLYPH_WIDTH;
                if (reader::glyph_ink(code, x, y)) {
                    g.push_back({static_cast<uint8_t>(code), x, y});
                    break;
                }
            }
        }
        return g;
    }();
    // A glyph stands at (x, y) in colour c when its ink is exactly the pixels of colour c.
    const auto stands = [&](const Glyph& g, int x, int y) {
        const uint8_t c = picture[(y + g.fy) * W + x + g.fx];
        if (c == mark) return false;
        for (int j = 0; j < reader::GLYPH_HEIGHT; ++j)
            for (int i = 0; i < reader::GLYPH_WIDTH; ++i)
                if ((picture[(y + j) * W + x + i] == c) != reader::glyph_ink(g.code, i, j))
                    return false;
        return true;
    };
    std::map<int, std::map<int, uint8_t>> found;  // line -> x -> code
    for (int y = y0; y + reader::GLYPH_HEIGHT <= y1 + 1; ++y)
        for (int x = x0; x + reader::GLYPH_WIDTH <= x1 + 1; ++x)
            for (const Glyph& g : glyphs)
                if (stands(g, x, y)) {
                    found[y][x] = g.code;
                    break;
                }
    if (found.empty()) return "";
    // The line with the most letters and digits (a rule of the artwork can look like a row
    // of line pieces), read in runs of glyphs 8 pixels apart, blank cells between them as
    // spaces.
    const auto letters = [](const std::map<int, uint8_t>& line) {
        return std::count_if(line.begin(), line.end(), [](const auto& at) {
            const char ch = cell_text(at.second)[0];
            return std::isalnum(static_cast<unsigned char>(ch)) != 0;
        });
    };
    const auto& line = std::max_element(found.begin(), found.end(), [&](auto& a, auto& b) {
                           return letters(a.second) < letters(b.second);
                       })->second;
    std::vector<std::string> runs;
    int last = 0;
    for (const auto& [x, code] : line) {
        if (runs.empty() || (x - last) % reader::GLYPH_WIDTH != 0 ||
            x - last > 4 * reader::GLYPH_WIDTH)
            runs.emplace_back();
        else runs.back().append((x - last) / reader::GLYPH_WIDTH - 1, ' ');
        runs.back() += cell_text(code);
        last = x;
    }
    if (runs.size() > 1 && runs.front() == std::to_string(item + 1)) runs.erase(runs.begin());
    std::string text;
    for (const std::string& r : runs) text += (text.empty() ? "" : " ") + r;
    return text;
}

std::array<std::string, shell::MENU_ITEMS> menu_titles(const uint8_t* picture) {
    std::array<std::string, shell::MENU_ITEMS> titles;
    for (int i = 0; i < shell::MENU_ITEMS; ++i) {
        titles[i] = menu_item_text(picture, i);
        if (titles[i].empty())
            titles[i] = i == shell::MENU_VOTE_ITEM   ? "Vote"
                        : i == shell::MENU_EXIT_ITEM ? "Exit"
                                                     : "Article " + std::to_string(i + 1);
    }
    return titles;
}

Article article_of(const std::vector<uint8_t>& article_file, int index, const std::string& title) {
    const reader::ArticleEntry& e = reader::ARTICLE_DIRECTORY[index];
    Article a;
    a.index = index;
    a.title = title;
    a.slug = slug_of(index, title);
    a.page_count = std::min<uint16_t>(e.page_count, reader::MAX_PAGES);
    const size_t cells = size_t{a.page_count} * reader::PAGE_CELLS;
    // The packed bytes the file holds of each plane: all of them in a whole article file.
    const auto unpacked = [&](uint32_t at, uint16_t bytes) {
        auto plane = std::make_unique<reader::Buffer>();
        const size_t held =
            at < article_file.size() ? std::min<size_t>(bytes, article_file.size() - at) : 0;
        reader::unpack_plane(article_file.data() + std::min<size_t>(at, article_file.size()),
                             static_cast<uint32_t>(held), *plane);
        return std::vector<uint8_t>(plane->begin(), plane->begin() + cells);
    };
    a.chars = unpacked(e.file_offset, e.packed_char_bytes);
    a.colours = unpacked(e.file_offset + e.packed_char_bytes, e.packed_colour_bytes);
    return a;
}

}  // namespace issue_export
