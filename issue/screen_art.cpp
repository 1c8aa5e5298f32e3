/*
 * Paints the menu screen, the reader's button bar and the program icon. The two screens are first
 * painted in full colour on a Canvas, then quantised to a chosen set of palette entries, and last
 * get their text, frames and markers written straight into the Indexed pixels. That order keeps
 * small text crisp and lets parts that change colour at run time have palette entries of their
 * own. The icon stays in full colour and is painted large, then averaged down.
 */
#include "issue/screen_art.h"

#include <cmath>

#include "display/palettes.h"
#include "issue/article_source.h"
#include "issue/pictures.h"
#include "reader/bar_layout.h"
#include "reader/glyph_sheet.h"

namespace issue {
namespace {

// Both ends of the range are left out: first 10 and last 12 drop 10, 11 and 12.
std::vector<uint8_t> entries_except(int first, int last) {
    std::vector<uint8_t> e;
    for (int i = 0; i < 256; ++i)
        if (i < first || i > last) e.push_back(static_cast<uint8_t>(i));
    return e;
}

// Compares on the palette's 0..63 scale, with green weighted most and blue least. On a tie the
// earlier entry wins, and entries must hold at least one value.
uint8_t nearest(const display::Palette& p, std::span<const uint8_t> entries, Rgb c) {
    uint8_t best = entries[0];
    float best_d = 1e9f;
    for (uint8_t e : entries) {
        const float dr = p[3 * e] - c.r * 63, dg = p[3 * e + 1] - c.g * 63,
                    db = p[3 * e + 2] - c.b * 63;
        const float d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (d < best_d) {
            best_d = d;
            best = e;
        }
    }
    return best;
}

// Pixels outside the image are dropped here, so fill, frame and glyphs may run over an edge. The
// check goes by width and height, so pixels must hold that many bytes.
void put(Indexed& img, int x, int y, uint8_t e) {
    if (x >= 0 && y >= 0 && x < img.width && y < img.height)
        img.pixels[static_cast<size_t>(y) * img.width + x] = e;
}

// x1 and y1 are exclusive, so boxes that share an edge value neither overlap nor leave a gap.
void fill(Indexed& img, int x0, int y0, int x1, int y1, uint8_t e) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) put(img, x, y, e);
}

void frame(Indexed& img, int x0, int y0, int x1, int y1, int width, uint8_t e) {
    fill(img, x0, y0, x1, y0 + width, e);
    fill(img, x0, y1 - width, x1, y1, e);
    fill(img, x0, y0, x0 + width, y1, e);
    fill(img, x1 - width, y0, x1, y1, e);
}

// Glyph codes drawn crisp in one entry, each glyph pixel a scale x scale block.
void glyphs(Indexed& img, const std::vector<uint8_t>& codes, int x, int y, int scale, uint8_t e) {
    // Characters advance by 8 glyph columns: at scale 2 the third one starts 32 pixels right of x.
    // Pixels without ink are left alone, so the background shows through.
    for (size_t i = 0; i < codes.size(); ++i)
        for (int gy = 0; gy < reader::GLYPH_HEIGHT; ++gy)
            for (int gx = 0; gx < reader::GLYPH_WIDTH; ++gx)
                if (reader::glyph_ink(codes[i], gx, gy))
                    fill(img, x + (8 * static_cast<int>(i) + gx) * scale, y + gy * scale,
                         x + (8 * static_cast<int>(i) + gx + 1) * scale, y + (gy + 1) * scale, e);
}

std::vector<uint8_t> codes_of(const std::string& s) {
    std::vector<uint8_t> c;
    // A negative code becomes 0 instead of being skipped, so there is one code per character. The
    // centring sums and the fixed positions patched in the bar's labels rely on that.
    for (char ch : s) c.push_back(static_cast<uint8_t>(std::max(0, glyph_code_of(ch))));
    return c;
}

// Shared by the menu and the icon, so both have the same sky.
constexpr uint32_t SKY_TOP = 0x06041a, SKY_BOTTOM = 0x2a1650;

}  // namespace

