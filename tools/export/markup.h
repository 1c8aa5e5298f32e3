// Small pieces of HTML and JSON text shared by the HTML edition and the EPUB.
#pragma once

#include <string>
#include <string_view>

namespace issue_export {

// Text with &, <, > and " as character references.
std::string escape_html(std::string_view text);
// A JSON string literal of UTF-8 text, quotes included.
std::string json_string(std::string_view text);

}  // namespace issue_export
