#include "platform/interrupt_clock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio_rate.h"
#include "platform/gf1.h"
#include "platform/pc.h"
#include "platform/untraced.h"

namespace platform {

namespace {

thread_local bool in_interrupt = false;

}  // namespace

InterruptClock::InterruptClock(PortBus& bus) : bus_(bus), vector_{&bios_timer_handler, this} {
    bus_.attach(0x40, 0x43, &timer_ports_);
    bus_.attach(0x20, 0x21, &pic_);
}

void InterruptClock::reset() {
    if (disabled_) enable_interrupts();
    bus_.attach(0x40, 0x43, &timer_ports_);
    bus_.attach(0x20, 0x21, &pic_);
    timer_.reset();
    vector_ = {&bios_timer_handler, this};
    bios_ticks_ = 0;
    audio_clock_ = 0;
}

void InterruptClock::disable_interrupts() {
    if (in_interrupt) return;
    irq_lock_.lock();
    disabled_ = true;
}

void InterruptClock::enable_interrupts() {
    if (in_interrupt) return;
    disabled_ = false;
    irq_lock_.unlock();
}

InterruptVector InterruptClock::hook_timer_interrupt(InterruptVector handler) {
    const InterruptVector old = vector_;
    vector_ = handler;
    return old;
}

void InterruptClock::set_timer_divisor(uint16_t divisor) {
    bus_.out8(0x43, 0x36);
    bus_.out8(0x40, static_cast<uint8_t>(divisor));
    bus_.out8(0x40, static_cast<uint8_t>(divisor >> 8));
}

UNTRACED void InterruptClock::end_of_interrupt() { bus_.out8(0x20, 0x20); }

void InterruptClock::chain_timer_interrupt(InterruptVector previous) {
    if (previous.handler) previous.handler(previous.context);
}

void InterruptClock::bios_timer_handler(void* context) {
    auto* clock = static_cast<InterruptClock*>(context);
    ++clock->bios_ticks_;
    clock->end_of_interrupt();
}

UNTRACED void InterruptClock::render_audio(int16_t* stereo, size_t frames, Gf1* chip) {
    // Emulated time is counted in PIT clocks x AUDIO_RATE, so that both the sample clock and the
    // timer's interrupt period are whole numbers.
    constexpr size_t PENDING_FRAMES = 4;
    while (frames > 0) {
        uint32_t clocks = 0;
        if (timer_.take_restart(clocks)) audio_clock_ = 0;
        const uint64_t period = static_cast<uint64_t>(clocks) * AUDIO_RATE;
        size_t n = frames;
        if (audio_clock_ >= period) {
            // The interrupt is due. While the main flow has interrupts disabled it stays pending
            // and time goes on a few samples at a time; the audio clock never waits for it.
            if (irq_lock_.try_lock()) {
                // The lock is let go, and in_interrupt cleared, however the handler ends.
                struct Serving {
                    SpinLock& lock;
                    explicit Serving(SpinLock& held) : lock(held) {}
                    ~Serving() {
                        in_interrupt = false;
                        lock.unlock();
                    }
                } serving(irq_lock_);
                // One interrupt is served however long it was pending, as the controller holds
                // only one request.
                audio_clock_ -= period;
                if (audio_clock_ >= period) audio_clock_ %= period;  // (a division is slow)
                in_interrupt = true;
                const InterruptVector v = vector_;
                if (v.handler) v.handler(v.context);
                continue;
            }
            n = std::min(frames, PENDING_FRAMES);
        } else {
            const uint64_t until = (period - audio_clock_ + PIT_CLOCK_HZ - 1) / PIT_CLOCK_HZ;
            n = static_cast<size_t>(std::min<uint64_t>(until, frames));
        }
        if (chip) chip->mix_later(stereo, n);
        else if (stereo) std::memset(stereo, 0, n * 2 * sizeof(int16_t));
        if (stereo) stereo += 2 * n;
        frames -= n;
        audio_clock_ += n * static_cast<uint64_t>(PIT_CLOCK_HZ);
    }
    if (chip) chip->finish_mix();
}

std::vector<int16_t> render_seconds(Pc& pc, double seconds) {
    const size_t frames = static_cast<size_t>(std::llround(std::max(seconds, 0.0) * AUDIO_RATE));
    std::vector<int16_t> out(frames * 2);
    constexpr size_t CHUNK = AUDIO_RATE / 100;  // as an audio device would ask, 10 ms at a time
    for (size_t done = 0; done < frames; done += CHUNK)
        pc.render_audio(out.data() + 2 * done, std::min(CHUNK, frames - done));
    return out;
}

}  // namespace platform
