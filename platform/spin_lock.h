// A lock that no thread waits on for long (a port access, a block of mixing, an interrupt
// handler): taking and releasing it is one atomic exchange and one store, where a mutex costs
// two calls into the C library. A thread that finds it held waits a little, then lets others
// run; try_lock does not wait.
#pragma once

#include <atomic>
#include <thread>

#include "platform/untraced.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace platform {

class SpinLock {
public:
    UNTRACED void lock() noexcept {
        while (held_.test_and_set(std::memory_order_acquire)) {
            for (int spins = 0; held_.test(std::memory_order_relaxed); ++spins) {
                if (spins < 64) pause();
                else std::this_thread::yield();
            }
        }
    }
    bool try_lock() noexcept {
        return !held_.test(std::memory_order_relaxed) &&
               !held_.test_and_set(std::memory_order_acquire);
    }
    void unlock() noexcept { held_.clear(std::memory_order_release); }

private:
    static void pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
        _mm_pause();
#endif
    }
    std::atomic_flag held_ = ATOMIC_FLAG_INIT;
};

}  // namespace platform
