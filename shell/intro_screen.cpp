#include "shell/intro_screen.h"

namespace shell {
namespace {

TextScreen make_intro() {
    TextScreen s{};
    for (size_t i = 0; i < s.size(); i += 2) {
        s[i] = ' ';
        s[i + 1] = 0x07;
    }
    const char* title = "KORVANE - press the space bar";
    for (int i = 0; title[i]; ++i) {
        s[(2 * 80 + 25 + i) * 2] = static_cast<uint8_t>(title[i]);
        s[(2 * 80 + 25 + i) * 2 + 1] = 0x0F;
    }
    return s;
}

}  // namespace

const TextScreen INTRO_SCREEN = make_intro();

}  // namespace shell
