// The files of DOS (interrupt 21h): handles on the files of one folder, the current directory,
// which may read through to a second folder for the files it does not hold.
// Building it makes a file-size limit fail a write instead of ending the process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct stat;

namespace platform {

constexpr uint8_t ACCESS_READ = 0;
constexpr uint8_t ACCESS_READ_WRITE = 2;

// DOS's error codes for a file that cannot be opened.
constexpr uint16_t DOS_FILE_NOT_FOUND = 2;
constexpr uint16_t DOS_PATH_NOT_FOUND = 3;  // a name with a folder or drive in it
constexpr uint16_t DOS_TOO_MANY_OPEN_FILES = 4;
constexpr uint16_t DOS_ACCESS_DENIED = 5;  // a folder, or a file this user may not read
// ... and for a file that cannot be made or saved.
constexpr uint16_t DOS_DISK_FULL = 0x27;    // also a file-size limit
constexpr uint16_t DOS_FILE_EXISTS = 0x50;  // a link, a folder or a file of another kind there

class DosFiles {
public:
    explicit DosFiles(std::filesystem::path dir);
    ~DosFiles();
    DosFiles(const DosFiles&) = delete;
    DosFiles& operator=(const DosFiles&) = delete;

    // Names are zero-terminated DOS names of files in the current directory. When open fails,
    // open_error() says why.
    std::optional<uint16_t> open(const char* name, uint8_t access);
    uint16_t open_error() const { return open_error_; }
    // When create, or the close of a made file, fails, save_error() says why.
    std::optional<uint16_t> create(const char* name);
    uint16_t save_error() const { return save_error_; }
    // Bytes actually read (0 at the end of the file); nullopt for a bad handle.
    std::optional<uint16_t> read(uint16_t handle, uint8_t* buffer, uint16_t count);
    std::optional<uint16_t> write(uint16_t handle, const uint8_t* buffer, uint16_t count);
    bool seek(uint16_t handle, uint32_t offset);
    // A file made by create is written to a temporary file beside it and takes the place of an
    // older one of its name only when it is closed after every write succeeded; until then the
    // older file stays whole. A folder, a link or a read-only file of the name is never
    // replaced (create fails), nor an older file of another size (close fails); a replaced file
    // keeps its permissions. Temporary files that runs ended while writing are removed at the
    // next save in the folder, of any name. When a made file has taken its place, saved (if given) is its path.
    bool close(uint16_t handle, std::filesystem::path* saved = nullptr);
    // Every handle let go as at the end of the run: a file being made is not put in place. The
    // names not found are forgotten; what is kept of files stays, as every open checks it.
    void close_all();

    const std::filesystem::path& directory() const { return dir_; }
    // The file open would open for the name (the current directory's, else the read-through
    // folder's, also when the current directory's may not be read); empty when there is none.
    std::filesystem::path found_at(const char* name) const;
    // A file the current directory does not hold is opened from this folder, for reading only:
    // files are made in the current directory alone.
    void read_through(std::filesystem::path folder) { read_through_ = std::move(folder); }
    // The names open found nowhere, each once, in the order first asked for.
    const std::vector<std::string>& not_found() const { return not_found_; }

private:
    struct File;
    File* find(uint16_t handle);
    std::optional<uint16_t> add(std::unique_ptr<File> file);
    // A file's identity, size and times as the host gives them (times in nanoseconds): while
    // none of them changes, nor do its bytes.
    struct Stamp {
        uint64_t device = 0, inode = 0;
        int64_t size = 0, modified = 0, changed = 0;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stamp_of(const struct ::stat& st);
    // The file open opens for the name (empty when there is none), and whether it is the
    // read-through folder's rather than the one the name stands for in the current directory.
    struct Found {
        std::string path;
        bool through = false;
        Stamp stamp;
    };
    Found find_file(const char* name) const;
    // The bytes of files opened before, kept while their stamp stays the same: opening one of
    // them again reads nothing of the host's (the reader opens its two picture files at every
    // page it draws). Only files of the computer's own disks, written long enough ago that any
    // later write shows in the stamp, are kept.
    struct Kept {
        std::string path;
        Stamp stamp;
        std::shared_ptr<const std::vector<uint8_t>> bytes;
    };
    void keep(const std::string& path, int fd);
    void open_host_file(File& f);
    void written_to(const File& f);
    bool keeps_files_of(uint64_t device, int fd) const;
    // The names of a folder's entries, for a DOS name in another case.
    struct KeptNames {
        std::string path;  // empty: read for one look, not kept
        Stamp stamp;
        std::vector<std::string> names;
    };
    const std::vector<std::string>& names_in(const std::filesystem::path& dir) const;
    std::vector<Kept> kept_;
    mutable std::vector<KeptNames> kept_names_;
    mutable std::vector<std::pair<uint64_t, bool>> keeps_on_;  // device: whether its files are kept
    // Whether the complete file f may take its target's place; makes it ready to.
    static bool replace_target(File& f, bool written);

    std::filesystem::path dir_, read_through_;
    std::vector<std::string> not_found_;
    uint16_t open_error_ = 0;
    uint16_t save_error_ = 0;
    std::vector<std::unique_ptr<File>> files_;  // index = handle - 5
};

}  // namespace platform
