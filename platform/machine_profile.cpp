/*
 * Turns a line of key=value settings into a MachineProfile, starting from the struct's defaults so
 * that an item left out keeps its value. Numbers pass through one strict range check, and the
 * first bad item ends the parse with a ProfileError. The card's port is settled last, once the
 * whole text has shown whether it names one.
 */
#include "platform/machine_profile.h"

#include <cstdlib>
#include <sstream>

namespace platform {

namespace {
long parse_number(const std::string& item, const std::string& value, int base, long max) {
    if (value.empty()) throw ProfileError("bad value in machine profile item '" + item + "'");
    size_t used = 0;
    long v = 0;
    try {
        v = std::stol(value, &used, base);
    } catch (const std::exception&) {
        used = 0;
    }
    // stol stops at the first character it cannot use: "64k" gives used = 2 against a size of 3
    // and is refused. A failed conversion leaves 0, which cannot equal the size of a non-empty
    // value.
    if (used != value.size() || v < 0 || v > max)
        throw ProfileError("bad value in machine profile item '" + item + "'");
    return v;
}
}  // namespace

std::optional<uint16_t> card_port_of_variable(const char* value) {
    for (const CardPortCode& code : CARD_PORT_CODES) {
        // An empty value fails on its first character, so nothing past its end is read. "2A0,5"
        // matches no entry and becomes 2A0h below.
        if (value[0] == code.characters[0] && value[1] == code.characters[1]) return code.base_port;
    }
    char* end = nullptr;
    const long port = std::strtol(value, &end, 16);
    if (end != value && (*end == ',' || *end == 0) && port >= 0x200 && port <= 0xFF00)
        return static_cast<uint16_t>(port);
    return std::nullopt;
}

MachineProfile parse_machine_profile(const std::string& text, const char* card_variable) {
    MachineProfile p;
    // The number alone cannot tell, since gus_port=240 equals the default.
    bool port_named = false;
    std::istringstream in(text);
    std::string item;
    while (in >> item) {
        auto eq = item.find('=');
        if (eq == std::string::npos)
            throw ProfileError("machine profile item '" + item + "' is not key=value");
        std::string key = item.substr(0, eq), value = item.substr(eq + 1);
        auto flag = [&] { return parse_number(item, value, 10, 1) != 0; };
        if (key == "vesa") p.vesa = flag();
        else if (key == "vesa_status")
            p.vesa_status = static_cast<uint16_t>(parse_number(item, value, 16, 0xFFFF));
        else if (key == "granularity")
            p.granularity = static_cast<uint16_t>(parse_number(item, value, 10, 0xFFFF));
        else if (key == "emm") p.emm = flag();
        else if (key == "ems_pages")
            p.ems_pages = static_cast<uint16_t>(parse_number(item, value, 10, 2048));
        else if (key == "mouse") p.mouse = flag();
        else if (key == "gus") p.gus = flag();
        else if (key == "gus_port") {
            p.gus_port = static_cast<uint16_t>(parse_number(item, value, 16, 0xFFF8));
            port_named = true;
        } else throw ProfileError("unknown machine profile key '" + key + "'");
    }
    if (p.gus && card_variable && !port_named) {
        if (const std::optional<uint16_t> port = card_port_of_variable(card_variable))
            p.gus_port = *port;
    }
    return p;
}

}  // namespace platform
