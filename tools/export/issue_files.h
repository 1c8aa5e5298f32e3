// The five data files of an issue, read as the magazine reads them (from the folder it starts
// in, else the issue folder), checked, and taken apart into what the exporter writes: the
// articles' planes through the reader's own loader, the menu's titles as the menu picture shows
// them, the pictures, the end screen and the songs' places.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/pc.h"
#include "shell/menu_layout.h"

namespace issue_export {

// A file that cannot be read or written, or holds what no issue holds; the message starts with
// the file's name.
struct ExportError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A stand-in PC of the exporter's own, with no window: its retraces let nothing happen.
class Machine {
public:
    // dir is the PC's current directory; issue_folder (may be empty) the folder read through.
    Machine(const std::filesystem::path& dir, const std::filesystem::path& issue_folder);
    platform::Pc& pc() { return pc_; }

private:
    class SilentHost : public platform::Host {
    public:
        void retrace(platform::Pc&) override {}
    };
    SilentHost host_;
    platform::Pc pc_;
};

struct Article {
    int index = 0;      // the menu's item 0..16 (never the vote item)
    std::string title;  // as the menu shows it
    std::string slug;   // NN-title, for file names
    uint16_t page_count = 0;
    std::vector<uint8_t> chars, colours;  // page_count pages of PAGE_CELLS cells each
};

constexpr int DATA_FILES = 5;
// kor001.dat .. kor005.dat
std::string data_file_name(int i);

struct Issue {
    std::filesystem::path start, folder;  // the start folder, the issue folder read through
    std::array<std::vector<uint8_t>, DATA_FILES> files;  // kor001.dat .. kor005.dat, whole
    std::array<std::string, shell::MENU_ITEMS> titles;   // every item's, in the menu's order
    std::vector<Article> articles;                       // in the menu's order

    const std::vector<uint8_t>& article_file() const { return files[0]; }
    const std::vector<uint8_t>& large_pictures() const { return files[1]; }
    const std::vector<uint8_t>& small_pictures() const { return files[2]; }
    const std::vector<uint8_t>& song_file() const { return files[3]; }
    const std::vector<uint8_t>& screen_file() const { return files[4]; }
    // The 8000-byte text screen shown at the end.
    const uint8_t* end_screen() const;
};

// Reads and checks the issue that a magazine started in `start` would read; `named` is the
// MAGAZINE_ISSUE setting (null or empty when unset). Throws ExportError naming the file at
// fault and what is wrong with it.
Issue read_issue(const std::filesystem::path& start, const char* named);

// Checks the bytes of the five files (as read) and takes them apart; the articles' planes come
// from the reader's loader on pc, which reads the same files.
Issue take_apart(platform::Pc& pc, std::array<std::vector<uint8_t>, DATA_FILES> files);

// The text of menu item `item` in the menu picture (640x480, a DAC entry per pixel): the glyphs
// of the reader's font drawn in one colour inside the item's frame (the pixels of DAC entry
// 32 + item), less the item's number; empty when there are none.
std::string menu_item_text(const uint8_t* picture, int item);

}  // namespace issue_export
