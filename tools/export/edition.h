// What the exporter makes of an issue, file by file: the articles as text, the HTML edition
// with its search, the EPUB, the songs and the manifest that a later build checks against.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/export/issue_files.h"
#include "tools/export/output_folder.h"
#include "tools/export/songs.h"

namespace issue_export {

// Writes the whole export of the issue into out (every file but the manifest is named in
// out.names(), the manifest last). Throws ExportError.
void write_export(const Issue& issue, OutputFolder& out);

// The HTML of one page of an article (a section with the page's text in its colours and its
// pictures in place), for the HTML edition and, as XHTML, the EPUB. Pictures are looked for
// under `pictures` ("pictures/").
std::string page_markup(const Article& article, int page, const std::string& pictures);

}  // namespace issue_export
