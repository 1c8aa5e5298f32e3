#include "platform/followed_files.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>

namespace platform {
namespace {

// FNV-1a over the file's bytes.
uint64_t digest_of(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    uint64_t h = 14695981039346656037ull;
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it)
        h = (h ^ static_cast<uint8_t>(*it)) * 1099511628211ull;
    return h;
}

}  // namespace

bool FollowedFiles::stamp(const std::filesystem::path& path, Seen& seen) {
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(path, ec);
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return false;
    // A file written again within the clock's tick after the last look keeps its time: until
    // its time is well before the last look, its bytes are compared at every look.
    const bool racy = seen.looked - seen.time < std::chrono::seconds(2);
    if (time == seen.time && size == seen.size && !racy) return false;
    seen.time = time;
    seen.size = size;
    seen.looked = std::filesystem::file_time_type::clock::now();
    const uint64_t digest = digest_of(path);
    const bool changed = digest != seen.digest;
    seen.digest = digest;
    return changed;
}

void FollowedFiles::add(const std::string& name, const DosFiles& files) {
    if (std::any_of(files_.begin(), files_.end(), [&](const Seen& s) { return s.name == name; }))
        return;
    Seen seen{name, {}, {}, 0, 0};
    stamp(files.found_at(name.c_str()), seen);
    files_.push_back(seen);
}

std::vector<std::string> FollowedFiles::look(const DosFiles& files) {
    std::vector<std::string> changed;
    for (Seen& s : files_) {
        const std::filesystem::path path = files.found_at(s.name.c_str());
        if (!path.empty() && stamp(path, s)) changed.push_back(s.name);
    }
    return changed;
}

}  // namespace platform
