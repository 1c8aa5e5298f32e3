// A fixed-size block of memory that reads as zeros until it is written: the expanded memory,
// the video memory, the conventional memory, the card memory. Its pages come from the system
// when first touched, and clear() writes zeros over only the pages touched so far, so neither
// a new block nor clearing one costs in proportion to its size: a machine that uses 64 KB of
// its 4 MB of expanded memory pays for 64 KB.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

class ZeroedMemory {
public:
    explicit ZeroedMemory(size_t size);
    ~ZeroedMemory();
    ZeroedMemory(ZeroedMemory&& other) noexcept;
    ZeroedMemory& operator=(ZeroedMemory&& other) noexcept;
    ZeroedMemory(const ZeroedMemory&) = delete;
    ZeroedMemory& operator=(const ZeroedMemory&) = delete;

    uint8_t* data() { return bytes_; }
    const uint8_t* data() const { return bytes_; }
    size_t size() const { return size_; }
    uint8_t& operator[](size_t i) { return bytes_[i]; }
    const uint8_t& operator[](size_t i) const { return bytes_[i]; }

    // Every byte 0 again.
    void clear();

private:
    uint8_t* bytes_;
    size_t size_;
};

}  // namespace platform
