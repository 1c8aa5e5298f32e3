// The articles as an EPUB 3 book: one XHTML document per article, its pages as sections with
// their text in its colours and the pictures in place, and a table of contents in the menu's
// order.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tools/export/issue_files.h"

namespace issue_export {

struct BookFile {
    std::string name;  // inside the book's content folder, "pictures/small-3.png"
    std::string bytes;
};

// Writes the book to `to`. identifier is its unique identifier, css its style sheet, pictures
// the PNG files its pages show. Throws ExportError.
void write_epub(const Issue& issue, const std::string& identifier, const std::string& css,
                const std::vector<BookFile>& pictures, const std::filesystem::path& to,
                const std::string& shown_name);

}  // namespace issue_export
