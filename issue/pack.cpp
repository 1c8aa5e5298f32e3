/*
 * Packs a plane in one pass, measuring each run of equal bytes and writing its largest items
 * first.
 */
#include "issue/pack.h"

#include <cstddef>

namespace issue {

std::vector<uint8_t> pack_plane(std::span<const uint8_t> plane) {
    std::vector<uint8_t> out;
    out.reserve(plane.size() / 4);
    size_t i = 0;
    while (i < plane.size()) {
        const uint8_t v = plane[i];
        size_t n = 1;
        while (i + n < plane.size() && plane[i + n] == v) ++n;
        i += n;
        // 300 copies of v become (80h, v) and (ACh, v); 512 leave n at 0, so nothing more is
        // added.
        for (; n >= 256; n -= 256) out.insert(out.end(), {0x80, v});
        for (; n > 127; n -= 127) out.insert(out.end(), {0xFF, v});  // 128..255 need more items
        if (n == 1 && v < 0x80) {
            out.push_back(v);
        } else if (n > 0) {
            out.insert(out.end(), {static_cast<uint8_t>(0x80 + n), v});
        }
    }
    return out;
}

}  // namespace issue
