// The hardware of the stand-in PC: which extensions and drivers it has and how they answer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace platform {

struct MachineProfile {
    bool vesa = true;               // a VESA BIOS extension is installed
    uint16_t vesa_status = 0x004F;  // status word that 4F00h returns when installed
    uint16_t granularity = 64;      // window granularity in KB reported for mode 101h
    bool emm = true;                // an expanded-memory manager is installed
    uint16_t ems_pages = 256;       // unallocated 16 KB pages the manager reports
    bool mouse = true;              // a mouse driver is installed
    bool gus = true;                // the sound card is installed
    uint16_t gus_port = 0x240;      // its base port
    bool operator==(const MachineProfile&) const = default;
};

struct ProfileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The base ports the sound card can be set to, each with the two characters that begin its DOS
// variable's value there (ULTRASND=240,3,3,5,5): what the magazine reads to find the card.
struct CardPortCode {
    char characters[2];
    uint16_t base_port;
};
constexpr std::array<CardPortCode, 6> CARD_PORT_CODES{{{{'2', '1'}, 0x210},
                                                       {{'2', '2'}, 0x220},
                                                       {{'2', '3'}, 0x230},
                                                       {{'2', '4'}, 0x240},
                                                       {{'2', '5'}, 0x250},
                                                       {{'2', '6'}, 0x260}}};

// The port a value of the card's variable puts the card at: the port the magazine takes from
// its first two characters (so "21" and "210,3,3,5,5" both say 210h), else the port the value
// spells out in full (hexadecimal, 200h to FF00h, up to a comma or the end); nullopt for none.
std::optional<uint16_t> card_port_of_variable(const char* value);

// Parses "key=value key=value ..." (the MAGAZINE_MACHINE setting). Hexadecimal for vesa_status
// and gus_port, decimal otherwise. With the value of the user's own card variable, the card sits
// at the port that value says unless the text names gus_port. Throws ProfileError naming the bad
// item.
MachineProfile parse_machine_profile(const std::string& text, const char* card_variable = nullptr);

}  // namespace platform
