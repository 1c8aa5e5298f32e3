#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/magic.h>
#include <sys/vfs.h>
#endif
#include <time.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <system_error>

#include "platform/cp437.h"

namespace platform {

namespace {

constexpr uint16_t FIRST_HANDLE = 5;
constexpr size_t MAX_FILES = 15;

bool plain_dos_name(const char* name) {
    if (!name || !*name) return false;
    for (const char* p = name; *p; ++p) {
        if (*p == '/' || *p == '\\' || *p == ':') return false;
    }
    return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

// The name of a DOS name in this computer's folders: the bytes from 80h up are characters of
// code page 437, written in UTF-8.
std::string host_name(const char* name) {
    std::string out;
    for (const char* p = name; *p; ++p) {
        const auto byte = static_cast<uint8_t>(*p);
        if (byte < 0x80) out += *p;
        else append_utf8(out, cp437_to_unicode(byte));
    }
    return out;
}

// The file of the directory that a DOS name stands for, DOS names knowing no case: the file of
// the exact name, else one whose name differs only in case, else the exact name (not there).
// regular: whether it is a plain file (a link followed), found with the one look at the exact
// name where that name is there. The path is kept as the host's string: this runs at every
// open, and a std::filesystem::path made of it would be taken apart into its parts each time.
struct Located {
    std::string path;
    bool regular = false;
    struct stat st {};  // of the file found, where regular
};

// dir / name, as the host's string.
std::string in_folder(const std::filesystem::path& dir, const char* name) {
    std::string path = dir.native();
    if (!path.empty() && path.back() != '/') path += '/';
    return path += name;
}

// The names of an open folder's entries as they are.
std::vector<std::string> names_in(DIR* folder) {
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(folder)) names.emplace_back(entry->d_name);
    return names;
}

// names_of_dir() gives the folder's names: asked for only where the exact name is not there.
template <class Names>
Located locate(const std::filesystem::path& dir, const char* dos_name, Names names_of_dir) {
    const std::string wanted = host_name(dos_name);
    Located at{in_folder(dir, wanted.c_str())};
    if (::stat(at.path.c_str(), &at.st) == 0) {
        at.regular = S_ISREG(at.st.st_mode);
        return at;
    }
    for (const std::string& have : names_of_dir()) {
        if (have.size() == wanted.size() &&
            std::equal(wanted.begin(), wanted.end(), have.begin(), [](char x, char y) {
                return std::tolower(static_cast<unsigned char>(x)) ==
                       std::tolower(static_cast<unsigned char>(y));
            })) {
            at.path = in_folder(dir, have.c_str());
            at.regular = ::stat(at.path.c_str(), &at.st) == 0 && S_ISREG(at.st.st_mode);
            break;
        }
    }
    return at;
}

Located locate(const std::filesystem::path& dir, const char* dos_name) {
    std::vector<std::string> names;
    return locate(dir, dos_name, [&]() -> const std::vector<std::string>& {
        if (DIR* folder = ::opendir(dir.c_str())) {
            names = names_in(folder);
            ::closedir(folder);
        }
        return names;
    });
}

std::filesystem::path dos_path(const std::filesystem::path& dir, const char* dos_name) {
    return locate(dir, dos_name).path;
}

// What stands at the name of a file about to be replaced. Only a plain file that we may write
// is replaced: not a folder, not a link, not a read-only file (DOS refuses those too; a file
// without any write permission is read-only for root as well).
enum class Existing { none, file, refused };

Existing existing(const std::filesystem::path& path, struct stat& st) {
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? Existing::none : Existing::refused;
    if (!S_ISREG(st.st_mode)) return Existing::refused;
    if ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0) return Existing::refused;
    return Existing::file;
}

// DOS's error code for why a file could not be made or written.
uint16_t save_error_of(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return DOS_DISK_FULL;
        case ENOENT:
        case ENOTDIR: return DOS_PATH_NOT_FOUND;
        case EMFILE:
        case ENFILE: return DOS_TOO_MANY_OPEN_FILES;
        default: return DOS_ACCESS_DENIED;
    }
}

// Why a file of the name is not replaced: a read-only file (or one we may not get at), or
// something else than a file made by the programs: a link, a folder, a file of another size.
uint16_t refusal_of(const std::filesystem::path& target) {
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0) return save_error_of(errno);
    if (!S_ISREG(st.st_mode)) return DOS_FILE_EXISTS;
    if ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) return DOS_ACCESS_DENIED;
    return DOS_FILE_EXISTS;
}

