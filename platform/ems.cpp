/*
 * Keeps expanded memory as one store of 16 KB pages, with owner_ recording the handle slot that
 * holds each page. After allocate has reserved pages, map_page points one of the four frame
 * entries into the store, so mapping copies no data. Release gives the pages back, and reset wipes
 * those mapped since the last reset.
 */
#include "platform/ems.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

constexpr uint16_t EMS_FRAME_SEGMENT = 0xE000;

}  // namespace

Ems::Ems(const MachineProfile& profile)
    : present_(profile.emm),
      store_(static_cast<size_t>(profile.ems_pages) * EMS_PAGE_BYTES),
      was_mapped_(profile.ems_pages, false),
      owner_(profile.ems_pages, -1),
      unmapped_(EMS_PAGE_BYTES) {
    // All four entries share this one page, so each frame pointer is usable before anything is
    // mapped.
    frame_.fill(unmapped_.data());
}

void Ems::reset() {
    for (uint32_t p : mapped_pages_) {
        std::memset(store_.data() + static_cast<size_t>(p) * EMS_PAGE_BYTES, 0, EMS_PAGE_BYTES);
        was_mapped_[p] = false;
    }
    mapped_pages_.clear();
    unmapped_.clear();
    std::fill(owner_.begin(), owner_.end(), -1);
    handles_.clear();
    frame_.fill(unmapped_.data());
}

uint16_t Ems::free_pages() const {
    if (!present_) return 0;
    return static_cast<uint16_t>(std::count(owner_.begin(), owner_.end(), -1));
}

uint16_t Ems::page_frame() const { return present_ ? EMS_FRAME_SEGMENT : 0; }

std::optional<uint16_t> Ems::allocate(uint16_t pages) {
    // Checking the free count first means the loop below finds enough pages: a request is met
    // whole or not at all.
    if (!present_ || pages == 0 || pages > free_pages()) return std::nullopt;
    size_t h = 0;
    while (h < handles_.size() && handles_[h].used) ++h;
    if (h == handles_.size()) handles_.emplace_back();
    Handle& handle = handles_[h];
    handle.used = true;
    handle.pages.clear();
    for (uint32_t p = 0; p < owner_.size() && handle.pages.size() < pages; ++p) {
        if (owner_[p] == -1) {
            owner_[p] = static_cast<int>(h);
            handle.pages.push_back(p);
        }
    }
    // A handle is its slot index plus one, so slot 0 is handle 1 and 0 can mean no handle.
    return static_cast<uint16_t>(h + 1);
}

bool Ems::map_page(uint8_t physical, uint16_t logical, uint16_t handle) {
    if (!present_ || physical > 3 || handle == 0 || handle > handles_.size()) return false;
    Handle& h = handles_[handle - 1];
    if (!h.used) return false;
    if (logical == 0xFFFF) {
        frame_[physical] = unmapped_.data();
        return true;
    }
    if (logical >= h.pages.size()) return false;
    const uint32_t page = h.pages[logical];
    // Release leaves this flag set, so a page that changes owner is listed once and reset still
    // clears it.
    if (!was_mapped_[page]) {
        was_mapped_[page] = true;
        mapped_pages_.push_back(page);
    }
    frame_[physical] = store_.data() + static_cast<size_t>(page) * EMS_PAGE_BYTES;
    return true;
}

bool Ems::release(uint16_t handle) {
    if (!present_ || handle == 0 || handle > handles_.size()) return false;
    Handle& h = handles_[handle - 1];
    if (!h.used) return false;
    for (uint32_t p : h.pages) {
        uint8_t* page = store_.data() + static_cast<size_t>(p) * EMS_PAGE_BYTES;
        for (auto& f : frame_)
            if (f == page) f = unmapped_.data();
        owner_[p] = -1;
    }
    // The slot is emptied, not erased, because erasing it would renumber the later handles.
    h = Handle{};
    return true;
}

}  // namespace platform
