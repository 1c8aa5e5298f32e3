#include <algorithm>
#include <cstring>
#include <vector>

#include "music/card.h"

namespace music {

void detect_sound_card(Music& m) {
    // The environment block is scanned as plain bytes: the name counts wherever its nine bytes
    // lie, also inside a longer name or another variable's value.
    static constexpr char NAME[] = "ULTRASND=";
    constexpr size_t NAME_BYTES = sizeof NAME - 1;
    const std::vector<uint8_t>& env = m.pc.read_environment();
    const size_t starts = std::min<size_t>(ENV_SCAN_LIMIT, env.size());
    size_t found = env.size();
    for (size_t i = 0; i < starts && found == env.size(); ++i) {
        if (i + NAME_BYTES <= env.size() && std::memcmp(env.data() + i, NAME, NAME_BYTES) == 0)
            found = i;
    }
    m.available = false;
    if (found == env.size()) {
        m.pc.print_string(NO_CARD_NOTICE);
        return;
    }
    const size_t value = found + NAME_BYTES;
    for (const platform::CardPortCode& code : platform::CARD_PORT_CODES) {
        if (value + 2 <= env.size() && env[value] == static_cast<uint8_t>(code.characters[0]) &&
            env[value + 1] == static_cast<uint8_t>(code.characters[1])) {
            m.card_port = code.base_port;
            m.available = true;
            return;
        }
    }
    m.pc.print_string(UNSUPPORTED_PORT_NOTICE);
}

}  // namespace music
