#include "tools/viewers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/scan_codes.h"
#include "platform/untraced.h"

namespace tools {

namespace {

constexpr char FILE_ERROR[] = "error appears.....$";
constexpr char NO_COLOUR_TABLE[] = "No colortable found....$";
constexpr char NO_BITMAP[] = "No bitmap found....$";

// The message in text mode until Esc, then the end of the program.
[[noreturn]] void show_error(platform::Pc& pc, const char* message) {
    pc.set_video_mode(0x03);
    pc.print_string(message);
    wait_for_esc(pc);
    pc.set_video_mode(0x03);
    pc.exit_program(0);
}

// Why DOS could not open a file, for the remark.
std::string open_error_text(uint16_t error) {
    switch (error) {
        case platform::DOS_FILE_NOT_FOUND: return "no such file";
        case platform::DOS_PATH_NOT_FOUND: return "not a file name of the current folder";
        case platform::DOS_TOO_MANY_OPEN_FILES: return "too many files open";
        case platform::DOS_ACCESS_DENIED:
            return "access denied (a folder, or a file that may not be read)";
        default: return "DOS error " + std::to_string(error);
    }
}

// The file error on the screen, and the file's name and what went wrong in the remark.
[[noreturn]] void file_error(platform::Pc& pc, const Remark& remark, const char* name,
                             const std::string& what) {
    if (remark) remark(std::string(name) + ": " + what);
    show_error(pc, FILE_ERROR);
}

// Reads up to FILE_READ_LIMIT bytes of the file from its first byte; the error path when it
// cannot be opened, read or closed. cut: the file holds more than was read.
std::vector<uint8_t> read_picture_file(platform::Pc& pc, const char* name, const Remark& remark,
                                       bool& cut) {
    const std::optional<uint16_t> handle = pc.open_file(name, platform::ACCESS_READ_WRITE);
    if (!handle)
        file_error(pc, remark, name, "cannot be opened: " + open_error_text(pc.open_file_error()));
    std::vector<uint8_t> data(FILE_READ_LIMIT);
    const std::optional<uint16_t> count = pc.read_file(*handle, data.data(), FILE_READ_LIMIT);
    if (!count) {
        pc.close_file(*handle);
        file_error(pc, remark, name, "cannot be read");
    }
    data.resize(*count);
    uint8_t more = 0;
    cut = *count == FILE_READ_LIMIT && pc.read_file(*handle, &more, 1).value_or(0) == 1;
    if (!pc.close_file(*handle)) file_error(pc, remark, name, "cannot be closed");
    return data;
}

uint16_t u16_le(std::span<const uint8_t> d, size_t at) {
    return static_cast<uint16_t>(d[at] | d[at + 1] << 8);
}
uint16_t u16_be(std::span<const uint8_t> d, size_t at) {
    return static_cast<uint16_t>(d[at] << 8 | d[at + 1]);
}

std::string size_text(unsigned width, unsigned height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

void tell(const Remark& remark, const char* name, const std::string& mismatch,
          const char* expected) {
    if (remark && !mismatch.empty())
        remark(std::string(name) + " " + mismatch + "; shown as " + expected + " all the same");
}

// Shows the picture in its own colours until Esc, then back to text mode and the end.
[[noreturn]] void show_until_esc(platform::Pc& pc) {
    wait_for_esc(pc);
    pc.set_video_mode(0x03);
    pc.exit_program(0);
}

// The screen as the unpackers fill it: bytes go in one after the other, those past the
// screen's end dropped. A literal or run is put as a whole, with one test against the end.
class ScreenFill {
public:
    explicit ScreenFill(uint8_t* screen) : screen_(screen) {}
    size_t position() const { return o_; }
    void put(uint8_t value) {
        if (o_ < VIEWER_SCREEN_BYTES) screen_[o_] = value;
        ++o_;
    }
    void copy(const uint8_t* source, size_t count) {
        if (const size_t n = inside(count)) std::memcpy(screen_ + o_, source, n);
        o_ += count;
    }
    void fill(uint8_t value, size_t count) {
        if (const size_t n = inside(count)) std::memset(screen_ + o_, value, n);
        o_ += count;
    }

private:
    size_t inside(size_t count) const {
        return o_ < VIEWER_SCREEN_BYTES ? std::min<size_t>(count, VIEWER_SCREEN_BYTES - o_) : 0;
    }
    uint8_t* screen_;
    size_t o_ = 0;
};

}  // namespace

std::optional<size_t> find_chunk_id(std::span<const uint8_t> data, const char* id) {
    for (size_t p = 0; p + 4 <= data.size(); ++p) {
        if (std::memcmp(data.data() + p, id, 4) == 0) return p;
    }
    return std::nullopt;
}

void unpack_byterun1(std::span<const uint8_t> data, size_t start, uint8_t* screen) {
    ScreenFill out(screen);
    size_t i = start;
    // Only the start of each control byte is held against the screen's end; a literal or run
    // that begins inside the screen is carried out, its bytes past the end dropped.
    while (out.position() < VIEWER_SCREEN_BYTES && i < data.size()) {
        const uint8_t n = data[i];
        if (n < 0x80) {
            const size_t count = n + 1u;
            out.copy(data.data() + i + 1, std::min(count, data.size() - (i + 1)));
            i += count + 1;
        } else if (n > 0x80) {
            if (i + 1 >= data.size()) break;  // the run's value lies past the bytes read
            out.fill(data[i + 1], 257u - n);
            i += 2;
        } else {
            i += 1;
        }
    }
}

void unpack_pcx_runs(std::span<const uint8_t> data, long palette_start, uint8_t* screen) {
    ScreenFill out(screen);
    // The end is found from the input alone; bytes past the screen's end are dropped. As
    // palette_start is 768 before the end of the bytes read, the byte after a run byte is
    // always among them.
    for (long i = PCX_HEADER_BYTES; i < palette_start;) {
        const uint8_t b = data[static_cast<size_t>(i)];
        if (b >= 0xC0) {
            out.fill(data[static_cast<size_t>(i) + 1], b - 0xC0u);
            i += 2;
        } else {
            out.put(b);
            i += 1;
        }
    }
}

namespace {

// Each of count 8-bit components the 6-bit value of its top bits: a fixed-count loop, kept out
// of the fuzzer's comparison tracing.
UNTRACED void top_six_bits(const uint8_t* from, uint8_t* to, size_t count) {
    for (size_t k = 0; k < count; ++k) to[k] = static_cast<uint8_t>(from[k] >> 2);
}

}  // namespace

void load_dac_from_rgb8(platform::Pc& pc, std::span<const uint8_t> data, long start) {
    // The components before the first byte read or past the last are 0.
    std::array<uint8_t, PALETTE_BYTES> rgb{};
    const long size = static_cast<long>(data.size());
    const long first = std::clamp(-start, 0L, PALETTE_BYTES);
    const long end = std::clamp(size - start, first, PALETTE_BYTES);
    if (end > first) {
        top_six_bits(data.data() + (start + first), rgb.data() + first,
                     static_cast<size_t>(end - first));
    }
    pc.dac_set_index(0);
    pc.dac_put_colours(rgb.data(), 256);
}

void wait_for_esc(platform::Pc& pc) {
    while (pc.read_scan_port() != platform::SCAN_ESC) pc.wait_retrace();
}

std::string lbm_mismatch(std::span<const uint8_t> data, bool cut) {
    if (cut) return "is longer than 65535 bytes: only the first 65535 are read";
    if (data.size() < 12 || std::memcmp(data.data(), "FORM", 4) != 0)
        return "is no IFF picture (no FORM)";
    if (std::memcmp(data.data() + 8, "ILBM", 4) == 0)
        return "is a planar ILBM picture (as ppmtoilbm writes it), not the chunky PBM form";
    if (std::memcmp(data.data() + 8, "PBM ", 4) != 0) return "is an IFF file but no PBM picture";
    const std::optional<size_t> header = find_chunk_id(data, "BMHD");
    if (!header || *header + 8 + 11 > data.size()) return "has no bitmap header (BMHD)";
    const size_t h = *header + 8;
    const unsigned width = u16_be(data, h), height = u16_be(data, h + 2), planes = data[h + 8];
    if (width != 320 || height != 200 || planes != 8)
        return "is a " + size_text(width, height) + " picture of " + std::to_string(planes) +
               " bits";
    if (data[h + 10] != 1) return "is stored without ByteRun1 compression";
    return "";
}

std::string pcx_mismatch(std::span<const uint8_t> data, bool cut) {
    if (cut)
        return "is longer than 65535 bytes: only the first 65535 are read, the palette not at its "
               "end";
    if (data.size() < PCX_HEADER_BYTES + PALETTE_BYTES || data[0] != 0x0A)
        return "is no PCX picture";
    const unsigned bits = data[3], planes = data[65];
    const unsigned width = u16_le(data, 8) - u16_le(data, 4) + 1u,
                   height = u16_le(data, 10) - u16_le(data, 6) + 1u;
    if (width != 320 || height != 200 || bits != 8 || planes != 1)
        return "is a " + size_text(width, height) + " picture of " + std::to_string(bits) +
               " bits in " + std::to_string(planes) + (planes == 1 ? " plane" : " planes");
    if (data[data.size() - PALETTE_BYTES - 1] != 0x0C)
        return "has no 256-colour palette at its end";
    return "";
}

int view_lbm(platform::Pc& pc, const char* name, const Remark& remark) {
    pc.set_video_mode(0x13);
    bool cut = false;
    const std::vector<uint8_t> data = read_picture_file(pc, name, remark, cut);
    const std::optional<size_t> colour_map = find_chunk_id(data, "CMAP");
    if (!colour_map) show_error(pc, NO_COLOUR_TABLE);
    // Past the identifier and the chunk length; the header chunk is not read.
    const long palette_start = static_cast<long>(*colour_map) + 8;
    const std::optional<size_t> body = find_chunk_id(data, "BODY");
    if (!body) show_error(pc, NO_BITMAP);
    tell(remark, name, lbm_mismatch(data, cut), "a chunky 320x200 PBM of 8 bits, ByteRun1 packed,");
    unpack_byterun1(data, *body + 8, pc.vga13_screen());
    load_dac_from_rgb8(pc, data, palette_start);
    show_until_esc(pc);
}

int view_pcx(platform::Pc& pc, const char* name, const Remark& remark) {
    pc.set_video_mode(0x13);
    bool cut = false;
    const std::vector<uint8_t> data = read_picture_file(pc, name, remark, cut);
    tell(remark, name, pcx_mismatch(data, cut),
         "a 320x200 PCX of 8 bits in one plane with a 256-colour palette");
    // The last 768 bytes read are the palette; the marker byte before it counts as picture.
    const long palette_start = static_cast<long>(data.size()) - PALETTE_BYTES;
    unpack_pcx_runs(data, palette_start, pc.vga13_screen());
    load_dac_from_rgb8(pc, data, palette_start);
    show_until_esc(pc);
}

int run_lbmview(platform::Pc& pc) { return view_lbm(pc, LBM_NAME, {}); }
int run_pcxview(platform::Pc& pc) { return view_pcx(pc, PCX_NAME, {}); }

}  // namespace tools