// The start of the names of the temporary files that stand in for target while they are
// written: hidden, then the target's name, ".tmp", the writer's process id, "-" and a random
// part.
std::string temp_prefix(const std::filesystem::path& target) {
    std::string prefix = ".";  // appended to, as GCC 12 at -O3 takes "." + name for an overlap
    prefix += target.filename().string();
    return prefix += ".tmp";
}

// Opens a new temporary file beside target for writing, exclusively: a name that is taken
// (by anything, a planted link included) is never opened, another random name is tried.
std::FILE* create_temp(const std::filesystem::path& target, std::filesystem::path& temp) {
    const std::string prefix = temp_prefix(target) + std::to_string(::getpid()) + "-";
    try {
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            char part[9];
            std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
            temp = target.parent_path() / (prefix + part);
            const int fd =
                ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd >= 0) {
                if (std::FILE* f = ::fdopen(fd, "wb")) return f;
                ::close(fd);
                ::unlink(temp.c_str());
                return nullptr;
            }
            if (errno != EEXIST) return nullptr;
        }
    } catch (const std::exception&) {
        // no source of random numbers: the file cannot be made safely
    }
    return nullptr;
}

// Removes the temporary files beside target that runs ended while writing, of any name: those
// of processes that are gone, and only plain files of our own user.
void remove_stale_temps(const std::filesystem::path& target) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        // A dot, a name, ".tmp", the process id, then nothing or "-" and the random part.
        const size_t tmp = name.rfind(".tmp");
        if (name.front() != '.' || tmp == std::string::npos || tmp == 0) continue;
        const std::string rest = name.substr(tmp + 4);
        const size_t digits = rest.find_first_not_of("0123456789");
        const std::string pid_text = rest.substr(0, digits);
        if (pid_text.empty() || pid_text.size() > 9) continue;
        if (digits != std::string::npos &&
            (rest[digits] != '-' ||
             rest.find_first_not_of("0123456789abcdef", digits + 1) != std::string::npos))
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(pid_text));
        if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;  // still running
        struct stat st;
        if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        ::unlink(entry.path().c_str());
    }
}

}  // namespace

struct DosFiles::File {
    std::FILE* file = nullptr;  // a file made by create
    int fd = -1;                // an opened file, read and written at position
    // ... or one whose kept bytes are read: the file itself is opened at its first write
    std::shared_ptr<const std::vector<uint8_t>> kept;
    std::string path;
    Stamp stamp;
    bool read_only = false;
    uint32_t position = 0;
    bool created = false;  // made by create: written to temp, renamed onto target at close
    bool failed = false;
    int error = 0;  // the errno of the write that failed
    std::filesystem::path target, temp;
};

