/*
 * Builds the issue's EPUB, which is a zip archive of XHTML chapters with a navigation page, a
 * package document, the style sheet and the pictures. write_epub makes each part as a string and
 * hands it to Zip, which holds the bytes until close writes the archive in one go. An exception
 * before that leaves the archive discarded. File names are repeated between the package, the
 * navigation and the archive's entries, so they must be changed together.
 */
#include "tools/export/epub.h"

#include <zip.h>

#include <list>

#include "tools/export/edition.h"
#include "tools/export/markup.h"

namespace issue_export {

namespace {

// The zip entries' time, and the book's date of change: fixed, so that the same issue always
// gives the same bytes (the start of the zip format's clock).
constexpr time_t ENTRY_TIME = 315532800;  // 1980-01-01T00:00:00Z
constexpr const char* MODIFIED = "1980-01-01T00:00:00Z";

// Like the web edition's head this is left open for the caller, but as XML. The epub prefix is
// declared here because the navigation's epub:type needs it.
const char* const XHTML_HEAD =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" "
    "lang=\"en\" xml:lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n";

// The style sheet and pictures/ are relative to the chapter, which write_epub puts in the EPUB
// folder beside them.
std::string chapter(const Article& a) {
    std::string x = XHTML_HEAD;
    x += "<title>" + escape_html(a.title) + "</title>\n";
    x += "<link rel=\"stylesheet\" type=\"text/css\" href=\"edition.css\"/>\n</head>\n<body>\n";
    x += "<h1>" + escape_html(a.title) + "</h1>\n";
    for (int p = 0; p < a.page_count; ++p) x += page_markup(a, p, "pictures/");
    return x + "</body>\n</html>\n";
}

std::string navigation(const Issue& issue) {
    std::string x = XHTML_HEAD;
    x += "<title>Contents</title>\n</head>\n<body>\n<nav epub:type=\"toc\" id=\"toc\">\n"
         "<h1>Contents</h1>\n<ol>\n";
    for (const Article& a : issue.articles)
        x += "<li><a href=\"" + a.slug + ".xhtml\">" + escape_html(a.title) + "</a></li>\n";
    return x + "</ol>\n</nav>\n</body>\n</html>\n";
}

// Each file is listed in the manifest with an id, and the spine then gives the reading order by
// those ids. The ids start with a letter because an XML id may not start with a digit; a goes with
// the article's index and p with the picture's position, so the two kinds cannot clash. The hrefs
// are relative to the package's own folder.
std::string package(const Issue& issue, const std::string& identifier,
                    const std::vector<BookFile>& pictures) {
    std::string x =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
        "unique-identifier=\"uid\" xml:lang=\"en\">\n"
        "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
        "<dc:identifier id=\"uid\">" +
        escape_html(identifier) +
        "</dc:identifier>\n<dc:title>Korvane</dc:title>\n<dc:language>en</dc:language>\n"
        "<meta property=\"dcterms:modified\">" +
        MODIFIED + "</meta>\n</metadata>\n<manifest>\n";
    x += "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
         "properties=\"nav\"/>\n";
    x += "<item id=\"css\" href=\"edition.css\" media-type=\"text/css\"/>\n";
    for (const Article& a : issue.articles)
        x += "<item id=\"a" + std::to_string(a.index) + "\" href=\"" + a.slug +
             ".xhtml\" media-type=\"application/xhtml+xml\"/>\n";
    for (size_t i = 0; i < pictures.size(); ++i)
        x += "<item id=\"p" + std::to_string(i) + "\" href=\"" + pictures[i].name +
             "\" media-type=\"image/png\"/>\n";
    x += "</manifest>\n<spine>\n";
    for (const Article& a : issue.articles)
        x += "<itemref idref=\"a" + std::to_string(a.index) + "\"/>\n";
    return x + "</spine>\n</package>\n";
}

// Tells a reading system where the package is; the path must match the entry name that write_epub
// gives it.
const char* const CONTAINER =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
    "<rootfiles>\n<rootfile full-path=\"EPUB/package.opf\" "
    "media-type=\"application/oebps-package+xml\"/>\n</rootfiles>\n</container>\n";

// Owns the libzip archive and the bytes of its entries. If close has not succeeded, the destructor
// discards the archive, and kept_ is still alive then because members are destroyed after the
// destructor's body.
class Zip {
public:
    Zip(const std::filesystem::path& to, const std::string& shown) : shown_(shown) {
        int error = 0;
        // ZIP_EXCL makes an existing file an error instead of adding to it.
        zip_ = zip_open(to.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
        if (!zip_) {
            zip_error_t e;
            zip_error_init_with_code(&e, error);
            // The message is copied before zip_error_fini, which may free the text it points to.
            const std::string what = zip_error_strerror(&e);
            zip_error_fini(&e);
            throw ExportError(shown_ + ": " + what);
        }
    }
    ~Zip() {
        if (zip_) zip_discard(zip_);
    }
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;

    // The entry, kept as it is when stored (the mimetype must be), else compressed.
    void add(const std::string& name, std::string bytes, bool stored = false) {
        // A list keeps its strings in place as it grows. In a vector they could move, and libzip
        // would be left with pointers to old places. The last argument of 0 below tells libzip not
        // to free the bytes.
        kept_.push_back(std::move(bytes));
        const std::string& b = kept_.back();
        zip_source_t* source = zip_source_buffer(zip_, b.data(), b.size(), 0);
        const zip_int64_t index =
            source ? zip_file_add(zip_, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // A source belongs to the archive once zip_file_add succeeds; until then it has to be
            // freed here.
            if (source) zip_source_free(source);
            fail();
        }
        // The fixed time replaces the current one that libzip would otherwise store, which would
        // make each build differ.
        if (zip_set_file_compression(zip_, static_cast<zip_uint64_t>(index),
                                     stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9) != 0 ||
            zip_file_set_mtime(zip_, static_cast<zip_uint64_t>(index), ENTRY_TIME, 0) != 0)
            fail();
    }
    void close() {
        if (zip_close(zip_) != 0) fail();
        // Set to null after success, as zip_close has then freed the archive. On failure it stays
        // valid, so that fail can read the error and the destructor can discard it.
        zip_ = nullptr;
    }

private:
    [[noreturn]] void fail() { throw ExportError(shown_ + ": " + zip_strerror(zip_)); }
    zip_t* zip_ = nullptr;
    std::string shown_;
    std::list<std::string> kept_;  // the entries' bytes, which libzip reads at close
};

}  // namespace

void write_epub(const Issue& issue, const std::string& identifier, const std::string& css,
                const std::vector<BookFile>& pictures, const std::filesystem::path& to,
                const std::string& shown_name) {
    Zip zip(to, shown_name);
    // The EPUB container format wants this entry first and uncompressed, so nothing may be added
    // before it.
    zip.add("mimetype", "application/epub+zip", true);
    zip.add("META-INF/container.xml", CONTAINER);
    zip.add("EPUB/package.opf", package(issue, identifier, pictures));
    zip.add("EPUB/nav.xhtml", navigation(issue));
    zip.add("EPUB/edition.css", css);
    for (const Article& a : issue.articles) zip.add("EPUB/" + a.slug + ".xhtml", chapter(a));
    for (const BookFile& f : pictures) zip.add("EPUB/" + f.name, f.bytes);
    zip.close();
}

}  // namespace issue_export
