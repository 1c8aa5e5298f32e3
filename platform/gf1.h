// The sound chip stand-in: a device on the port bus at the card's base port (base + 0 .. base +
// 107h) that keeps 32 voices and 1 MB of card memory and mixes the running voices into 48 kHz
// stereo.
//
// The chip mixes lazily: the frames between two firings of the interrupt clock are mixed at its
// next port access or when Pc::render_audio returns, so the frames between two accesses are
// mixed in one go (nothing else changes what it plays).
//
// Each port access and each block of mixing holds a small lock, so the main flow may program
// the chip while the audio thread mixes. The chip goes on a port bus through ports() (it is not
// itself a PortDevice, so that its own member accesses are not type-checked one by one in the
// checked builds).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/gf1_mixer.h"
#include "platform/port_bus.h"
#include "platform/spin_lock.h"
#include "platform/zeroed_memory.h"

namespace platform {

constexpr uint32_t GF1_MEMORY_BYTES = 1u << 20;
constexpr int GF1_VOICES = 32;
constexpr uint32_t GF1_FRAME_CLOCK = 617400;  // chip frames per second times active voices
// Sample steps per second for one unit of the frequency word, in hundredths (30.30).
constexpr uint32_t GF1_STEPS_PER_UNIT_X100 = 3030;
// The output is the sum of the voices times this gain. Eight voices at channel volume 63
// (card volume DF8h, gain 0.246) with the song's pans (four at 6, four at 9) peaking together
// reach 0.89 of full scale on the louder side, so a song of 8 channels does not clip; 20 voices
// at full volume can.
constexpr float GF1_MIX_GAIN = 0.625f;
// Corner of the output's DC-blocking high-pass, in Hz.
constexpr float GF1_DC_BLOCK_HZ = 5.0f;

// Port offsets from the base port.
constexpr uint16_t GF1_MIX_CONTROL = 0x000;
constexpr uint16_t GF1_IRQ_STATUS = 0x006;
constexpr uint16_t GF1_VOICE_SELECT = 0x102;
constexpr uint16_t GF1_REGISTER_SELECT = 0x103;
constexpr uint16_t GF1_DATA_LOW = 0x104;
constexpr uint16_t GF1_DATA_HIGH = 0x105;
constexpr uint16_t GF1_DRAM_DATA = 0x107;

class Gf1 {
public:
    explicit Gf1(uint16_t base_port);
    ~Gf1();
    Gf1(const Gf1&) = delete;
    Gf1& operator=(const Gf1&) = delete;
    // Back to what the constructor leaves: every register, voice and byte of card memory. The
    // frames left to mix are dropped, not mixed: their output belongs to what ran before.
    void reset();

    uint16_t base_port() const { return base_; }
    // The chip as a device of a port bus: attach(base, base + 107h, &chip.ports()).
    PortDevice& ports() { return ports_; }
    uint8_t in8(uint16_t port);
    void out8(uint16_t port, uint8_t value);
    // A 16-bit read of the data word at 104h; of any other port, its byte and the next one's.
    uint16_t in16(uint16_t port);
    void out16(uint16_t port, uint16_t value);
    // Writes one after the other, in order, under one hold of the lock.
    void out_block(std::span<const PortWrite> writes);

    // Mixes the next frames of output into stereo (left, right interleaved), replacing what
    // was there. Never allocates; holds the lock for at most MIX_BLOCK frames at a time.
    void mix(int16_t* stereo, size_t frames);
    // The same, done later: the frames are mixed at the next port access, at finish_mix(), or
    // when mix_later is given frames that do not follow them in memory. Nothing but a port
    // access changes what the chip plays, so the output is what mix() gives; the frames between
    // two accesses are mixed in one go, each voice set up once. stereo must stay valid until
    // finish_mix().
    void mix_later(int16_t* stereo, size_t frames);
    void finish_mix();

    static constexpr size_t MIX_BLOCK = 256;

    // From now on the chip is programmed and mixed on the calling thread alone: its lock costs
    // no locked instruction.
    void set_one_thread() { lock_.set_one_thread(); }

    struct Voice {
        uint8_t control = 0x03;       // 00h
        uint16_t frequency = 0;       // 01h
        uint32_t loop_start = 0;      // 02h/03h, 20.9 fixed point
        uint32_t end = 0;             // 04h/05h, 20.9 fixed point
        uint8_t ramp_rate = 0;        // 06h
        uint8_t ramp_start = 0;       // 07h
        uint8_t ramp_end = 0;         // 08h
        uint16_t volume = 0;          // 09h, the 12-bit volume in bits 15..4
        uint64_t position = 0;        // 0Ah/0Bh, 20.32 fixed point (the registers show 20.9)
        uint8_t pan = 7;              // 0Ch
        uint8_t ramp_control = 0x03;  // 0Dh
        uint32_t ramp_clock = 0;      // chip-frame time since the last ramp step
        uint64_t step = 0;            // position step per output frame, from the frequency
    };
    // What the mixing works on, for a test that checks the mixer against a model of its own.
    struct MixState {
        std::array<Voice, GF1_VOICES> voices;
        int active_voices;
        bool running, output_on;
        gf1_mixer::DcBlock dc;
    };
    MixState mix_state();
    const uint8_t* card_memory() const { return memory_.data(); }
    // The mixer's inner loops: the widest the CPU has unless a test or benchmark asks.
    void use_mix_path(gf1_mixer::Path path) { kernels_ = gf1_mixer::kernels(path); }

private:
    static bool is_wide(uint8_t reg);
    void write_register(uint8_t reg, uint16_t value);
    uint16_t read_register(uint8_t reg);
    uint16_t read_data();
    void write_data(uint16_t word);
    // A port write with the lock held.
    void write8(uint16_t port, uint8_t value);
    void write16(uint16_t port, uint16_t value);
    size_t write_dram_bytes(std::span<const PortWrite> writes);
    int active_voices() const;
    void reset_chip();
    void mix_voice(Voice& v, uint32_t ramp_unit, float* left, float* right, size_t frames,
                   bool overwrite);
    // With the lock held: the frames left to mix, all of them or the next block of them.
    void mix_pending();
    void mix_pending_block();
    void write_memory(uint32_t address, uint8_t value);
    void step_ramp(Voice& v);

    const uint16_t base_;
    PortsOf<Gf1> ports_{*this};
    SpinLock lock_;
    // Card memory, signed 8-bit samples, and after it a copy of its first byte for the
    // interpolation at the last address (and room for the wide loads of the mixer).
    ZeroedMemory memory_;
    std::array<Voice, GF1_VOICES> voices_{};
    uint8_t voice_select_ = 0;
    uint8_t register_select_ = 0;
    uint8_t data_low_ = 0;  // low byte written to 104h, used when 105h completes a word
    uint32_t dram_address_ = 0;
    uint8_t active_register_ = 0xCD;  // 0Eh: 14 voices after a reset
    uint8_t dma_control_ = 0, timer_control_ = 0, sampling_control_ = 0;
    uint8_t reset_ = 0;  // 4Ch
    uint8_t mix_control_ = 0x03;
    gf1_mixer::DcBlock dc_;
    gf1_mixer::Kernels kernels_;
    int16_t* pending_ = nullptr;  // where the frames mix_later left go
    size_t pending_frames_ = 0;
};

}  // namespace platform