namespace {

int64_t nanoseconds(const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

// A write some time after the last shows in a file's change time, which the host takes from a
// clock that moves on at least every 10 ms: the bytes of a file changed longer ago than this
// are the bytes of its stamp until the stamp changes.
constexpr int64_t SETTLED_NS = 50'000'000;
// The most bytes of opened files kept in all, and of one file.
constexpr size_t KEPT_BYTES = 16 << 20, KEPT_FILE_BYTES = 4 << 20;

// The host's file opened as a DOS open asks: to be read, or read and written where it may be
// (one that may not be written, a read-only install, is opened to be read); -1 where it cannot.
int open_host(const std::string& path, bool read_only) {
    int fd = ::open(path.c_str(), (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd < 0 && !read_only) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return fd;
}

bool settled(const struct stat& st) {
    timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    const int64_t before = nanoseconds(now) - SETTLED_NS;
    return nanoseconds(st.st_ctim) < before && nanoseconds(st.st_mtim) < before;
}

// count bytes of an opened file moved at its position by io(done, offset), a pread or pwrite of
// the rest from the offset, until all are moved, the end is met or the host's call fails; the
// position moves on by what was moved.
template <class OpenedFile, class Io>
uint16_t at_position(OpenedFile& f, uint16_t count, Io io) {
    uint16_t done = 0;
    while (done < count) {
        const ssize_t n = io(done, static_cast<off_t>(f.position) + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done = static_cast<uint16_t>(done + n);
    }
    f.position += done;
    return done;
}

}  // namespace

DosFiles::DosFiles(std::filesystem::path dir) : dir_(std::move(dir)) {
    // A file-size limit makes a write fail, as a full disk does, instead of ending the run.
    std::signal(SIGXFSZ, SIG_IGN);
}

DosFiles::~DosFiles() { close_all(); }

void DosFiles::close_all() {
    for (auto& f : files_) {
        if (!f) continue;
        if (f->file) std::fclose(f->file);
        if (f->fd >= 0) ::close(f->fd);
        if (f->created) {
            std::error_code ec;
            std::filesystem::remove(f->temp, ec);
        }
    }
    files_.clear();
    not_found_.clear();
}

DosFiles::File* DosFiles::find(uint16_t handle) {
    const size_t i = static_cast<size_t>(handle) - FIRST_HANDLE;
    if (handle < FIRST_HANDLE || i >= files_.size()) return nullptr;
    return files_[i].get();
}

DosFiles::Found DosFiles::find_file(const char* name) const {
    if (!plain_dos_name(name)) return {};
    std::string in_dir;  // what the name stands for in the current directory
    for (const std::filesystem::path* folder : {&dir_, &read_through_}) {
        if (folder->empty()) continue;
        Located at = locate(*folder, name,
                            [&]() -> const std::vector<std::string>& { return names_in(*folder); });
        if (folder == &dir_) in_dir = at.path;
        if (!at.regular) continue;
        // A file the directory holds but may not read is passed over for the read-through's.
        if (folder == &dir_ && !read_through_.empty() && ::access(at.path.c_str(), R_OK) != 0)
            continue;
        const bool through =
            at.path != in_dir && std::filesystem::path(at.path) != std::filesystem::path(in_dir);
        return {std::move(at.path), through, stamp_of(at.st)};
    }
    return {};
}

std::filesystem::path DosFiles::found_at(const char* name) const { return find_file(name).path; }

std::optional<uint16_t> DosFiles::open(const char* name, uint8_t access) {
    auto fail = [this](uint16_t error) -> std::optional<uint16_t> {
        open_error_ = error;
        return std::nullopt;
    };
    if (!plain_dos_name(name) || access > 2) return fail(DOS_PATH_NOT_FOUND);
    Found found = find_file(name);
    std::error_code ec;
    if (found.path.empty()) {
        if (std::find(not_found_.begin(), not_found_.end(), name) == not_found_.end())
            not_found_.emplace_back(name);
        // A folder (or a device) of the name is there, but no file.
        const bool there =
            std::filesystem::exists(dos_path(dir_, name), ec) ||
            (!read_through_.empty() && std::filesystem::exists(dos_path(read_through_, name), ec));
        return fail(there ? DOS_ACCESS_DENIED : DOS_FILE_NOT_FOUND);
    }
    // A file of the read-through folder is only read.
    const bool read_only = access == ACCESS_READ || found.through;
    auto file = std::make_unique<File>();
    file->read_only = read_only;
    const auto kept = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) {
        return k.path == found.path && k.stamp == found.stamp;
    });
    if (kept != kept_.end()) {
        file->kept = kept->bytes;
        file->path = std::move(found.path);
        file->stamp = found.stamp;
    } else {
        file->fd = open_host(found.path, read_only);
        if (file->fd < 0) return fail(DOS_ACCESS_DENIED);
        keep(found.path, file->fd);
    }
    const std::optional<uint16_t> handle = add(std::move(file));
    if (!handle) return fail(DOS_TOO_MANY_OPEN_FILES);
    return handle;
}

DosFiles::Stamp DosFiles::stamp_of(const struct ::stat& st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), st.st_size,
            nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

std::optional<uint16_t> DosFiles::add(std::unique_ptr<File> file) {
    for (size_t i = 0; i < MAX_FILES; ++i) {
        if (i == files_.size()) files_.emplace_back();
        if (!files_[i]) {
            files_[i] = std::move(file);
            return static_cast<uint16_t>(FIRST_HANDLE + i);
        }
    }
    if (file->fd >= 0) ::close(file->fd);
    return std::nullopt;
}

// The file's bytes are kept when it lies on one of the computer's own disks, where its stamp
// is the host's own word on it (a network's file system may answer from an older look), and
// was last changed long enough ago; they are read whole, and kept only if the stamp is the
// same after the read as before it.
void DosFiles::keep(const std::string& path, int fd) {
    struct stat before, after;
    if (::fstat(fd, &before) != 0 || !S_ISREG(before.st_mode) ||
        static_cast<uint64_t>(before.st_size) > KEPT_FILE_BYTES)
        return;
    if (!settled(before) || !keeps_files_of(before.st_dev, fd)) return;
    auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(before.st_size));
    for (size_t done = 0; done < bytes->size();) {
        const ssize_t n =
            ::pread(fd, bytes->data() + done, bytes->size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
    if (::fstat(fd, &after) != 0 || stamp_of(after) != stamp_of(before)) return;
    std::erase_if(kept_, [&](const Kept& k) { return k.path == path; });
    kept_.push_back({path, stamp_of(before), std::move(bytes)});
    size_t total = 0;
    for (const Kept& k : kept_) total += k.bytes->size();
    for (auto k = kept_.begin(); total > KEPT_BYTES; k = kept_.erase(k)) total -= k->bytes->size();
}

// A folder's names are kept as its bytes are: while its stamp, which any new, gone or renamed
// entry changes, stays the same.
const std::vector<std::string>& DosFiles::names_in(const std::filesystem::path& dir) const {
    struct stat st;
    const bool there = ::stat(dir.c_str(), &st) == 0;
    for (const KeptNames& k : kept_names_)
        if (there && k.path == dir.native() && k.stamp == stamp_of(st)) return k.names;
    std::erase_if(kept_names_,
                  [&](const KeptNames& k) { return k.path.empty() || k.path == dir.native(); });
    KeptNames read{dir.native(), there ? stamp_of(st) : Stamp{}, {}};
    if (DIR* folder = ::opendir(dir.c_str())) {
        read.names = platform::names_in(folder);
        struct stat after;
        const bool keep = there && settled(st) && keeps_files_of(st.st_dev, ::dirfd(folder)) &&
                          ::stat(dir.c_str(), &after) == 0 && stamp_of(after) == read.stamp;
        ::closedir(folder);
        if (!keep) read.path.clear();  // read for this look alone
    }
    return kept_names_.emplace_back(std::move(read)).names;
}

// A handle that read kept bytes takes the host's file from now on, opened as open would have
// opened it. A file no longer the one opened leaves it without one (its reads and writes move
// nothing then), as the file it had is gone.
void DosFiles::open_host_file(File& f) {
    int fd = open_host(f.path, f.read_only);
    struct stat st;
    if (fd >= 0 &&
        (::fstat(fd, &st) != 0 || st.st_dev != f.stamp.device || st.st_ino != f.stamp.inode)) {
        ::close(fd);
        fd = -1;
    }
    f.fd = fd;
    f.kept.reset();
}

// What a handle writes shows to every handle of its file: the bytes kept of the file are
// forgotten, and the handles reading them take the file itself.
void DosFiles::written_to(const File& f) {
    struct stat st;
    if (f.fd < 0 || ::fstat(f.fd, &st) != 0) return;
    const auto same_file = [&](const Stamp& s) {
        return s.device == static_cast<uint64_t>(st.st_dev) &&
               s.inode == static_cast<uint64_t>(st.st_ino);
    };
    std::erase_if(kept_, [&](const Kept& k) { return same_file(k.stamp); });
    for (auto& other : files_)
        if (other && other->kept && same_file(other->stamp)) open_host_file(*other);
}

bool DosFiles::keeps_files_of(uint64_t device, int fd) const {
    for (const auto& [d, keeps] : keeps_on_)
        if (d == device) return keeps;
    bool keeps = false;
#if defined(__linux__)
    struct statfs fs;
    if (::fstatfs(fd, &fs) == 0) {
        switch (static_cast<unsigned long>(fs.f_type)) {
            case EXT4_SUPER_MAGIC:  // also ext2 and ext3
            case XFS_SUPER_MAGIC:
            case BTRFS_SUPER_MAGIC:
            case TMPFS_MAGIC:
            case F2FS_SUPER_MAGIC:
            case OVERLAYFS_SUPER_MAGIC: keeps = true; break;
            default: break;
        }
    }
#else
    (void)fd;
#endif
    keeps_on_.emplace_back(device, keeps);
    return keeps;
}

std::optional<uint16_t> DosFiles::create(const char* name) {
    if (!plain_dos_name(name)) return std::nullopt;
    size_t slot = 0;
    while (slot < files_.size() && files_[slot]) ++slot;
    auto fail = [this](uint16_t error) -> std::optional<uint16_t> {
        save_error_ = error;
        return std::nullopt;
    };
    if (slot == MAX_FILES) return fail(DOS_TOO_MANY_OPEN_FILES);
    auto file = std::make_unique<File>();
    file->created = true;
    file->target = dos_path(dir_, name);  // an existing file of the name in another case
    struct stat st;
    if (existing(file->target, st) == Existing::refused) return fail(refusal_of(file->target));
    errno = 0;
    file->file = create_temp(file->target, file->temp);
    if (!file->file) return fail(save_error_of(errno));
    if (slot == files_.size()) files_.emplace_back();
    files_[slot] = std::move(file);
    return static_cast<uint16_t>(FIRST_HANDLE + slot);
}

std::optional<uint16_t> DosFiles::read(uint16_t handle, uint8_t* buffer, uint16_t count) {
    File* f = find(handle);
    if (!f) return std::nullopt;
    if (f->created) return static_cast<uint16_t>(std::fread(buffer, 1, count, f->file));
    if (f->kept) {
        const size_t size = f->kept->size();
        const auto n = static_cast<uint16_t>(
            f->position >= size ? 0 : std::min<size_t>(count, size - f->position));
        std::memcpy(buffer, f->kept->data() + f->position, n);
        f->position += n;
        return n;
    }
    // An opened file is read where its position is, without a seek of the host's file.
    return at_position(*f, count, [&](uint16_t done, off_t at) {
        return ::pread(f->fd, buffer + done, count - done, at);
    });
}

std::optional<uint16_t> DosFiles::write(uint16_t handle, const uint8_t* buffer, uint16_t count) {
    File* f = find(handle);
    if (!f) return std::nullopt;
    if (!f->created) {
        if (f->kept) open_host_file(*f);
        written_to(*f);
        return at_position(*f, count, [&](uint16_t done, off_t at) {
            return ::pwrite(f->fd, buffer + done, count - done, at);
        });
    }
    const size_t n = std::fwrite(buffer, 1, count, f->file);
    if (n != count && !f->failed) {
        f->failed = true;
        f->error = errno;
    }
    return static_cast<uint16_t>(n);
}

bool DosFiles::seek(uint16_t handle, uint32_t offset) {
    File* f = find(handle);
    if (!f) return false;
    if (!f->created) {
        f->position = offset;
        return true;
    }
    return std::fseek(f->file, static_cast<long>(offset), SEEK_SET) == 0;
}

bool DosFiles::close(uint16_t handle, std::filesystem::path* saved) {
    if (!find(handle)) return false;
    std::unique_ptr<File> f = std::move(files_[handle - FIRST_HANDLE]);
    if (!f->created) return f->fd < 0 || ::close(f->fd) == 0;
    errno = 0;
    bool ok = std::fflush(f->file) == 0;
    if (!ok && !f->failed) f->error = errno;
    ok = replace_target(*f, ok && !f->failed);
    ok = std::fclose(f->file) == 0 && ok;
    std::error_code ec;
    if (ok) {
        std::filesystem::rename(f->temp, f->target, ec);
        if (!ec) {
            remove_stale_temps(f->target);
            if (saved) *saved = f->target;
            return true;
        }
        f->error = ec.value();
    }
    save_error_ = f->error ? save_error_of(f->error) : refusal_of(f->target);
    std::filesystem::remove(f->temp, ec);
    return false;
}

bool DosFiles::replace_target(File& f, bool written) {
    if (!written) return false;
    const int fd = ::fileno(f.file);
    struct stat temp;
    const auto failed = [&f] {
        f.error = errno;
        return false;
    };
    if (::fstat(fd, &temp) != 0) return failed();
    struct stat st;
    switch (existing(f.target, st)) {
        case Existing::refused: return false;
        case Existing::none: break;
        case Existing::file:
            // The programs create only files of one kind and size (vote sheets), so a file of
            // another size is something else: a name cut short, say, that lost its extension.
            if (st.st_size != temp.st_size) return false;
            // The new file keeps the permissions that the owner gave the old one.
            if (::fchmod(fd, st.st_mode & 0777) != 0) return failed();
            break;
    }
    return ::fsync(fd) == 0 || failed();  // on the disk before the rename
}

}  // namespace platform
