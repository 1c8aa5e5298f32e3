// A lock that no thread waits on for long (a port access, a block of mixing, an interrupt
// handler): taking and releasing it is one atomic exchange and one store, where a mutex costs
// two calls into the C library. A thread that finds it held waits a little, then lets others
// run; try_lock does not wait. The lock of an object that one thread alone uses can be made a
// plain load and store: the exchange's locked instruction waits for every store before it.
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
    // From now on only the calling thread takes the lock (no other thread may have it or take
    // it after): it is held and let go, as before, but with no locked instruction.
    void set_one_thread() noexcept { one_thread_ = true; }

    UNTRACED void lock() noexcept {
        if (one_thread_) return held_.store(true, std::memory_order_relaxed);
        while (held_.exchange(true, std::memory_order_acquire)) {
            for (int spins = 0; held_.load(std::memory_order_relaxed); ++spins) {
                if (spins < 64) pause();
                else std::this_thread::yield();
            }
        }
    }
    bool try_lock() noexcept {
        if (held_.load(std::memory_order_relaxed)) return false;
        if (one_thread_) {
            held_.store(true, std::memory_order_relaxed);
            return true;
        }
        return !held_.exchange(true, std::memory_order_acquire);
    }
    void unlock() noexcept { held_.store(false, std::memory_order_release); }

private:
    static void pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
        _mm_pause();
#endif
    }
    std::atomic<bool> held_{false};
    bool one_thread_ = false;
};

}  // namespace platform
