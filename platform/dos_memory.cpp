/*
 * Hands out real-mode memory in 16-byte paragraphs between the program's block and A000h. The
 * program holds all of that range at the start, so allocate finds no room until resize_program has
 * shrunk the program. Both work from the program's size and the block list, and at turns a segment
 * into a pointer.
 */
#include "platform/dos_memory.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

constexpr uint16_t PSP_SEGMENT = 0x0800;
constexpr uint16_t TOP_OF_MEMORY = 0xA000;  // end of conventional memory

}  // namespace

DosMemory::DosMemory() : conventional_(1 << 20), program_paragraphs_(TOP_OF_MEMORY - PSP_SEGMENT) {}

void DosMemory::reset() {
    conventional_.clear();
    program_paragraphs_ = TOP_OF_MEMORY - PSP_SEGMENT;
    blocks_.clear();
}

bool DosMemory::resize_program(uint16_t paragraphs) {
    const uint32_t end = static_cast<uint32_t>(PSP_SEGMENT) + paragraphs;
    if (end > TOP_OF_MEMORY) return false;
    for (const Block& b : blocks_)
        if (b.segment < end) return false;
    program_paragraphs_ = paragraphs;
    return true;
}

std::optional<uint16_t> DosMemory::allocate(uint16_t paragraphs) {
    // First fit in the free memory above the program, as DOS does by default. Each block is
    // preceded by its one-paragraph memory control block.
    uint32_t start = static_cast<uint32_t>(PSP_SEGMENT) + program_paragraphs_ + 1;
    // New blocks are appended out of order, and the walk over the gaps below relies on ascending
    // segments.
    std::sort(blocks_.begin(), blocks_.end(),
              [](const Block& a, const Block& b) { return a.segment < b.segment; });
    for (size_t i = 0; i <= blocks_.size(); ++i) {
        // The paragraph before a block is its control block, so the gap ends there. With a program
        // of 1000h paragraphs the first block starts at 1801h; if it takes 10h paragraphs, the
        // next candidate is 1812h.
        const uint32_t limit = i < blocks_.size() ? blocks_[i].segment - 1u : TOP_OF_MEMORY;
        if (start + paragraphs <= limit) {
            blocks_.push_back({static_cast<uint16_t>(start), paragraphs});
            std::memset(at(static_cast<uint16_t>(start)), 0, static_cast<size_t>(paragraphs) * 16);
            return static_cast<uint16_t>(start);
        }
        if (i < blocks_.size())
            start = blocks_[i].segment + static_cast<uint32_t>(blocks_[i].paragraphs) + 1;
    }
    return std::nullopt;
}

bool DosMemory::free(uint16_t segment) {
    auto it = std::find_if(blocks_.begin(), blocks_.end(),
                           [&](const Block& b) { return b.segment == segment; });
    if (it == blocks_.end()) return false;
    blocks_.erase(it);
    return true;
}

uint8_t* DosMemory::at(uint16_t segment) {
    return conventional_.data() + static_cast<size_t>(segment) * 16;
}

}  // namespace platform
