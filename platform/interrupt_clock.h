// The interrupt clock: the 8254 timer and the 8259 controller on the port bus, the timer's
// interrupt vector with the BIOS tick handler as its default, and emulated time as the audio
// output asks for it. The audio thread runs the timer interrupt inside render_audio; the main
// flow keeps it out with disable_interrupts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/port_bus.h"
#include "platform/spin_lock.h"
#include "platform/timer.h"

namespace platform {

class Gf1;
class Pc;

// An entry of the interrupt vector table: the handler and what it works on.
struct InterruptVector {
    void (*handler)(void* context) = nullptr;
    void* context = nullptr;
    bool operator==(const InterruptVector&) const = default;
};

class InterruptClock {
public:
    explicit InterruptClock(PortBus& bus);
    // As at start on a bus cleared of devices: the timer and the controller attached again,
    // the BIOS handler on the vector, the timer at 18.2 Hz, no ticks counted, interrupts on.
    void reset();
    InterruptClock(const InterruptClock&) = delete;
    InterruptClock& operator=(const InterruptClock&) = delete;

    void disable_interrupts();
    void enable_interrupts();
    InterruptVector hook_timer_interrupt(InterruptVector handler);
    void unhook_timer_interrupt(InterruptVector previous) { vector_ = previous; }
    void set_timer_divisor(uint16_t divisor);
    void end_of_interrupt();
    void chain_timer_interrupt(InterruptVector previous);

    uint16_t timer_divisor() const { return timer_.divisor(); }
    InterruptVector timer_vector() const { return vector_; }
    uint32_t bios_ticks() const { return bios_ticks_; }
    // Advances emulated time by frames sample frames: runs the timer's interrupts and mixes the
    // sound chip (none: silence) into stereo (left, right interleaved). With no chip, stereo may
    // be null: then nothing is written.
    void render_audio(int16_t* stereo, size_t frames, Gf1* chip);
    // From now on the main flow and the audio clock run on the calling thread alone.
    void set_one_thread() { irq_lock_.set_one_thread(); }

private:
    static void bios_timer_handler(void* context);

    PortBus& bus_;
    TimerDevice timer_;  // the 8254 at ports 40h..43h
    PortsOf<TimerDevice> timer_ports_{timer_};
    Pic pic_;  // the 8259 at port 20h
    InterruptVector vector_;
    // Held by the main flow while its interrupts are disabled, and by the audio clock while it
    // runs the interrupt; the audio clock only tries it, never waits.
    SpinLock irq_lock_;
    bool disabled_ = false;  // the main flow holds irq_lock_
    uint32_t bios_ticks_ = 0;
    uint64_t audio_clock_ = 0;  // PIT clocks x AUDIO_RATE since the last interrupt
};

// Runs the PC's timer interrupts and sound chip for the given emulated time with no audio
// device, and returns the output (left, right interleaved, AUDIO_RATE frames per second).
std::vector<int16_t> render_seconds(Pc& pc, double seconds);

}  // namespace platform
