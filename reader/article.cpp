#include "reader/article.h"

#include <algorithm>
#include <cstring>

#include "reader/article_directory.h"

namespace reader {

namespace {

// Every packed plane of the directory fits the ReadBuffer.
constexpr bool packed_planes_fit() {
    for (const ArticleEntry& entry : ARTICLE_DIRECTORY) {
        if (entry.packed_char_bytes > PLANE_BYTES || entry.packed_colour_bytes > PLANE_BYTES) {
            return false;
        }
    }
    return true;
}
static_assert(packed_planes_fit());

// One packed plane into the ReadBuffer with a single read, from where the file stands.
// Gives the count of bytes actually read (0 when there is no file).
uint32_t read_packed_plane(platform::Pc& pc, std::optional<uint16_t> handle, Buffer& read_buffer,
                           uint16_t packed_bytes) {
    if (!handle) return 0;
    return pc.read_file(*handle, read_buffer.data(), packed_bytes).value_or(0);
}

}  // namespace

uint32_t unpack_plane(const uint8_t* packed, uint32_t packed_count, Buffer& destination) {
    uint32_t s = 0;
    uint32_t d = 0;
    while (d < PLANE_BYTES && s < packed_count) {
        const uint8_t b = packed[s];
        if (b < 0x80) {
            destination[d++] = b;
            s += 1;
            continue;
        }
        if (s + 1 >= packed_count) break;  // a run without its value byte: the data ended
        const uint8_t v = packed[s + 1];
        const uint32_t n = b == 0x80 ? 256 : b - 128u;
        const uint32_t end = std::min(d + n, PLANE_BYTES);
        std::memset(destination.data() + d, v, end - d);
        d = end;
        s += 2;
    }
    std::memset(destination.data() + d, 0, PLANE_BYTES - d);
    return d;
}

void load_article(platform::Pc& pc, ReaderData& data, uint16_t index) {
    const ArticleEntry& entry = ARTICLE_DIRECTORY[index];
    data.page_count = entry.page_count;

    const std::optional<uint16_t> handle = pc.open_file(ARTICLE_FILE, platform::ACCESS_READ_WRITE);
    if (handle) pc.seek_file(*handle, entry.file_offset);

    uint32_t count = read_packed_plane(pc, handle, data.read_buffer, entry.packed_char_bytes);
    unpack_plane(data.read_buffer.data(), count, data.char_plane);
    // The colour plane follows the character plane's packed bytes directly: no seek.
    count = read_packed_plane(pc, handle, data.read_buffer, entry.packed_colour_bytes);
    unpack_plane(data.read_buffer.data(), count, data.colour_plane);

    if (handle) pc.close_file(*handle);
}

}  // namespace reader
