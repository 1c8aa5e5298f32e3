#include "fuzz/fuzz_pc.h"

#include <algorithm>
#include <fstream>

namespace fuzz {

const std::filesystem::path& work_dir() {
    // Lives until the process ends; libFuzzer leaves by exit, which runs the destructor.
    static const test_support::TempDir dir;
    return dir.path();
}

void write_file(const std::string& name, std::span<const uint8_t> bytes, uint32_t offset) {
    const std::filesystem::path path = work_dir() / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (offset > 0) {
        out.close();
        std::filesystem::resize_file(path, offset);
        out.open(path, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(offset);
    }
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void clear_work_dir(const std::vector<std::string>& keep) {
    for (const auto& entry : std::filesystem::directory_iterator(work_dir())) {
        const std::string name = entry.path().filename().string();
        if (std::find(keep.begin(), keep.end(), name) != keep.end()) continue;
        std::error_code ec;
        std::filesystem::remove_all(entry.path(), ec);
    }
}

std::span<const uint8_t> tiled(std::span<const uint8_t> pattern, size_t length) {
    static std::vector<uint8_t> out;
    out.assign(length, 0);
    if (pattern.empty() || length == 0) return out;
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
