// The run-length code of the article planes: a byte 00h..7Fh stands for itself; a pair
// (80h + n, v) stands for n copies of v (n 1..127), and (80h, v) for 256 copies.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace issue {

// The shortest packing of the plane under this code (every byte of 80h or more is a run).
std::vector<uint8_t> pack_plane(std::span<const uint8_t> plane);

}  // namespace issue
