#include "platform/dos_files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <unistd.h>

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

// The file of the directory that a DOS name stands for: DOS names know no case.
std::filesystem::path dos_path(const std::filesystem::path& dir, const char* name) {
    std::filesystem::path exact = dir / name;
    std::error_code ec;
    if (std::filesystem::exists(exact, ec)) return exact;
    const std::string wanted = name;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string have = entry.path().filename().string();
        if (have.size() == wanted.size() &&
            std::equal(have.begin(), have.end(), wanted.begin(), [](char x, char y) {
                return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
            }))
            return entry.path();
    }
    return exact;
}

}  // namespace

struct DosFiles::File {
    std::FILE* file = nullptr;
    bool created = false;  // made by create: written to temp, renamed onto target at close
    bool failed = false;
    std::filesystem::path target, temp;
};

DosFiles::DosFiles(std::filesystem::path dir) : dir_(std::move(dir)) {}

DosFiles::~DosFiles() {
    for (auto& f : files_) {
        if (!f) continue;
        if (f->file) std::fclose(f->file);
        if (f->created) {
            std::error_code ec;
            std::filesystem::remove(f->temp, ec);
        }
    }
}

DosFiles::File* DosFiles::find(uint16_t handle) {
    const size_t i = static_cast<size_t>(handle) - FIRST_HANDLE;
    if (handle < FIRST_HANDLE || i >= files_.size()) return nullptr;
    return files_[i].get();
}

std::optional<uint16_t> DosFiles::open(const char* name, uint8_t access) {
    if (!plain_dos_name(name) || access > 2) return std::nullopt;
    std::filesystem::path path = dos_path(dir_, name);
    std::error_code ec;
    const bool through = !std::filesystem::is_regular_file(path, ec) && !read_through_.empty();
    if (through) path = dos_path(read_through_, name);
    if (!std::filesystem::is_regular_file(path, ec)) {
        if (std::find(not_found_.begin(), not_found_.end(), name) == not_found_.end())
            not_found_.emplace_back(name);
        return std::nullopt;
    }
    std::FILE* f = std::fopen(path.c_str(), access == ACCESS_READ || through ? "rb" : "r+b");
    if (!f && access != ACCESS_READ) f = std::fopen(path.c_str(), "rb");  // a read-only install
    if (!f) return std::nullopt;
    auto file = std::make_unique<File>();
    file->file = f;
    for (size_t i = 0; i < MAX_FILES; ++i) {
        if (i == files_.size()) files_.emplace_back();
        if (!files_[i]) {
            files_[i] = std::move(file);
            return static_cast<uint16_t>(FIRST_HANDLE + i);
        }
    }
    std::fclose(f);
    return std::nullopt;
}

std::optional<uint16_t> DosFiles::create(const char* name) {
    if (!plain_dos_name(name)) return std::nullopt;
    size_t slot = 0;
    while (slot < files_.size() && files_[slot]) ++slot;
    if (slot == MAX_FILES) return std::nullopt;
    auto file = std::make_unique<File>();
    file->created = true;
    file->target = dos_path(dir_, name);  // an existing file of the name in another case
    file->temp = dir_ / ("." + std::string(name) + ".tmp" + std::to_string(::getpid()));
    std::error_code ec;
    if (std::filesystem::is_directory(file->target, ec)) return std::nullopt;
    file->file = std::fopen(file->temp.c_str(), "wb");
    if (!file->file) return std::nullopt;
    if (slot == files_.size()) files_.emplace_back();
    files_[slot] = std::move(file);
    return static_cast<uint16_t>(FIRST_HANDLE + slot);
}

std::optional<uint16_t> DosFiles::read(uint16_t handle, uint8_t* buffer, uint16_t count) {
    File* f = find(handle);
    if (!f) return std::nullopt;
    return static_cast<uint16_t>(std::fread(buffer, 1, count, f->file));
}

std::optional<uint16_t> DosFiles::write(uint16_t handle, const uint8_t* buffer, uint16_t count) {
    File* f = find(handle);
    if (!f) return std::nullopt;
    const size_t n = std::fwrite(buffer, 1, count, f->file);
    if (n != count) f->failed = true;
    return static_cast<uint16_t>(n);
}

bool DosFiles::seek(uint16_t handle, uint32_t offset) {
    File* f = find(handle);
    return f && std::fseek(f->file, static_cast<long>(offset), SEEK_SET) == 0;
}

bool DosFiles::close(uint16_t handle, std::filesystem::path* saved) {
    if (!find(handle)) return false;
    std::unique_ptr<File> f = std::move(files_[handle - FIRST_HANDLE]);
    bool ok = std::fflush(f->file) == 0;
    if (f->created) ok = ::fsync(::fileno(f->file)) == 0 && ok;  // on the disk before the rename
    ok = std::fclose(f->file) == 0 && ok;
    if (!f->created) return ok;
    std::error_code ec;
    if (ok && !f->failed) {
        std::filesystem::rename(f->temp, f->target, ec);
        if (!ec) {
            if (saved) *saved = f->target;
            return true;
        }
    }
    std::filesystem::remove(f->temp, ec);
    return false;
}

}  // namespace platform
