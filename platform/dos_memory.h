// The memory of DOS: 1 MB of real-mode address space, the program's own block from the PSP on,
// and the blocks allocated above it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/zeroed_memory.h"

namespace platform {

class DosMemory {
public:
    DosMemory();

    bool resize_program(uint16_t paragraphs);
    std::optional<uint16_t> allocate(uint16_t paragraphs);
    bool free(uint16_t segment);
    uint8_t* at(uint16_t segment);  // conventional memory from segment:0000 on
    // As at start: all of the memory the program's, and zeros.
    void reset();

private:
    struct Block {
        uint16_t segment, paragraphs;
    };
    ZeroedMemory conventional_;
    uint16_t program_paragraphs_;  // size of the program's memory block
    std::vector<Block> blocks_;    // allocated blocks, by segment
};

}  // namespace platform
