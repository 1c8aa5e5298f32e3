#include "tools/export/articles.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <span>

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

constexpr int W = display::LINE_BYTES, H = display::VISIBLE_LINES;

// The area the pixels of an item's mark colour span, x1 and y1 included; empty (x1 < 0) when
// the picture has none.
struct Span {
    int x0 = W, y0 = H, x1 = -1, y1 = -1;
};

std::array<Span, shell::MENU_ITEMS> item_spans(const uint8_t* picture) {
    std::array<Span, shell::MENU_ITEMS> spans;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const unsigned item = picture[y * W + x] - shell::FIRST_ITEM_COLOUR;
            if (item >= shell::MENU_ITEMS) continue;
            Span& s = spans[item];
            s.x0 = std::min(s.x0, x), s.x1 = std::max(s.x1, x);
            s.y0 = std::min(s.y0, y), s.y1 = std::max(s.y1, y);
        }
    return spans;
}

// Whether a glyph's cell at (x, y) lies inside the span.
bool cell_inside(const Span& s, int x, int y) {
    return x >= s.x0 && x + reader::GLYPH_WIDTH <= s.x1 + 1 && y >= s.y0 &&
           y + reader::GLYPH_HEIGHT <= s.y1 + 1;
}

// The 8 pixels from p on as one word, pixel i in byte i.
uint64_t eight_pixels(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Which of 8 pixels have colour c, as bits 0..7: the pixels of colour c made zero bytes, each
// byte's top bit set where it is zero, and those 8 bits gathered into the word's top byte.
uint8_t colour_bits(uint64_t v, uint8_t c) {
    v ^= c * 0x0101010101010101ull;
    constexpr uint64_t LOW7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t zero = ~(((v & LOW7) + LOW7) | v | LOW7);
    return static_cast<uint8_t>(((zero >> 7) * 0x0102040810204080ull) >> 56);
}

// The font as the reading takes it: each glyph's lines as bits (bit i: ink at column i), and the
// ink pixel it is looked for by, its key. A glyph stands in colour c where its ink is exactly the
// cell's pixels of colour c, so c is then the colour at each of its ink pixels, the first among
// them, and the line through its key has the glyph's bits in that colour. A few keys serve every
// glyph, taken one at a time as the pixel most of the glyphs not yet served have ink at; for
// each key, for any 8 bits, the glyphs whose line through it has just those bits.
struct Pixel {
    int x = 0, y = 0;
};
struct Codes {  // a set of the codes 0..127
    uint64_t half[2] = {};
};
struct Key {
    int x;
    Codes with_line[256];  // by the line's bits
};
struct KeyLine {
    int y;
    std::vector<Key> keys;
};
struct Font {
    std::array<std::array<uint8_t, reader::GLYPH_HEIGHT>, 128> lines{};
    std::array<Pixel, 128> key{};
    std::vector<KeyLine> key_lines;
};

// The element of v whose member `key` is k, added at the end when there is none.
template <typename T>
T& entry(std::vector<T>& v, int T::*key, int k) {
    for (T& e : v)
        if (e.*key == k) return e;
    T& e = v.emplace_back();
    e.*key = k;
    return e;
}

const Font& font() {
    static const Font f = [] {
        Font f;
        std::vector<int> unserved;
        for (int code = 0; code < 128; ++code) {
            if (!reader::glyph_shows(static_cast<uint8_t>(code))) continue;
            for (int y = 0; y < reader::GLYPH_HEIGHT; ++y)
                for (int x = 0; x < reader::GLYPH_WIDTH; ++x)
                    if (reader::glyph_ink(code, x, y))
                        f.lines[code][y] |= static_cast<uint8_t>(1u << x);
            unserved.push_back(code);
        }
        while (!unserved.empty()) {
            Pixel key;
            long most = 0;
            for (int y = 0; y < reader::GLYPH_HEIGHT; ++y)
                for (int x = 0; x < reader::GLYPH_WIDTH; ++x) {
                    const long inked =
                        std::count_if(unserved.begin(), unserved.end(),
                                      [&](int code) { return reader::glyph_ink(code, x, y); });
                    if (inked > most) most = inked, key = {x, y};
                }
            Key& k = entry(entry(f.key_lines, &KeyLine::y, key.y).keys, &Key::x, key.x);
            std::vector<int> rest;
            for (int code : unserved) {
                if (!reader::glyph_ink(code, key.x, key.y)) {
                    rest.push_back(code);
                    continue;
                }
                f.key[code] = key;
                k.with_line[f.lines[code][key.y]].half[code / 64] |= uint64_t{1} << code % 64;
            }
            unserved = std::move(rest);
        }
        return f;
    }();
    return f;
}

// A glyph that stands at (x, y) in colour c: its ink is exactly the pixels of colour c in the
// cell, c the colour at its first ink pixel.
struct Standing {
    int x, y;
    uint8_t code, colour;
};

// Every glyph that stands, in any colour, with its cell inside one of the spans; in the order
// of lines, then of columns, then of codes.
std::vector<Standing> standing_glyphs(const uint8_t* picture, std::span<const Span> spans) {
    std::vector<uint8_t> wanted(W * H);  // the cells' top left corners to look at
    for (const Span& s : spans) {
        const int across = s.x1 + 2 - reader::GLYPH_WIDTH - s.x0;
        for (int y = s.y0; y + reader::GLYPH_HEIGHT <= s.y1 + 1 && across > 0; ++y)
            std::fill_n(&wanted[y * W + s.x0], across, 1);
    }
    const Font& f = font();
    // Plain pointers in the loops that run for every place: the sanitizers' builds call out for
    // each iterator and accessor.
    const KeyLine *lines = f.key_lines.data(), *lines_end = lines + f.key_lines.size();
    std::vector<Standing> standing;
    for (int y = 0; y + reader::GLYPH_HEIGHT <= H; ++y)
        for (int x = 0; x + reader::GLYPH_WIDTH <= W; ++x) {
            if (!wanted.data()[y * W + x]) continue;
            const uint8_t* cell = picture + y * W + x;
            // The glyphs whose line through their key matches the cell's: most places have none.
            Codes maybe;
            for (const KeyLine* l = lines; l != lines_end; ++l) {
                const uint64_t line = eight_pixels(cell + l->y * W);
                const Key *k = l->keys.data(), *keys_end = k + l->keys.size();
                for (; k != keys_end; ++k) {
                    const auto colour = static_cast<uint8_t>(line >> 8 * k->x);
                    const Codes& with = k->with_line[colour_bits(line, colour)];
                    maybe.half[0] |= with.half[0], maybe.half[1] |= with.half[1];
                }
            }
            for (int h = 0; h < 2; ++h)
                for (uint64_t m = maybe.half[h]; m; m &= m - 1) {
                    const int code = 64 * h + std::countr_zero(m);
                    const uint8_t c = cell[f.key[code].y * W + f.key[code].x];
                    bool stands = true;
                    for (int j = 0; j < reader::GLYPH_HEIGHT && stands; ++j)
                        stands = colour_bits(eight_pixels(cell + j * W), c) == f.lines[code][j];
                    if (stands) standing.push_back({x, y, static_cast<uint8_t>(code), c});
                }
        }
    return standing;
}

// The item's text from the glyphs standing in the picture: at each place inside its span the
// first in code order that is not in its mark colour; of those, the line with the most letters
// and digits (a rule of the artwork can look like a row of line pieces), read in runs of
// glyphs 8 pixels apart, blank cells between them as spaces, less the item's number.
std::string item_text(const std::vector<Standing>& standing, const Span& span, int item) {
    const uint8_t mark = static_cast<uint8_t>(shell::FIRST_ITEM_COLOUR + item);
    std::vector<Standing> found;
    for (const Standing& s : standing) {
        if (s.colour == mark || !cell_inside(span, s.x, s.y)) continue;
        if (!found.empty() && found.back().x == s.x && found.back().y == s.y) continue;
        found.push_back(s);
    }
    if (found.empty()) return "";
    const auto letter = [](const Standing& s) {
        return std::isalnum(static_cast<unsigned char>(cell_text(s.code)[0])) != 0;
    };
    auto line = found.begin(), line_end = found.begin();
    long most = -1;
    for (auto from = found.begin(); from != found.end();) {
        const auto to =
            std::find_if(from, found.end(), [&](const Standing& s) { return s.y != from->y; });
        const long letters = std::count_if(from, to, letter);
        if (letters > most) most = letters, line = from, line_end = to;
        from = to;
    }
    std::vector<std::string> runs;
    int last = 0;
    for (auto at = line; at != line_end; ++at) {
        const int x = at->x;
        if (runs.empty() || (x - last) % reader::GLYPH_WIDTH != 0 ||
            x - last > 4 * reader::GLYPH_WIDTH)
            runs.emplace_back();
        else runs.back().append((x - last) / reader::GLYPH_WIDTH - 1, ' ');
        runs.back() += cell_text(at->code);
        last = x;
    }
    if (runs.size() > 1 && runs.front() == std::to_string(item + 1)) runs.erase(runs.begin());
    std::string text;
    for (const std::string& r : runs) text += (text.empty() ? "" : " ") + r;
    return text;
}

}  // namespace

std::string menu_item_text(const uint8_t* picture, int item) {
    const Span span = item_spans(picture)[item];
    return item_text(standing_glyphs(picture, {&span, 1}), span, item);
}

std::array<std::string, shell::MENU_ITEMS> menu_titles(const uint8_t* picture) {
    const std::array<Span, shell::MENU_ITEMS> spans = item_spans(picture);
    const std::vector<Standing> standing = standing_glyphs(picture, spans);
    std::array<std::string, shell::MENU_ITEMS> titles;
    for (int i = 0; i < shell::MENU_ITEMS; ++i) {
        titles[i] = item_text(standing, spans[i], i);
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
