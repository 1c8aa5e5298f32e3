#include "platform/zeroed_memory.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace platform {

// calloc takes a block this large straight from the system as untouched zero pages.
ZeroedMemory::ZeroedMemory(size_t size)
    : bytes_(static_cast<uint8_t*>(std::calloc(size == 0 ? 1 : size, 1))), size_(size) {
    if (!bytes_) throw std::bad_alloc();
}

ZeroedMemory::~ZeroedMemory() { std::free(bytes_); }

ZeroedMemory::ZeroedMemory(ZeroedMemory&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)) {}

ZeroedMemory& ZeroedMemory::operator=(ZeroedMemory&& other) noexcept {
    std::swap(bytes_, other.bytes_);
    std::swap(size_, other.size_);
    return *this;
}

void ZeroedMemory::clear() {
#if defined(__linux__)
    // The whole pages inside the block go back to the system and read as zeros when next
    // touched; only the part pages at its two ends are written.
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<uintptr_t>(bytes_);
    const uintptr_t first = (start + page - 1) & ~(page - 1);
    const uintptr_t last = (start + size_) & ~(page - 1);
    if (last > first &&
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED) == 0) {
        std::memset(bytes_, 0, first - start);
        std::memset(reinterpret_cast<void*>(last), 0, start + size_ - last);
        return;
    }
#endif
    std::memset(bytes_, 0, size_);
}

}  // namespace platform
