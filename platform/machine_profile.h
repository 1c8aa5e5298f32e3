// The hardware of the stand-in PC: which extensions and drivers it has and how they answer.
#pragma once

#include <cstdint>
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

// Parses "key=value key=value ..." (the MAGAZINE_MACHINE setting). Hexadecimal for vesa_status
// and gus_port, decimal otherwise. Throws ProfileError naming the bad item.
MachineProfile parse_machine_profile(const std::string& text);

}  // namespace platform
