#include "issue/hyphenation.h"

#include <hyphen.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "issue/hyphen_patterns.h"

namespace issue {
namespace {

// Letters kept together at the start and the end of a word, as the patterns ask for English.
constexpr int LEFT_MIN = 2;
constexpr int RIGHT_MIN = 3;

HyphenDict* dictionary() {
    static const std::unique_ptr<HyphenDict, void (*)(HyphenDict*)> dict(
        [] {
            FILE* in =
                fmemopen(const_cast<unsigned char*>(HYPHEN_PATTERNS), sizeof HYPHEN_PATTERNS, "r");
            if (!in) throw std::runtime_error("the hyphenation patterns cannot be opened");
            HyphenDict* d = hnj_hyphen_load_file(in);
            std::fclose(in);
            if (!d) throw std::runtime_error("the hyphenation patterns cannot be read");
            return d;
        }(),
        hnj_hyphen_free);
    return dict.get();
}

}  // namespace

std::vector<bool> hyphenation_points(std::string_view word) {
    std::vector<bool> points(word.size(), false);
    if (static_cast<int>(word.size()) < LEFT_MIN + RIGHT_MIN) return points;
    std::vector<char> hyphens(word.size() + 5, 0);
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    hnj_hyphen_hyphenate3(dictionary(), word.data(), static_cast<int>(word.size()), hyphens.data(),
                          nullptr, &rep, &pos, &cut, LEFT_MIN, RIGHT_MIN, LEFT_MIN, RIGHT_MIN);
    if (rep) {
        for (size_t i = 0; i < word.size(); ++i) std::free(rep[i]);
        std::free(rep);
    }
    std::free(pos);
    std::free(cut);
    // hyphens[i] odd: a break after letter i (English patterns have no replacements)
    for (size_t i = 0; i + 1 < word.size(); ++i) points[i + 1] = hyphens[i] & 1;
    return points;
}

}  // namespace issue
