// The whole demo issue: the articles, pictures, screens and songs turned into the five data
// files the magazine reads.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "issue/article_source.h"
#include "issue/canvas.h"
#include "issue/screen_art.h"
#include "reader/article_directory.h"

namespace issue {

// Entries of the article directory; the vote item's entry has no article.
constexpr int ARTICLE_COUNT = static_cast<int>(reader::ARTICLE_DIRECTORY.size());

struct IssueSources {
    std::filesystem::path articles;  // NN-slug.txt, NN = 00..16 without 09
    std::filesystem::path pictures;  // optional small-N.png / large-N.png
    std::filesystem::path screens;   // end.txt
    std::filesystem::path songs;     // optional f1.mod..f7.mod: 4-channel modules for F1..F7
};

struct Planes {
    std::vector<uint8_t> chars, colours;  // 64000 bytes each
};

struct BuiltIssue {
    std::vector<uint8_t> kor001, kor002, kor003, kor004, kor005;
    std::array<std::string, shell::MENU_ITEMS> titles;  // as the menu shows them
    std::array<ArticleSource, ARTICLE_COUNT> articles;
    std::array<Indexed, 16> small_pictures, large_pictures;
    Indexed menu, bar;
    std::vector<std::string> warnings;  // things an author should look at; not errors
};

// The two unpacked planes of an article: its pages, then blank pages up to 32. Blank cells
// take the colour of the text before them, so the colour plane changes only where visible
// characters change colour.
Planes article_planes(const ArticleSource& article);

// Packs an article into the budget of its directory entry: the packed character plane, then
// the packed colour plane, each padded to its length. Throws BuildError naming the article, the
// plane and the bytes over.
std::vector<uint8_t> pack_article(int index, const ArticleSource& article, const std::string& name);

// Finds the source file of article index in the folder ("" when there is none).
std::filesystem::path find_article_file(const std::filesystem::path& folder, int index);

BuiltIssue build_issue(const IssueSources& sources);

// The song file: the composed songs, where the folder has fN.mod that module widened to 8
// channels in place of song N. Throws BuildError when a module cannot be played or does not fit
// before the next song's offset.
std::vector<uint8_t> song_file(const std::filesystem::path& song_folder,
                               std::vector<std::string>& notes);

// Writes kor001.dat..kor005.dat (kor004.dat only when the songs exist) into the folder.
void write_issue(const BuiltIssue& issue, const std::filesystem::path& folder);

// The pictures of a preview folder as last written, by file name.
using PreviewCache = std::map<std::string, std::vector<uint8_t>>;

// PNG pictures of everything for a look: each picture, the menu (item 1 lit), the bar, and every
// article page as the reader shows it. Those the cache holds as they are now are not written again
// (issue_builder --watch keeps the cache from one build to the next).
void write_preview(const BuiltIssue& issue, const std::filesystem::path& folder,
                   PreviewCache& written);

// The program's icon in the folders of an icon theme: SIZExSIZE/apps/korvane.png for 32, 64,
// 128 and 256 pixels.
void write_icons(const std::filesystem::path& folder);

// One page of an article as the reader draws it (640x400, page colours of the reader palette).
Indexed render_page(const BuiltIssue& issue, int article, int page);

}  // namespace issue
