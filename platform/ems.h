// The expanded-memory manager (interrupt 67h): pages of the store given to handles and mapped
// into the four physical pages of the frame at E000h.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/machine_profile.h"
#include "platform/zeroed_memory.h"

namespace platform {

constexpr uint32_t EMS_PAGE_BYTES = 16384;

class Ems {
public:
    explicit Ems(const MachineProfile& profile);
    // As at start: no handles, all pages free and zeros.
    void reset();

    uint16_t free_pages() const;
    uint16_t page_frame() const;
    std::optional<uint16_t> allocate(uint16_t pages);
    bool map_page(uint8_t physical, uint16_t logical, uint16_t handle);
    bool release(uint16_t handle);
    uint8_t* physical_page(uint8_t physical) { return frame_[physical & 3]; }  // 16384 bytes

private:
    struct Handle {
        bool used = false;
        std::vector<uint32_t> pages;  // store pages of the handle's logical pages
    };
    bool present_;
    ZeroedMemory store_;
    // The store pages mapped since the store was last all zeros, once each: only they can have
    // been written, so only they are cleared.
    std::vector<uint32_t> mapped_pages_;
    std::vector<bool> was_mapped_;
    std::vector<int> owner_;  // handle owning each logical page of the store, -1 free
    std::vector<Handle> handles_;
    std::array<uint8_t*, 4> frame_{};
    ZeroedMemory unmapped_;  // what the frame shows where no page is mapped
};

}  // namespace platform
