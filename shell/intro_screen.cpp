// The issue's intro screen, kept as text art: each line is one row of the 80x50 text screen,
// written in the characters of code page 437 (as UTF-8), "{N}" sets the foreground colour
// (0..15) of what follows; the background is black.
#include "shell/intro_screen.h"

#include <stdexcept>
#include <string>

#include "platform/cp437.h"

namespace shell {
namespace {

// A colour tag stays in force across line ends until the next one, so a line without a tag would
// take on the colour of the line above. Trailing spaces are drawn as characters and count toward
// the 80 columns. Rows below the last line stay blank.
constexpr std::string_view INTRO_ART = R"ART(

{1}  ════════════════════════════════════════════════════════════════════════════


{11}            ██  ██   ████   █████   ██  ██   ████   ██   ██  ██████
{11}            ██ ██   ██  ██  ██  ██  ██  ██  ██  ██  ███  ██  ██    
{9}            ████    ██  ██  █████   ██  ██  ██████  ██ █ ██  █████ 
{9}            ██ ██   ██  ██  ██ ██    ████   ██  ██  ██  ███  ██    
{1}            ██  ██   ████   ██  ██    ██    ██  ██  ██   ██  ██████


{13}           T H E   D I S K   M A G A Z I N E   ·   I S S U E   O N E


{8}  ────────────────────────────────────────────────────────────────────────────


{15}  Welcome!
{7}  You are holding the first issue of Korvane, a magazine that fits on a single
{7}  floppy disk: sixteen articles about the scene, tracker music, pixels and
{7}  code, seven brand-new songs to listen to while you read, and a Top 10 vote
{7}  form so that you can tell us what you liked best.


{4}  Release note
{7}  This issue was put together over many long nights. Every article, picture
{7}  and song is our own. Copy the disk for your friends - that is what it is for.


{13}  What your PC needs
{3}    ■ {7}a 386 processor or better
{3}    ■ {7}a VESA graphics card with at least 512 KB of video memory
{3}    ■ {7}an UltraSound sound card with 512 KB (set ULTRASND) for the music
{3}    ■ {7}1 MB of free expanded memory (EMS) and a mouse driver


{9}  Greetings
{7}  Pixel Forge {8}· {7}Nullwave {8}· {7}The Basement Crew {8}· {7}Fjord Coders {8}· {7}Lumen 64
{7}  Silicon Garden {8}· {7}Byte Orchard {8}· {7}Midnight Copper {8}· {7}and every reader out there


{8}  ────────────────────────────────────────────────────────────────────────────


{5}                      Loading the issue - enjoy the show!
{15}                 Press the space bar to open the magazine.

{1}  ════════════════════════════════════════════════════════════════════════════
)ART";

// The code page 437 character for a Unicode one, or -1.
int cp437_of(char32_t u) {
    // Counting down means that the higher code wins if two codes map to the same character.
    for (int ch = 255; ch >= 1; --ch) {  // code 0 would show as a space too: take 32
        if (platform::cp437_to_unicode(static_cast<uint8_t>(ch)) == u) return ch;
    }
    return -1;
}

}  // namespace

// Walks the art once with a cursor of row, column and colour, and writes a character and attribute
// pair for each character at the cursor. Cells that the art does not reach keep the initial
// filling, so short lines need no padding.
TextScreen text_screen_from_art(std::string_view art) {
    TextScreen s = platform::filled_text(' ', 0x07);
    int row = 0, column = 0, colour = 7;
    // Throws and so never returns: the code after each check relies on that, for instance when it
    // uses close as a valid position. Lines are counted from 1 in the message.
    auto fail = [&](const std::string& what) {
        throw std::invalid_argument("text art line " + std::to_string(row + 1) + ": " + what);
    };
    // The loop has no step of its own; each branch moves i past what it has consumed.
    for (size_t i = 0; i < art.size();) {
        const auto b = static_cast<unsigned char>(art[i]);
        if (b == '\n') {
            ++row;
            column = 0;
            ++i;
            continue;
        }
        // An opening brace is taken as a tag wherever it stands, so it cannot be drawn itself. A
        // tag takes up no column.
        if (b == '{') {
            const size_t close = art.find('}', i);
            if (close == std::string_view::npos) fail("'{' without '}'");
            const std::string number(art.substr(i + 1, close - i - 1));
            // The length and digit tests come before std::stoi, which would throw its own
            // exceptions on an empty or non-numeric string. "{07}" passes as 7, "{16}" is refused.
            if (number.empty() || number.size() > 2 ||
                number.find_first_not_of("0123456789") != std::string::npos ||
                std::stoi(number) > 15)
                fail("colour {" + number + "} is not 0..15");
            colour = std::stoi(number);
            i = close + 1;
            continue;
        }
        // one UTF-8 character: a lead byte and its continuation bytes, all within the art
        char32_t u = b;
        const int extra = b < 0x80   ? 0
                          : b < 0xC0 ? -1
                          : b < 0xE0 ? 1
                          : b < 0xF0 ? 2
                          : b < 0xF8 ? 3
                                     : -1;
        // i + extra is the index of the character's last byte, so it must lie below the size
        // before the loop reads that far.
        if (extra < 0 || i + extra >= art.size()) fail("text that is not UTF-8");
        // The mask keeps the payload bits of the lead byte, and each continuation byte adds six
        // more. For the block E2 96 88, extra is 2: E2 & 0F gives 2, then 96h, then 2588h.
        if (extra) u = b & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(art[i + k]);
            if ((next & 0xC0) != 0x80) fail("text that is not UTF-8");
            u = (u << 6) | (next & 0x3F);
        }
        i += 1 + extra;
        const int ch = cp437_of(u);
        if (ch < 0) fail("a character that code page 437 lacks");
        // Tested only when a character is about to be stored, so the newline that ends the last
        // line does no harm even after row 50.
        if (row >= 50) fail("more than 50 rows");
        if (column >= 80) fail("more than 80 columns");
        s[(row * 80 + column) * 2] = static_cast<uint8_t>(ch);
        s[(row * 80 + column) * 2 + 1] = static_cast<uint8_t>(colour);
        ++column;
    }
    return s;
}

// If building throws, the static stays uninitialised and the next call tries again. run_magazine
// makes the first call inside its try block, so the Magazine constructor later just copies the
// finished screen.
const TextScreen& intro_text_screen() {
    // The art's first line is the one that opens the raw string; its rows follow.
    static const TextScreen screen = text_screen_from_art(INTRO_ART.substr(1));
    return screen;
}

}  // namespace shell
