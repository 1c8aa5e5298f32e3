// "kor001.dat" as a user's issue may have it: the packed planes of one article at the place the
// directory gives, read by load_article, then one page of it drawn with its pictures.
#include <memory>

#include "display/display.h"
#include "fuzz/fuzz_pc.h"
#include "reader/article.h"
#include "reader/article_directory.h"
#include "reader/page_renderer.h"
#include "reader/pictures.h"

namespace {

// Picture files of full length, so that every picture code the planes hold is drawn.
void write_picture_files() {
    static bool written = false;
    if (written) return;
    const uint8_t pattern[] = {1, 2, 3, 250, 251, 255};
    fuzz::write_tiled(reader::SMALL_PICTURE_FILE, pattern, 16 * reader::SMALL_PICTURE_BYTES);
    fuzz::write_tiled(reader::LARGE_PICTURE_FILE, pattern, 16 * reader::LARGE_PICTURE_BYTES);
    written = true;
}

}  // namespace

// Input: the article's index, the page (taken modulo the article's page count), then the file's
// bytes from the article's offset on (where the input ends, the file ends).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    write_picture_files();
    fuzz::InputReader in(data, size);
    const uint16_t index = static_cast<uint16_t>(in.take(1) % reader::ARTICLE_DIRECTORY.size());
    const reader::ArticleEntry& entry = reader::ARTICLE_DIRECTORY[index];
    const uint16_t page = static_cast<uint16_t>(in.take(1) % entry.page_count);
    fuzz::write_file(reader::ARTICLE_FILE, in.rest(), entry.file_offset);

    fuzz::FuzzPc& f = fuzz::reset_pc(1000);
    reader::ReaderData* reader_data = &fuzz::made_anew<reader::ReaderData>();
    display::Display display(*f.pc);
    f.pc->vbe_set_mode(0x101);
    reader::load_article(*f.pc, *reader_data, index);
    reader::render_page(display, *reader_data, page);
    reader::draw_page_pictures(*f.pc, display, *reader_data, page);
    return 0;
}