Indexed paint_menu_screen(const std::array<std::string, shell::MENU_ITEMS>& titles) {
    const display::Palette& pal = display::MENU_PALETTE;
    Canvas c(display::LINE_BYTES, display::VISIBLE_LINES);
    c.vertical_gradient(rgb_hex(SKY_TOP), rgb_hex(SKY_BOTTOM));
    for (int i = 0; i < 160; ++i) {
        const float x = hash01(i, 1, 201) * 640, y = hash01(i, 2, 201) * 480;
        c.blend(static_cast<int>(x), static_cast<int>(y), rgb_hex(0xc0c0ff),
                0.3f + 0.6f * hash01(i, 3, 201));
    }
    for (int k = 0; k < 6; ++k)  // soft rays behind the banner
        c.glow(320, 70, 300 - k * 40, hsv(0.7f + k * 0.03f, 0.6f, 0.6f), 0.15f);
    paint_title(c, 80, 2);
    c.rect(80, 130, 560, 131, rgb_hex(0xe0b040));
    for (int i = 0; i < shell::MENU_ITEMS; ++i) {  // the panels, dark glass with a lit top edge
        const shell::ItemBox b = shell::menu_item_box(i);
        // The panel is inset by 4 pixels, which leaves the 2-pixel highlight frame drawn later on
        // the box edge clear of it.
        c.rect(b.x0 + 4, b.y0 + 4, b.x1 - 4, b.y1 - 4, rgb_hex(0x0a0820), 0.75f);
        c.rect(b.x0 + 4, b.y0 + 4, b.x1 - 4, b.y0 + 5, rgb_hex(0x8070c0), 0.6f);
        c.rect(b.x0 + 4, b.y1 - 5, b.x1 - 4, b.y1 - 4, rgb_hex(0x000000), 0.6f);
        c.rect(b.x0 + 8, b.y0 + 8, b.x0 + 34, b.y1 - 8,
               i == shell::MENU_EXIT_ITEM   ? rgb_hex(0xa02030)
               : i == shell::MENU_VOTE_ITEM ? rgb_hex(0xc08020)
                                            : rgb_hex(0x3050a0));
    }
    // The items' highlight entries are kept from the painting; otherwise stray background pixels
    // would change colour along with a highlighted item.
    const std::vector<uint8_t> entries =
        entries_except(shell::FIRST_ITEM_COLOUR, shell::LAST_ITEM_COLOUR);
    Indexed img = quantise(c, pal, entries);

    const uint8_t ink = nearest(pal, entries, rgb_hex(0xf4f0ff));
    const uint8_t gold = nearest(pal, entries, rgb_hex(0xffd860));
    const uint8_t shadow = 0;
    const std::string hint = "F1..F7: MUSIC    ESC: END";
    // Half of an 8-pixel character is 4, so the 25 characters run from x = 220 to 420, centred on
    // 320.
    glyphs(img, codes_of(hint), 320 - 4 * static_cast<int>(hint.size()), 133, 1, gold);
    for (int i = 0; i < shell::MENU_ITEMS; ++i) {
        const shell::ItemBox b = shell::menu_item_box(i);
        // The frame and the glyph at the right share this one entry, so a single palette change
        // shows or hides both.
        const uint8_t mark = static_cast<uint8_t>(shell::FIRST_ITEM_COLOUR + i);
        frame(img, b.x0, b.y0, b.x1, b.y1, 2, mark);  // lit only while the item is highlighted
        glyphs(img, {90}, b.x1 - 22, b.y0 + 8, 1, mark);
        const std::string number = std::to_string(i + 1);
        // 21 is the middle of the coloured tab, which spans 8 to 34 from the box's left edge; a
        // two-digit number starts at 13.
        glyphs(img, codes_of(number), b.x0 + 21 - 4 * static_cast<int>(number.size()), b.y0 + 8, 1,
               ink);
        // The shadow goes first, one pixel right and down, so that the ink covers it where they
        // overlap.
        glyphs(img, codes_of(titles[i]), b.x0 + 45, b.y0 + 9, 1, shadow);
        glyphs(img, codes_of(titles[i]), b.x0 + 44, b.y0 + 8, 1, ink);
    }
    return img;
}

std::span<const uint8_t> bar_entries() {
    // Built on the first call and kept for the whole run, so the returned span stays valid. The
    // ranges avoid the entries that fade with the page, 0..15 and 80..239, so the painted
    // background keeps its colours during a fade.
    static const std::vector<uint8_t> entries = [] {
        std::vector<uint8_t> e;
        for (int i = 16; i < 32; ++i)
            if (i != reader::MARKER_ENTRY && i != reader::CURRENT_MARKER_ENTRY)
                e.push_back(static_cast<uint8_t>(i));
        for (int i = 64; i < 80; ++i) e.push_back(static_cast<uint8_t>(i));
        for (int i = 240; i < 250; ++i) e.push_back(static_cast<uint8_t>(i));
        return e;
    }();
    return entries;
}

