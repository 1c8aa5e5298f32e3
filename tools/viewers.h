// The two picture test programs: an LBM and a PCX picture in mode 13h until Esc.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "platform/pc.h"

namespace tools {

constexpr uint16_t FILE_READ_LIMIT = 65535;
constexpr uint32_t VIEWER_SCREEN_BYTES = 64000;
constexpr long PALETTE_BYTES = 768;
constexpr long PCX_HEADER_BYTES = 128;

constexpr char LBM_NAME[] = "testgfx.lbm";
constexpr char PCX_NAME[] = "testgfx.pcx";

// Told once when the file read is not of the form the viewer shows as intended: what the file
// is and what the viewer expects. The viewer shows it all the same.
using Remark = std::function<void(const std::string&)>;

// The chunky 320x200 picture of an IFF file, ByteRun1 packed, from the file of the current
// directory named name.
int view_lbm(platform::Pc& pc, const char* name, const Remark& remark);
// A 320x200 PCX picture of one 8-bit plane, palette in the last 768 bytes.
int view_pcx(platform::Pc& pc, const char* name, const Remark& remark);
// The two programs: "testgfx.lbm" and "testgfx.pcx", without remarks.
int run_lbmview(platform::Pc& pc);
int run_pcxview(platform::Pc& pc);

// What keeps the bytes read from showing as intended, or "" when nothing does: an LBM that is
// not the chunky, ByteRun1-packed 320x200 form; a PCX that is not 320x200 with 8 bits in one
// plane; a file of which only the first 65535 bytes are read.
// cut: the file is longer than the bytes read.
std::string lbm_mismatch(std::span<const uint8_t> data, bool cut);
std::string pcx_mismatch(std::span<const uint8_t> data, bool cut);

// ---- the steps of the two programs, on the bytes read from the file ----

// The first position of the four ASCII characters of id in data.
std::optional<size_t> find_chunk_id(std::span<const uint8_t> data, const char* id);
// Unpacks the ByteRun1 stream that starts at start into the 64000-byte screen.
void unpack_byterun1(std::span<const uint8_t> data, size_t start, uint8_t* screen);
// Unpacks the PCX runs from the end of the header up to palette_start into the screen;
// palette_start lies 768 bytes before the end of data.
void unpack_pcx_runs(std::span<const uint8_t> data, long palette_start, uint8_t* screen);
// DAC entries 0..255 from the 8-bit red, green, blue bytes at start; bytes that lie outside
// data give 0.
void load_dac_from_rgb8(platform::Pc& pc, std::span<const uint8_t> data, long start);
// Returns when the keyboard port shows the make code of Esc, one retrace between reads.
void wait_for_esc(platform::Pc& pc);

}  // namespace tools
