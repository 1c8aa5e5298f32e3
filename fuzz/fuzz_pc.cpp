#include "fuzz/fuzz_pc.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace fuzz {

const std::filesystem::path& work_dir() {
    // Lives until the process ends; libFuzzer leaves by exit, which runs the destructor.
    static const test_support::TempDir dir;
    return dir.path();
}

void write_file(const std::string& name, std::span<const uint8_t> bytes, uint32_t offset) {
    // The file of the last input is written over in place and then cut to its new length, not
    // emptied first: its pages are rewritten instead of given up and taken anew each time.
    const std::filesystem::path path = work_dir() / name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // Whatever the last input left before the offset becomes a hole, which reads as zeros.
    if (offset > 0 && ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, offset) != 0) {
        (void)::ftruncate(fd, 0);
    }
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset + done));
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    (void)::ftruncate(fd, static_cast<off_t>(offset + bytes.size()));
    ::close(fd);
}

void clear_work_dir(const std::vector<std::string>& keep) {
    for (const auto& entry : std::filesystem::directory_iterator(work_dir())) {
        const std::string name = entry.path().filename().string();
        if (std::find(keep.begin(), keep.end(), name) != keep.end()) continue;
        std::error_code ec;
        std::filesystem::remove_all(entry.path(), ec);
    }
}

namespace {

// length bytes of pattern (not empty) repeated. The bytes are kept until the next call: one
// buffer serves every input, so that no input pays for fresh pages.
std::span<const uint8_t> tiled(std::span<const uint8_t> pattern, size_t length) {
    static std::vector<uint8_t> out;
    // Every byte is written below: the buffer is not zeroed first.
    out.resize(length);
    // The pattern once, then the part made so far copied after itself until the end.
    size_t made = std::min(pattern.size(), length);
    std::copy_n(pattern.begin(), made, out.begin());
    while (made < length) {
        const size_t n = std::min(made, length - made);
        std::copy_n(out.begin(), n, out.begin() + static_cast<std::ptrdiff_t>(made));
        made += n;
    }
    return out;
}

}  // namespace

void write_tiled(const std::string& name, std::span<const uint8_t> pattern, uint32_t length) {
    if (pattern.empty()) write_file(name, {}, length);
    else write_file(name, tiled(pattern, length));
}

uint32_t InputReader::take(int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        if (rest_.empty()) break;
        value |= static_cast<uint32_t>(rest_.front()) << (8 * i);
        rest_ = rest_.subspan(1);
    }
    return value;
}

std::span<const uint8_t> InputReader::take_span(size_t count) {
    const std::span<const uint8_t> part = rest_.first(std::min(count, rest_.size()));
    rest_ = rest_.subspan(part.size());
    return part;
}

FuzzPc::FuzzPc(const platform::MachineProfile& profile)
    : pc(std::make_unique<platform::Pc>(host, profile, work_dir(), std::vector<std::string>{})) {}

FuzzPc& reset_pc(uint64_t frame_limit, const platform::MachineProfile& profile) {
    // Lives until the process ends, as the work directory does.
    static std::vector<std::unique_ptr<FuzzPc>> pcs;
    auto it = std::find_if(pcs.begin(), pcs.end(),
                           [&](const auto& f) { return f->pc->profile() == profile; });
    if (it == pcs.end()) {
        pcs.push_back(std::make_unique<FuzzPc>(profile));
        it = pcs.end() - 1;
    } else {
        (*it)->pc->reset();
    }
    test_support::TestHost& host = (*it)->host;
    host = test_support::TestHost{};
    host.frame_limit = frame_limit;
    return **it;
}

}  // namespace fuzz
