#include "issue/article_source.h"

#include <algorithm>
#include <charconv>
#include <list>
#include <optional>
#include <utility>

#include "issue/build_error.h"
#include "issue/hyphenation.h"
#include "issue/markup.h"
#include "reader/glyph_sheet.h"

namespace issue {
namespace {

constexpr int COLUMNS = reader::PAGE_COLUMNS;
constexpr int ROWS = reader::PAGE_ROWS;
// Around a picture in paragraphs: blank cells between it and the text beside it, and a blank
// row between it and the text under it.
constexpr int PICTURE_GAP_CELLS = 2;
constexpr int PICTURE_GAP_ROWS = 1;
// Room beside a picture narrower than this stays blank.
constexpr int NARROWEST_TEXT = 16;
// "@text LEFT RIGHT" leaves the paragraphs at least this many columns.
constexpr int FEWEST_TEXT_COLUMNS = 20;
// A page header is its row and a blank row under it.
constexpr int HEADER_ROWS = 2;

int cells_wide(bool large) { return large ? LARGE_CELLS_WIDE : SMALL_CELLS_WIDE; }
int rows_high(bool large) { return large ? LARGE_ROWS_HIGH : SMALL_ROWS_HIGH; }

std::string plural(int n, const char* thing) {
    return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

// Reads the whole of s as a decimal int. The end test refuses "12x", and an empty or overflowing
// text also gives nullopt, so the caller goes on to try the word as other markup.
std::optional<int> number(std::string_view s) {
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

// The words of a directive line after its name, each with its column.
std::vector<std::pair<std::string_view, int>> arguments(std::string_view line) {
    std::vector<std::pair<std::string_view, int>> words;
    for (size_t i = line.find(' '); i < line.size();) {
        const size_t start = line.find_first_not_of(' ', i);
        if (start == std::string_view::npos) break;
        const size_t end = std::min(line.find(' ', start), line.size());
        words.push_back({line.substr(start, end - start), static_cast<int>(start) + 1});
        i = end;
    }
    return words;
}

// row and column are the page cell of the picture's top left corner, counted from 0. line and
// source_column are its place in the text, counted from 1, kept for the messages of finish.
struct PicturePlace {
    bool large;
    int number, row, column, line, source_column;
};

enum class Side { LEFT, CENTRE, RIGHT };

// "@small N SIDE" or "@large N SIDE" in paragraphs, until a page has room for it.
struct PictureCall {
    bool large;
    int number;
    Side side;
    int line, column;
};

struct Header {
    std::string text;
    int line, column;
};

// Columns [from, to) of a row that text may fill.
struct Span {
    int from = 0, to = 0;
    int width() const { return to - from; }
};

struct PageState {
    Page page;
    std::vector<PicturePlace> pictures;
    std::optional<Header> header;
    int top = 0;                           // the first row under the header
    int start_line = 0;                    // the source line the page starts at
    int first_line = 0, first_column = 0;  // where the first thing on it comes from (0: none)
    int rows_end = 0;                      // the row after the last one that shows anything
};

// A word's cut to fit a row: the cells that stay on it, and whether a hyphen follows them.
struct Cut {
    size_t head = 0;
    bool hyphen = false;
};

// The longest head of the word that fits in room cells with its hyphen: after a hyphen of the
// word's own, or where the English patterns allow a break inside a run of letters.
Cut cut_to_fit(const std::vector<Mark>& word, int room) {
    Cut best;
    for (size_t k = 1; k < word.size(); ++k)
        if (word[k - 1].code == '-' && static_cast<int>(k) <= room) best = {k, false};
    for (size_t a = 0; a < word.size();) {
        if (!is_letter_code(word[a].code)) {
            ++a;
            continue;
        }
        size_t b = a;
        std::string letters;
        while (b < word.size() && is_letter_code(word[b].code))
            letters += static_cast<char>(word[b++].code);
        const std::vector<bool> points = hyphenation_points(letters);
        for (size_t k = 1; k < letters.size(); ++k)
            if (points[k] && static_cast<int>(a + k) + 1 <= room && a + k > best.head)
                best = {a + k, true};
        a = b;
    }
    return best;
}

class ArticleBuilder {
public:
    explicit ArticleBuilder(const std::string& name) : name_(name) { start_page(false); }

    void line(std::string_view text, int line, bool last) {
        line_ = line;
        if (text.starts_with("@")) return directive(text);
        if (text_) return paragraph_line(text);
        if (last && text.empty()) return;  // the file's final newline
        add_row(text);
    }

    ArticleSource finish(std::string title, int page_count) {
        end_paragraph();
        while (!calls_.empty()) start_page(true);  // pictures that found no room yet
        const int total = static_cast<int>(pages_.size());
        const int shown_total = page_count > 0 ? page_count : total;
        for (int p = 0; p < total; ++p) {
            check_pictures(pages_[p]);
            if (pages_[p].header) draw_header(pages_[p], p + 1, shown_total);
        }
        if (page_count > 0 && total > page_count) {
            int rows = 0;
            for (int p = page_count; p < total; ++p)
                rows += std::max(0, pages_[p].rows_end - pages_[p].top);
            const PageState& first = pages_[page_count];
            throw BuildError(
                (first.first_line
                     ? source_at(name_, first.first_line, first.first_column)
                     : source_at(name_, first.start_line - 1, 1)) +  // an empty page: its @page
                "the article has " +
                plural(page_count, "page") + "; from here on its text is " + plural(rows, "row") +
                " and " + plural(total - page_count, "page") + " over them");
        }
        if (page_count <= 0 && total > reader::MAX_PAGES)
            throw BuildError(source_at(name_, pages_[reader::MAX_PAGES].start_line, 1) +
                             "an article has at most 32 pages");
        ArticleSource article;
        article.title = std::move(title);
        for (const PageState& p : pages_) article.pages.push_back(p.page);
        article.filled_pages = total;
        while (static_cast<int>(article.pages.size()) < page_count) article.pages.emplace_back();
        return article;
    }

private:
    PageState& page() { return pages_.back(); }

    void start_page(bool keep_colour) {
        PageState p;
        p.header = header_;
        p.top = header_ ? HEADER_ROWS : 0;
        p.start_line = line_;
        pages_.push_back(std::move(p));
        row_ = page().top;
        gap_ = false;
        if (!keep_colour) colour_ = DEFAULT_COLOUR;
        place_calls();
    }

    void put(const Mark& m, int row, int column) {
        PageState& p = page();
        p.page.codes[row * COLUMNS + column] = m.code;
        p.page.colours[row * COLUMNS + column] = m.colour;
        if (m.code == ' ') return;
        if (!p.first_line) {
            p.first_line = m.line;
            p.first_column = m.column;
        }
        const int end = m.kind == Mark::PICTURE
                            ? std::min(ROWS, row + rows_high(m.code >= reader::LARGE_PICTURE_CODE))
                            : row + 1;
        p.rows_end = std::max(p.rows_end, end);
    }

    // ---- lines starting with "@"

    void directive(std::string_view text) {
        const std::string_view word = text.substr(0, std::min(text.find(' '), text.size()));
        const auto args = arguments(text);
        auto fail = [&](int column, const std::string& what) {
            throw BuildError(source_at(name_, line_, column) + what);
        };
        auto no_arguments = [&] {
            if (!args.empty()) fail(args[0].second, std::string(word) + " takes nothing after it");
        };
        if (word != "@header") end_paragraph();
        if (word == "@page") {
            no_arguments();
            line_ += 1;  // the page starts on the next line
            start_page(false);
        } else if (word == "@rows") {
            no_arguments();
            text_ = false;
        } else if (word == "@text") {
            int margins[2] = {0, 0};
            if (args.size() > 2) fail(args[2].second, "@text takes at most two margins");
            for (size_t k = 0; k < args.size(); ++k) {
                const auto n = number(args[k].first);
                if (!n) fail(args[k].second, "a margin is a number of columns");
                margins[k] = *n;
            }
            if (COLUMNS - margins[0] - margins[1] < FEWEST_TEXT_COLUMNS)
                fail(args.empty() ? 1 : args[0].second,
                     "the margins must leave the text at least 20 columns");
            left_ = margins[0];
            right_ = margins[1];
            text_ = true;
            gap_ = false;
        } else if (word == "@header") {
            const size_t start = std::min(text.size(), word.size() + 1);
            std::string_view rest = text.substr(start);
            while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
            if (rest.empty()) {
                header_.reset();
                return;
            }
            header_ = Header{std::string(rest), line_, static_cast<int>(start) + 1};
            header_marks(*header_);                          // its mistakes are told at once
            if (!page().first_line && row_ == page().top) {  // nothing on this page yet
                page().header = header_;
                page().top = row_ = HEADER_ROWS;
            }
        } else if (word == "@small" || word == "@large") {
            const bool large = word == "@large";
            if (!text_)
                fail(1, std::string(word) + " places a picture in paragraphs (after @text); in " +
                            "rows write {" + (large ? "large" : "small") +
                            " N} where its top-left corner goes");
            const auto n = args.empty() ? std::nullopt : number(args[0].first);
            if (!n || *n > 15)
                fail(args.empty() ? 1 : args[0].second,
                     std::string(word) + " needs the picture's number 0..15");
            Side side = large ? Side::CENTRE : Side::RIGHT;
            if (args.size() > 1) {
                const std::string_view s = args[1].first;
                if (s == "left") side = Side::LEFT;
                else if (s == "right") side = Side::RIGHT;
                else if (s == "centre" || s == "center") side = Side::CENTRE;
                else fail(args[1].second, "a picture stands left, right or centre");
            }
            if (args.size() > 2) fail(args[2].second, std::string(word) + " N SIDE: no more");
            call_picture({large, *n, side, line_, 1});
        } else {
            fail(1, "unknown line \"" + std::string(word) +
                        "\": the lines that start with @ are @page, @text, @rows, @header, " +
                        "@small and @large (and @title first)");
        }
    }

    std::vector<Mark> header_marks(const Header& h) const {
        int colour = DEFAULT_COLOUR;
        return read_marks(h.text, name_, h.line, h.column, colour,
                          {.page_numbers = true, .context = "in a header"});
    }

    void draw_header(PageState& p, int number, int total) {
        int column = 0;
        for (const Mark& m : header_marks(*p.header)) {
            std::string digits;
            if (m.kind == Mark::PAGE_NUMBER) digits = std::to_string(number);
            if (m.kind == Mark::PAGE_COUNT) digits = std::to_string(total);
            const std::vector<uint8_t> codes =
                digits.empty() ? std::vector<uint8_t>{m.code}
                               : std::vector<uint8_t>(digits.begin(), digits.end());
            for (uint8_t code : codes) {
                if (column >= COLUMNS)
                    throw BuildError(source_at(name_, m.line, m.column) +
                                     "the header is longer than 80 columns on page " +
                                     std::to_string(number));
                p.page.codes[column] = code;
                p.page.colours[column++] = m.colour;
            }
        }
    }

    // ---- rows laid by hand

    void add_row(std::string_view text) {
        if (row_ >= ROWS) {
            if (text.find_first_not_of(' ') != std::string_view::npos)
                throw BuildError(source_at(name_, line_, 1) + "a page has at most 25 rows (this " +
                                 "page starts at line " + std::to_string(page().start_line) + ")");
            return;  // blank lines past the last row are ignored
        }
        const std::vector<Mark> marks =
            read_marks(text, name_, line_, 1, colour_, {.pictures = true, .context = "in a row"});
        int column = 0;
        for (const Mark& m : marks) {
            if (column >= COLUMNS)
                throw BuildError(source_at(name_, line_, m.column) +
                                 "the row is longer than 80 columns");
            if (m.kind == Mark::PICTURE)
                page().pictures.push_back({m.code >= reader::LARGE_PICTURE_CODE, m.code & 15, row_,
                                           column, line_, m.column});
            put(m, row_, column++);
        }
        ++row_;
    }

    void check_pictures(const PageState& p) const {
        bool seen[2] = {false, false};
        for (const PicturePlace& pic : p.pictures) {
            const std::string where = source_at(name_, pic.line, pic.source_column) + "picture {" +
                                      (pic.large ? "large " : "small ") +
                                      std::to_string(pic.number) + "}: ";
            if (pic.row >= reader::PICTURE_SCAN_ROWS)
                throw BuildError(where + "pictures can stand only in rows 0..13 of a page");
            if (seen[pic.large])
                throw BuildError(where + "a page holds at most one " +
                                 (pic.large ? "large" : "small") + " picture");
            seen[pic.large] = true;
            const int wide = cells_wide(pic.large);
            if (pic.column + wide > COLUMNS)
                throw BuildError(where + "it would run past the right edge (column at most " +
                                 std::to_string(COLUMNS - wide) + ", counted from 0)");
            for (int r = pic.row; r < pic.row + rows_high(pic.large) && r < ROWS; ++r) {
                for (int c = pic.column; c < pic.column + wide; ++c) {
                    const uint8_t code = p.page.codes[r * COLUMNS + c];
                    const bool corner = r == pic.row && c == pic.column;
                    const bool other_picture = code >= reader::SMALL_PICTURE_CODE && !corner;
                    if (code == ' ' || corner || other_picture) continue;
                    throw BuildError(where + "its area must be spaces, but row " +
                                     std::to_string(r) + " column " + std::to_string(c) +
                                     " (counted from 0) holds text");
                }
            }
        }
    }

    // ---- paragraphs

    void paragraph_line(std::string_view text) {
        if (text.find_first_not_of(' ') == std::string_view::npos) return end_paragraph();
        const std::vector<Mark> marks = read_marks(text, name_, line_, 1, colour_,
                                                   {.breaks = true, .context = "in a paragraph"});
        if (!paragraph_.empty())  // the line's end is a space between words
            paragraph_.push_back({Mark::GLYPH, ' ', static_cast<uint8_t>(colour_), line_, 1});
        paragraph_.insert(paragraph_.end(), marks.begin(), marks.end());
    }

    void end_paragraph() {
        if (paragraph_.empty()) return;
        flow(paragraph_);
        paragraph_.clear();
        gap_ = true;
    }

    // Where the next paragraph or picture starts: a blank row after the one before, unless at
    // the top of a page.
    void take_gap() {
        if (gap_ && row_ > page().top) ++row_;
        gap_ = false;
    }

    // The widest room for text in row r of the page, between the margins and the pictures; an
    // empty span when it is narrower than NARROWEST_TEXT.
    Span room(int r) {
        std::vector<std::pair<int, int>> blocked;
        for (const PicturePlace& p : page().pictures)
            if (r >= p.row && r < p.row + rows_high(p.large) + PICTURE_GAP_ROWS)
                blocked.push_back({p.column - PICTURE_GAP_CELLS,
                                   p.column + cells_wide(p.large) + PICTURE_GAP_CELLS});
        std::sort(blocked.begin(), blocked.end());
        Span best;
        int from = left_;
        const int end = COLUMNS - right_;
        for (const auto& [a, b] : blocked) {
            if (std::min(a, end) - from > best.width()) best = {from, std::min(a, end)};
            from = std::max(from, b);
        }
        if (end - from > best.width()) best = {from, end};
        return best.width() < NARROWEST_TEXT ? Span{} : best;
    }

    // The next row with room for text, on a new page when this one is full.
    Span open_row() {
        for (;;) {
            for (; row_ < ROWS; ++row_) {
                const Span s = room(row_);
                if (s.width() > 0) return s;
            }
            start_page(true);
        }
    }

    // Lays a paragraph's words into rows: as many as fit with a space between them, a word cut
    // where it may be hyphenated when that fills the row better, a word longer than any row cut
    // where the row ends.
    void flow(const std::vector<Mark>& marks) {
        take_gap();
        Span span;
        int cursor = -1;  // the column after the row's last word; -1 while no row is open
        auto open = [&] {
            if (cursor < 0) {
                span = open_row();
                cursor = span.from;
            }
        };
        auto end_row = [&] {
            if (cursor >= 0) ++row_;
            cursor = -1;
        };
        auto lay = [&](const std::vector<Mark>& cells, size_t count, int column) {
            for (size_t k = 0; k < count; ++k) put(cells[k], row_, column + static_cast<int>(k));
        };
        for (size_t i = 0; i < marks.size();) {
            if (marks[i].kind == Mark::BREAK) {
                open();
                end_row();
                ++i;
                continue;
            }
            if (marks[i].code == ' ') {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < marks.size() && marks[j].kind == Mark::GLYPH && marks[j].code != ' ') ++j;
            std::vector<Mark> word(marks.begin() + i, marks.begin() + j);
            i = j;
            while (!word.empty()) {
                open();
                const int space = cursor > span.from ? 1 : 0;
                const int fits = span.to - cursor - space;
                if (static_cast<int>(word.size()) <= fits) {
                    lay(word, word.size(), cursor + space);
                    cursor += space + static_cast<int>(word.size());
                    break;
                }
                Cut cut = cut_to_fit(word, fits);
                if (cut.head == 0 && space == 0 && static_cast<int>(word.size()) > text_columns())
                    cut = {static_cast<size_t>(fits), false};  // no row holds it whole
                if (cut.head > 0) {
                    lay(word, cut.head, cursor + space);
                    if (cut.hyphen) {
                        Mark hyphen = word[cut.head - 1];
                        hyphen.code = '-';
                        put(hyphen, row_, cursor + space + static_cast<int>(cut.head));
                    }
                    word.erase(word.begin(), word.begin() + static_cast<long>(cut.head));
                }
                end_row();
            }
        }
        end_row();
    }

    int text_columns() const { return COLUMNS - left_ - right_; }

    // ---- pictures in paragraphs

    void call_picture(const PictureCall& call) {
        take_gap();
        calls_.push_back(call);
        place_calls();
    }

    // Places the waiting pictures the page has room for, in the order they were asked for.
    void place_calls() {
        bool waiting[2] = {false, false};
        for (auto it = calls_.begin(); it != calls_.end();) {
            if (!waiting[it->large] && place(*it)) {
                it = calls_.erase(it);
            } else {
                waiting[it->large] = true;
                ++it;
            }
        }
    }

    // At the row the text has reached, beside the margin of its side, under the page's other
    // pictures where it would touch them; false when the page has no room for it.
    bool place(const PictureCall& c) {
        for (const PicturePlace& p : page().pictures)
            if (p.large == c.large) return false;
        const int wide = cells_wide(c.large);
        const int high = rows_high(c.large);
        const int column =
            std::clamp(c.side == Side::LEFT    ? left_
                       : c.side == Side::RIGHT ? COLUMNS - right_ - wide
                                               : (left_ + COLUMNS - right_ - wide) / 2,
                       0, COLUMNS - wide);
        int row = row_;
        for (bool moved = true; moved;) {
            moved = false;
            for (const PicturePlace& p : page().pictures) {
                const int p_end = p.row + rows_high(p.large) + PICTURE_GAP_ROWS;
                const bool rows_meet = row < p_end && p.row < row + high + PICTURE_GAP_ROWS;
                const bool columns_meet =
                    column < p.column + cells_wide(p.large) + PICTURE_GAP_CELLS &&
                    p.column < column + wide + PICTURE_GAP_CELLS;
                if (rows_meet && columns_meet) {
                    row = p_end;
                    moved = true;
                }
            }
        }
        if (row >= reader::PICTURE_SCAN_ROWS) return false;
        page().pictures.push_back({c.large, c.number, row, column, c.line, c.column});
        const uint8_t first = c.large ? reader::LARGE_PICTURE_CODE : reader::SMALL_PICTURE_CODE;
        put({Mark::PICTURE, static_cast<uint8_t>(first + c.number), DEFAULT_COLOUR, c.line,
             c.column},
            row, column);
        return true;
    }

    const std::string& name_;
    std::vector<PageState> pages_;
    int line_ = 2;  // the source line being read
    int row_ = 0;   // the next row to fill on the page
    int colour_ = DEFAULT_COLOUR;
    bool text_ = false;  // paragraphs, after "@text"
    int left_ = 0, right_ = 0;
    bool gap_ = false;  // a paragraph ended: the next one starts after a blank row
    std::vector<Mark> paragraph_;
    std::optional<Header> header_;  // for the pages started from now on
    std::list<PictureCall> calls_;
};

}  // namespace

ArticleSource parse_article(std::string_view text, const std::string& name, int page_count) {
    std::vector<std::string_view> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    if (lines.empty() || !lines[0].starts_with("@title "))
        throw BuildError(source_at(name, 1, 1) + "the first line must be \"@title TEXT\"");
    std::string title(lines[0].substr(7));
    while (!title.empty() && title.back() == ' ') title.pop_back();
    if (title.empty() || title.size() > MAX_TITLE)
        throw BuildError(source_at(name, 1, 8) + "the title must have 1..22 characters");
    glyph_codes(title, name, 1, 8);

    ArticleBuilder builder(name);
    for (size_t i = 1; i < lines.size(); ++i)
        builder.line(lines[i], static_cast<int>(i) + 1, i + 1 == lines.size());
    return builder.finish(std::move(title), page_count);
}

}  // namespace issue
