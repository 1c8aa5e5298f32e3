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
#include "tools/export/articles.h"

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

// Checks the bytes of the five files (as read) and takes them apart.
Issue take_apart(std::array<std::vector<uint8_t>, DATA_FILES> files);

}  // namespace issue_export
