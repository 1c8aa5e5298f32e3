// The inline pictures of a page: picture codes anywhere in the rows that are searched, and
// picture files of any length and content, through draw_page_pictures.
#include <memory>

#include "display/display.h"
#include "fuzz/fuzz_pc.h"
#include "reader/pictures.h"
#include "reader/reader_state.h"

// Input: the page (1 byte), the lengths of "kor003.dat" and "kor002.dat" (3 bytes each, cut to
// a little over sixteen records), the window granularity (1 byte), the cells of the page's
// rows 0..13, then the pattern both picture files repeat.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr uint32_t CODE_CELLS = reader::PICTURE_SCAN_ROWS * 80;
    fuzz::InputReader in(data, size);
    const uint16_t page = static_cast<uint16_t>(in.take(1) % 32);
    const uint32_t small_length = in.take(3) % (17u * reader::SMALL_PICTURE_BYTES);
    const uint32_t large_length = in.take(3) % (17u * reader::LARGE_PICTURE_BYTES);
    static constexpr uint16_t GRANULARITIES[] = {64, 32, 16, 8, 4, 2, 1};
    const uint16_t granularity = GRANULARITIES[in.take(1) % 7];
    const std::span<const uint8_t> codes = in.take_span(CODE_CELLS);
    fuzz::write_tiled(reader::SMALL_PICTURE_FILE, in.rest(), small_length);
    fuzz::write_tiled(reader::LARGE_PICTURE_FILE, in.rest(), large_length);

    platform::MachineProfile profile;
    profile.granularity = granularity;
    fuzz::FuzzPc& f = fuzz::reset_pc(1000, profile);
    reader::ReaderData* reader_data = &fuzz::made_anew<reader::ReaderData>();
    std::copy(codes.begin(), codes.end(),
              reader_data->char_plane.begin() + reader::PAGE_CELLS * page);
    display::Display display(*f.pc);
    display.window_step = static_cast<uint16_t>(64 / granularity);
    f.pc->vbe_set_mode(0x101);
    reader::draw_page_pictures(*f.pc, display, *reader_data, page);
    return 0;
}
