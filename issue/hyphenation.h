// English hyphenation of the words of paragraphs, by libhyphen with the US English patterns that
// the build embeds (so that the same sources give the same pages on every machine).
#pragma once

#include <string_view>
#include <vector>

namespace issue {

// For a word of small letters a..z: true at i when the word may be broken before its letter i.
std::vector<bool> hyphenation_points(std::string_view word);

}  // namespace issue