Indexed paint_reader_bar() {
    const display::Palette& pal = display::READER_PALETTE;
    // One line more than the whole lines in BAR_BYTES, to give the partial line at the end a full
    // row to be painted in.
    const int lines = reader::BAR_BYTES / display::LINE_BYTES + 1;
    Canvas c(display::LINE_BYTES, lines);
    c.vertical_gradient(rgb_hex(0x28405a), rgb_hex(0x060a18), 0, reader::BAR_VISIBLE_LINES);
    c.vertical_gradient(rgb_hex(0x060a18), rgb_hex(0x060a18), reader::BAR_VISIBLE_LINES, lines);
    c.rect(0, 0, 640, 2, rgb_hex(0xd0a030));
    c.rect(26, 5, 614, 21, rgb_hex(0x020410), 0.8f);  // groove of the page markers
    Indexed img = quantise(c, pal, bar_entries());
    img.height = lines;

    for (int m = 0; m < reader::MARKER_COUNT; ++m) {
        // Markers are 14 pixels wide with gaps of 4, and each is filled with its own number so
        // that it stays distinct from its neighbours.
        const int x = 34 + m * 18;
        fill(img, x, 8, x + 14, 18, static_cast<uint8_t>(reader::FIRST_MARKER + m));
    }
    const uint8_t label = nearest(pal, bar_entries(), rgb_hex(0x041018));
    const std::vector<uint8_t> names[3] = {
        [] {
            auto v = codes_of("  PREVIOUS");
            // Replaces the first of the two leading spaces; the second remains as the gap before
            // the word.
            v[0] = 79;
            return v;
        }(),
        [] {
            auto v = codes_of("NEXT  ");
            v[5] = 78;
            return v;
        }(),
        codes_of("LEAVE"),
    };
    for (int b = 0; b < 3; ++b) {
        const int x0 = reader::BUTTON_LEFT[b], x1 = x0 + reader::BUTTON_WIDTH;
        const int y0 = reader::BUTTON_TOP, y1 = reader::BUTTON_BOTTOM, out = reader::BUTTON_FRAME;
        // The frame starts outside the button and is drawn first, so the button's fill wins
        // wherever they might overlap. Frame and face have separate entries per button, so either
        // can change without the other.
        frame(img, x0 - out, y0 - out, x1 + out, y1 + out, 3,
              static_cast<uint8_t>(reader::FIRST_HIGHLIGHT_ENTRY + b));
        fill(img, x0, y0, x1, y1, static_cast<uint8_t>(reader::FIRST_BUTTON_ENTRY + b));
        fill(img, x0, y1 - 2, x1, y1, nearest(pal, bar_entries(), rgb_hex(0x102030)));
        const int w = 8 * static_cast<int>(names[b].size());
        glyphs(img, names[b], (x0 + x1 - w) / 2, y0 + 9, 1, label);
    }
    // Cuts the image to the exact byte count. This has to follow the last drawing call, because
    // until now height still counted the extra line.
    img.pixels.resize(reader::BAR_BYTES);
    img.height = reader::BAR_BYTES /
                 display::LINE_BYTES;  // the last 256 bytes are the start of one more line
    return img;
}

Canvas paint_icon(int size) {
    constexpr int FULL = 256;
    constexpr float SCALE = 14;  // the title's letters are 6 glyph pixels to the glyph pixel
    Canvas c(FULL, FULL);
    c.vertical_gradient(rgb_hex(SKY_TOP), rgb_hex(SKY_BOTTOM));
    c.glow(FULL / 2, FULL / 2, FULL * 0.7f, hsv(0.7f, 0.6f, 0.6f), 0.3f);
    // The letter's ink, centred: the glyph cell has empty rows and columns around it.
    const int code = glyph_code_of('K');
    // The bounds start inside out, so the first ink pixel found sets all four.
    int left = 8, right = -1, top = 16, bottom = -1;
    for (int gy = 0; gy < 16; ++gy)
        for (int gx = 0; gx < 8; ++gx)
            if (reader::glyph_ink(code, gx, gy)) {
                left = std::min(left, gx), right = std::max(right, gx);
                top = std::min(top, gy), bottom = std::max(bottom, gy);
            }
    // Centres the ink, not the cell: with ink in columns 1 to 6, x0 is (256 - 8 * 14) / 2 = 72,
    // and the ink spans 86 to 170, whose middle is 128.
    const float x0 = (FULL - (left + right + 1) * SCALE) / 2;
    const float y0 = (FULL - (top + bottom + 1) * SCALE) / 2;
    // Size 1 belongs to letters of scale 6, so dividing by 6 keeps the title's proportions. The
    // lines are drawn before the letter so that it lies over them.
    copper_lines(c, y0 - 2 * SCALE / 6, SCALE / 6);
    gold_letters(c, "K", x0, y0, SCALE);

    // size should divide 256 evenly so that the blocks cover the whole painting: 32 gives blocks
    // of 8 x 8, each the mean of 64 pixels.
    const int step = FULL / size;  // each icon pixel the mean of a step x step block
    Canvas icon(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Rgb sum;
            for (int dy = 0; dy < step; ++dy)
                for (int dx = 0; dx < step; ++dx) sum = sum + c.at(x * step + dx, y * step + dy);
            icon.at(x, y) = sum * (1.0f / (step * step));
        }
    return icon;
}

}  // namespace issue
