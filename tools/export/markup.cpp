/*
 * Escapes text for HTML and JSON in a single pass over its bytes, so the ampersand of an added
 * reference is not escaped again.
 */
#include "tools/export/markup.h"

#include <cstdio>

namespace issue_export {

std::string escape_html(std::string_view text) {
    std::string out;
    for (char ch : text) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += ch;
        }
    }
    return out;
}

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) {
        switch (ch) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            default:
                // Where char is signed, UTF-8 bytes from 0x80 up are negative; without the cast
                // they would pass for control characters.
                if (static_cast<unsigned char>(ch) < 0x20) {
                    char code[8];
                    std::snprintf(code, sizeof code, "\\u%04x", ch);
                    out += code;
                } else {
                    out += ch;  // UTF-8 as it is
                }
        }
    }
    return out + "\"";
}

}  // namespace issue_export
