#include "platform/zeroed_memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "platform/untraced.h"

#if defined(__EMSCRIPTEN__)
#include <unistd.h>

#include <vector>
#elif defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace platform {

#if defined(__EMSCRIPTEN__)
// The browser's C library writes zeros over every calloc'd block itself, touching each page,
// though the memory the heap grows into is zeros already (its allocator never gives memory
// back below the break). So a block is taken from the break whole, and a freed one is kept for
// the next block of its size, cleared then.
namespace {

struct FreeBlock {
    uint8_t* bytes;
    size_t size;
};

std::vector<FreeBlock>& free_blocks() {
    static std::vector<FreeBlock> blocks;
    return blocks;
}

uint8_t* take_zeroed(size_t size) {
    std::vector<FreeBlock>& blocks = free_blocks();
    for (auto it = blocks.begin(); it != blocks.end(); ++it) {
        if (it->size != size) continue;
        uint8_t* bytes = it->bytes;
        blocks.erase(it);
        std::memset(bytes, 0, size);
        return bytes;
    }
    constexpr uintptr_t ALIGN = 16;
    void* at = ::sbrk(static_cast<intptr_t>(size + ALIGN - 1));
    if (at == reinterpret_cast<void*>(-1)) throw std::bad_alloc();
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(at) + ALIGN - 1) & ~(ALIGN - 1));
}

void give_back(uint8_t* bytes, size_t size) {
    if (bytes) free_blocks().push_back({bytes, size});
}

}  // namespace

ZeroedMemory::ZeroedMemory(size_t size) : bytes_(take_zeroed(size == 0 ? 1 : size)), size_(size) {}

ZeroedMemory::~ZeroedMemory() { give_back(bytes_, size_ == 0 ? 1 : size_); }
#else
// calloc takes a block this large straight from the system as untouched zero pages.
ZeroedMemory::ZeroedMemory(size_t size)
    : bytes_(static_cast<uint8_t*>(std::calloc(size == 0 ? 1 : size, 1))), size_(size) {
    if (!bytes_) throw std::bad_alloc();
}

ZeroedMemory::~ZeroedMemory() { std::free(bytes_); }
#endif

ZeroedMemory::ZeroedMemory(ZeroedMemory&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)) {}

ZeroedMemory& ZeroedMemory::operator=(ZeroedMemory&& other) noexcept {
    std::swap(bytes_, other.bytes_);
    std::swap(size_, other.size_);
    return *this;
}

// A loop over every page of the block: kept out of the fuzzer's comparison tracing.
UNTRACED void ZeroedMemory::clear() {
#if defined(__linux__)
    // Only the pages the system has given the block can hold anything but zeros: those are
    // written with zeros and kept, so that the next use of them costs no page faults; the pages
    // never touched read as zeros already. The pages are asked about 256 at a time.
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<uintptr_t>(bytes_);
    const uintptr_t end = start + size_;
    unsigned char resident[256];
    for (uintptr_t at = start & ~(page - 1); at < end; at += sizeof resident * page) {
        const uintptr_t stretch = std::min<uintptr_t>(end - at, sizeof resident * page);
        if (::mincore(reinterpret_cast<void*>(at), stretch, resident) != 0) {
            std::memset(reinterpret_cast<void*>(std::max(start, at)), 0, end - std::max(start, at));
            return;
        }
        const size_t pages = (stretch + page - 1) / page;
        for (size_t i = 0; i < pages;) {
            if (!(resident[i] & 1)) {
                ++i;
                continue;
            }
            size_t j = i + 1;
            while (j < pages && (resident[j] & 1)) ++j;
            const uintptr_t from = std::max(start, at + i * page);
            const uintptr_t to = std::min(end, at + j * page);
            std::memset(reinterpret_cast<void*>(from), 0, to - from);
            i = j;
        }
    }
#else
    std::memset(bytes_, 0, size_);
#endif
}

}  // namespace platform
