#include "platform/gf1.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio_rate.h"
#include "platform/untraced.h"

namespace platform {

namespace {

constexpr uint32_t ADDRESS_MASK = GF1_MEMORY_BYTES - 1;
static_assert(ADDRESS_MASK == gf1_mixer::ADDRESS_MASK);
constexpr uint32_t MEMORY_PADDING = 64;  // the copy of byte 0, and room for the wide loads
constexpr int POSITION_SHIFT = 23;       // 20.32 internal position to the registers' 20.9

// Voice control (00h) and ramp control (0Dh) bits.
constexpr uint8_t STOPPED = 0x01;
constexpr uint8_t STOP = 0x02;
constexpr uint8_t WIDE_DATA = 0x04;
constexpr uint8_t LOOP = 0x08;
constexpr uint8_t BIDIRECTIONAL = 0x10;
constexpr uint8_t BACKWARDS = 0x40;

// Reset register (4Ch) bits.
constexpr uint8_t RESET_RUN = 0x01;
constexpr uint8_t RESET_OUTPUT = 0x02;

constexpr uint8_t MIX_OUTPUT_OFF = 0x02;

// Gain of a 12-bit volume: 2^(E - 16) x (1 + M / 256), E the top 4 bits, M the low 8.
float volume_gain(uint16_t volume12) {
    const uint32_t e = volume12 >> 8, m = volume12 & 0xFF;
    return static_cast<float>((256u + m) << e) * (1.0f / 16777216.0f);
}

// Constant-power pan law: 0 full left, 7 centre, 15 full right.
struct PanLaw {
    std::array<float, 16> left, right;
};
const PanLaw& pan_law() {
    static const PanLaw law = [] {
        PanLaw p{};
        const double quarter = std::acos(0.0) / 2;  // 45 degrees
        for (int i = 0; i < 16; ++i) {
            const double angle = i <= 7 ? quarter * i / 7 : quarter + quarter * (i - 7) / 8;
            p.left[i] = static_cast<float>(std::cos(angle));
            p.right[i] = static_cast<float>(std::sin(angle));
        }
        return p;
    }();
    return law;
}

// The output stage's gain and its high-pass, one pole-zero per side: y = x - x' + r y'.
const gf1_mixer::HighPassPoles& output_poles() {
    static constexpr float PI = 3.14159265f;
    static const gf1_mixer::HighPassPoles poles = gf1_mixer::high_pass_poles(
        GF1_MIX_GAIN * 32767.0f, 1.0f - 2 * PI * GF1_DC_BLOCK_HZ / AUDIO_RATE);
    return poles;
}

// Position steps per output frame, in 1/2^32 samples, for a frequency word.
uint64_t position_step(uint16_t frequency) {
    return (static_cast<uint64_t>(frequency) * GF1_STEPS_PER_UNIT_X100 << 32) /
           (100u * static_cast<uint64_t>(AUDIO_RATE));
}

}  // namespace

Gf1::Gf1(uint16_t base_port)
    : base_(base_port),
      memory_(GF1_MEMORY_BYTES + MEMORY_PADDING),
      kernels_(gf1_mixer::kernels(gf1_mixer::best_path())) {
    pan_law();  // built here, so that the audio thread's first mix does no set-up
    output_poles();
}
Gf1::~Gf1() = default;

void Gf1::reset() {
    std::lock_guard<SpinLock> guard(lock_);
    pending_ = nullptr;
    pending_frames_ = 0;
    voices_.fill(Voice{});
    voice_select_ = register_select_ = data_low_ = 0;
    dram_address_ = 0;
    active_register_ = 0xCD;
    dma_control_ = timer_control_ = sampling_control_ = 0;
    reset_ = 0;
    mix_control_ = 0x03;
    dc_ = {};
    kernels_ = gf1_mixer::kernels(gf1_mixer::best_path());
    memory_.clear();
}

bool Gf1::is_wide(uint8_t reg) {
    switch (reg) {
        case 0x01:
        case 0x02:
        case 0x03:
        case 0x04:
        case 0x05:
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x81:
        case 0x82:
        case 0x83:
        case 0x84:
        case 0x85:
        case 0x89:
        case 0x8A:
        case 0x8B:
        case 0x43: return true;
        default: return false;
    }
}

int Gf1::active_voices() const { return std::max((active_register_ & 0x1F) + 1, 14); }

void Gf1::reset_chip() {
    voices_.fill(Voice{});
    active_register_ = 0xCD;
    dma_control_ = timer_control_ = sampling_control_ = 0;
    dc_ = {};
}

[[gnu::always_inline]] inline void Gf1::write_memory(uint32_t address, uint8_t value) {
    memory_[address] = value;
    if (address == 0) memory_[GF1_MEMORY_BYTES] = value;
}

Gf1::MixState Gf1::mix_state() {
    std::lock_guard<SpinLock> guard(lock_);
    mix_pending();
    return {voices_, active_voices(), static_cast<bool>(reset_ & RESET_RUN),
            (reset_ & RESET_OUTPUT) && !(mix_control_ & MIX_OUTPUT_OFF), dc_};
}

void Gf1::write_register(uint8_t reg, uint16_t value) {
    Voice& v = voices_[voice_select_];
    auto set_high = [&](uint32_t& fixed) { fixed = (fixed & 0xFFFF) | ((value & 0x1FFFu) << 16); };
    auto set_low = [&](uint32_t& fixed, uint16_t mask) {
        fixed = (fixed & ~0xFFFFu) | (value & mask);
    };
    const uint8_t byte = static_cast<uint8_t>(value);
    switch (reg) {
        case 0x00: v.control = byte & STOP ? byte | STOPPED : byte; break;
        case 0x01:
            v.frequency = value;
            v.step = position_step(value);
            break;
        case 0x02: set_high(v.loop_start); break;
        case 0x03: set_low(v.loop_start, 0xFFE0); break;
        case 0x04: set_high(v.end); break;
        case 0x05: set_low(v.end, 0xFFE0); break;
        case 0x06: v.ramp_rate = byte; break;
        case 0x07: v.ramp_start = byte; break;
        case 0x08: v.ramp_end = byte; break;
        case 0x09: v.volume = value & 0xFFF0; break;
        case 0x0A:
        case 0x0B: {
            uint32_t fixed = static_cast<uint32_t>(v.position >> POSITION_SHIFT);
            if (reg == 0x0A) set_high(fixed);
            else set_low(fixed, 0xFFFF);
            v.position = static_cast<uint64_t>(fixed) << POSITION_SHIFT;
            break;
        }
        case 0x0C: v.pan = byte & 0x0F; break;
        case 0x0D:
            v.ramp_control = byte & STOP ? byte | STOPPED : byte;
            v.ramp_clock = 0;
            break;
        case 0x0E: active_register_ = byte; break;
        case 0x41: dma_control_ = byte; break;
        case 0x43: dram_address_ = (dram_address_ & 0xF0000) | value; break;
        case 0x44: dram_address_ = (dram_address_ & 0xFFFF) | ((byte & 0x0Fu) << 16); break;
        case 0x45: timer_control_ = byte; break;
        case 0x49: sampling_control_ = byte; break;
        case 0x4C:
            reset_ = byte;
            if (!(byte & RESET_RUN)) reset_chip();
            break;
        default: break;  // registers the stand-in does not have
    }
}

uint16_t Gf1::read_register(uint8_t reg) {
    const Voice& v = voices_[voice_select_];
    const uint32_t position = static_cast<uint32_t>(v.position >> POSITION_SHIFT);
    uint16_t value = 0;
    switch (reg) {
        case 0x80: value = v.control; break;
        case 0x81: value = v.frequency; break;
        case 0x82: value = static_cast<uint16_t>(v.loop_start >> 16); break;
        case 0x83: value = static_cast<uint16_t>(v.loop_start); break;
        case 0x84: value = static_cast<uint16_t>(v.end >> 16); break;
        case 0x85: value = static_cast<uint16_t>(v.end); break;
        case 0x86: value = v.ramp_rate; break;
        case 0x87: value = v.ramp_start; break;
        case 0x88: value = v.ramp_end; break;
        case 0x89: value = v.volume; break;
        case 0x8A: value = static_cast<uint16_t>((position >> 16) & 0x1FFF); break;
        case 0x8B: value = static_cast<uint16_t>(position); break;
        case 0x8C: value = v.pan; break;
        case 0x8D: value = v.ramp_control; break;
        case 0x8E: value = active_register_; break;
        case 0x8F: value = 0xC0; break;  // bits 7 and 6 low would flag a wave or ramp interrupt
        case 0x41: value = dma_control_ & ~0x40; break;  // reading clears the pending flag
        case 0x43: value = static_cast<uint16_t>(dram_address_); break;
        case 0x44: value = static_cast<uint16_t>(dram_address_ >> 16); break;
        case 0x45: value = timer_control_; break;
        case 0x49: value = sampling_control_ & ~0x40; break;
        case 0x4C: value = reset_; break;
        default: break;
    }
    return value;
}

// The data word at 104h/105h: a 16-bit register whole, an 8-bit one in the high byte (105h).
uint16_t Gf1::read_data() {
    const uint16_t value = read_register(register_select_);
    return is_wide(register_select_) ? value : static_cast<uint16_t>(value << 8);
}

void Gf1::write_data(uint16_t word) {
    write_register(register_select_, is_wide(register_select_) ? word : word >> 8);
}

uint8_t Gf1::in8(uint16_t port) {
    std::lock_guard<SpinLock> guard(lock_);
    mix_pending();
    switch (static_cast<uint16_t>(port - base_)) {
        case GF1_IRQ_STATUS: return 0;  // nothing pending: the stand-in raises no interrupts
        case GF1_VOICE_SELECT: return voice_select_;
        case GF1_REGISTER_SELECT: return register_select_;
        case GF1_DATA_LOW: return static_cast<uint8_t>(read_data());
        case GF1_DATA_HIGH: return static_cast<uint8_t>(read_data() >> 8);
        case GF1_DRAM_DATA: return memory_[dram_address_];
        default: return 0xFF;
    }
}

void Gf1::out8(uint16_t port, uint8_t value) {
    std::lock_guard<SpinLock> guard(lock_);
    mix_pending();
    write8(port, value);
}

void Gf1::write8(uint16_t port, uint8_t value) {
    switch (static_cast<uint16_t>(port - base_)) {
        case GF1_MIX_CONTROL: mix_control_ = value; break;
        case GF1_VOICE_SELECT: voice_select_ = value & 0x1F; break;
        case GF1_REGISTER_SELECT: register_select_ = value; break;
        case GF1_DATA_LOW: data_low_ = value; break;
        case GF1_DATA_HIGH: write_data(static_cast<uint16_t>(value << 8 | data_low_)); break;
        case GF1_DRAM_DATA: write_memory(dram_address_, value); break;
        default: break;
    }
}

// A 16-bit write of the data word at 104h; any other port takes its low byte and the next
// port its high byte.
void Gf1::write16(uint16_t port, uint16_t value) {
    if (port - base_ != GF1_DATA_LOW) {
        write8(port, static_cast<uint8_t>(value));
        write8(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
        return;
    }
    data_low_ = static_cast<uint8_t>(value);
    write_data(value);
}

// A song's samples come as blocks of port writes: all of a block under one hold of the lock.
void Gf1::out_block(std::span<const PortWrite> writes) {
    std::lock_guard<SpinLock> guard(lock_);
    mix_pending();
    for (size_t i = 0; i < writes.size();) {
        i += write_dram_bytes(writes.subspan(i));
        if (i == writes.size()) break;
        const PortWrite& w = writes[i++];
        if (w.wide) write16(w.port, w.value);
        else write8(w.port, static_cast<uint8_t>(w.value));
    }
}

// Every byte of a sample is five writes: register 43h and the address's low word at 104h,
// register 44h and its high byte at 105h, the byte at the DRAM port. This takes the writes of
// that form at the start of the block in one step each, with what write8 and write16 would
// leave (44h selected, the low word's low byte latched, the address, the byte), and says how
// many it took. It runs for every byte a song uploads: its comparisons are no news to the
// fuzzer.
UNTRACED size_t Gf1::write_dram_bytes(std::span<const PortWrite> writes) {
    const auto at = [&](uint16_t offset) { return static_cast<uint16_t>(base_ + offset); };
    const uint16_t select = at(GF1_REGISTER_SELECT), low = at(GF1_DATA_LOW);
    const uint16_t high = at(GF1_DATA_HIGH), dram = at(GF1_DRAM_DATA);
    size_t i = 0;
    for (; i + 5 <= writes.size(); i += 5) {
        const PortWrite* w = &writes[i];
        const bool dram_byte = w[0].port == select && w[0].value == 0x43 && !w[0].wide &&
                               w[1].port == low && w[1].wide &&  //
                               w[2].port == select && w[2].value == 0x44 && !w[2].wide &&
                               w[3].port == high && !w[3].wide &&  //
                               w[4].port == dram && !w[4].wide;
        if (!dram_byte) break;
        register_select_ = 0x44;
        data_low_ = static_cast<uint8_t>(w[1].value);
        dram_address_ = w[1].value | ((w[3].value & 0x0Fu) << 16);
        write_memory(dram_address_, static_cast<uint8_t>(w[4].value));
    }
    return i;
}

uint16_t Gf1::in16(uint16_t port) {
    if (port - base_ != GF1_DATA_LOW) {
        const uint8_t low_byte = in8(port);
        return static_cast<uint16_t>(low_byte | in8(static_cast<uint16_t>(port + 1)) << 8);
    }
    std::lock_guard<SpinLock> guard(lock_);
    mix_pending();
    return read_data();
}

void Gf1::out16(uint16_t port, uint16_t value) {
    std::lock_guard<SpinLock> guard(lock_);
    mix_pending();
    write16(port, value);
}

// One ramp step: the 12-bit volume moves by the rate's step toward the limit of its direction;
// at the limit the ramp stops there, or with the loop bit starts over or turns round.
void Gf1::step_ramp(Voice& v) {
    const int step = v.ramp_rate & 0x3F;
    const int low = v.ramp_start << 4, high = v.ramp_end << 4;
    int volume = v.volume >> 4;
    const bool down = v.ramp_control & BACKWARDS;
    volume += down ? -step : step;
    const bool at_limit = down ? volume <= low : volume >= high;
    if (at_limit) {
        const int limit = down ? low : high;
        if (!(v.ramp_control & LOOP)) {
            volume = limit;
            v.ramp_control |= STOPPED;
        } else if (v.ramp_control & BIDIRECTIONAL) {
            volume = limit;
            v.ramp_control ^= BACKWARDS;
        } else {
            volume = down ? high : low;
        }
    }
    v.volume = static_cast<uint16_t>(std::clamp(volume, 0, 0xFFF) << 4);
}

// A voice runs in stretches over which nothing needs checking: each ends before the loop end
// (or the loop start going backward) would be passed, or at the frame of the next ramp step.
// The frame that passes a loop end is the last of its stretch, and the end is taken after it.
// The first voice of a block overwrites the sums, with zeros where it plays nothing.
void Gf1::mix_voice(Voice& v, uint32_t ramp_unit, float* left, float* right, size_t frames,
                    bool overwrite) {
    const auto silence = [&](size_t from, size_t count) {
        if (!overwrite) return;
        std::fill_n(left + from, count, 0.0f);
        std::fill_n(right + from, count, 0.0f);
    };
    bool playing = !(v.control & (STOPPED | STOP | WIDE_DATA));
    bool ramping = !(v.ramp_control & (STOPPED | STOP));

    const PanLaw& law = pan_law();
    const float pan_left = law.left[v.pan] * (1.0f / 128);
    const float pan_right = law.right[v.pan] * (1.0f / 128);
    const int64_t step = static_cast<int64_t>(v.step);
    const int64_t start = static_cast<int64_t>(v.loop_start) << POSITION_SHIFT;
    const int64_t end = static_cast<int64_t>(v.end) << POSITION_SHIFT;
    const int64_t loop_length = end - start;
    // A ramp step every 1, 8, 64 or 512 chip frames, in units of GF1_FRAME_CLOCK per frame.
    const uint32_t ramp_period = ramp_unit << (3 * (v.ramp_rate >> 6));
    int64_t position = static_cast<int64_t>(v.position);
    uint8_t control = v.control;

    size_t i = 0;
    while (i < frames && (playing || ramping)) {
        size_t n = frames - i;
        if (ramping) {
            // the frame after which the ramp steps
            const uint32_t due =
                v.ramp_clock >= ramp_period
                    ? 1
                    : (ramp_period - v.ramp_clock + GF1_FRAME_CLOCK - 1) / GF1_FRAME_CLOCK;
            n = std::min<size_t>(n, due);
        }
        if (playing) {
            // Past the end going forward, or past the loop start going backward: the voice
            // stops there, or continues from the other end of the loop (or turning round) by
            // the overshoot.
            const bool backwards = control & BACKWARDS;
            const int64_t room = backwards ? position - start : end - position;
            bool passes = room <= 0;
            if (passes) {
                n = 1;
            } else if (static_cast<int64_t>(n) * step >= room) {
                n = static_cast<size_t>((room + step - 1) / step);
                passes = true;
            }
            kernels_.voice(memory_.data(), static_cast<uint64_t>(position),
                           static_cast<uint64_t>(backwards ? -step : step),
                           volume_gain(v.volume >> 4) * (1.0f / 65536), pan_left, pan_right,
                           left + i, right + i, n, overwrite);
            const int64_t moved = static_cast<int64_t>(n) * step;
            position += backwards ? -moved : moved;
            if (passes) {
                const int64_t over = backwards ? start - position : position - end;
                const int64_t rest = loop_length > 0 ? over % loop_length : 0;
                if (!(control & LOOP)) {
                    position = backwards ? start : end;
                    control |= STOPPED;
                    playing = false;
                } else if (control & BIDIRECTIONAL) {
                    position = backwards ? start + rest : end - rest;
                    control ^= BACKWARDS;
                } else {
                    position = backwards ? end - rest : start + rest;
                }
            }
        } else {
            silence(i, n);
        }
        if (ramping) {
            v.ramp_clock += static_cast<uint32_t>(n) * GF1_FRAME_CLOCK;
            if (v.ramp_clock >= ramp_period) {
                v.ramp_clock -= ramp_period;
                step_ramp(v);
                ramping = !(v.ramp_control & STOPPED);
            }
        }
        i += n;
    }
    silence(i, frames - i);
    v.control = control;
    v.position = static_cast<uint64_t>(std::max<int64_t>(position, 0));
}

void Gf1::mix(int16_t* stereo, size_t frames) {
    mix_later(stereo, frames);
    finish_mix();
}

void Gf1::mix_later(int16_t* stereo, size_t frames) {
    std::lock_guard<SpinLock> guard(lock_);
    if (pending_frames_ > 0 && stereo != pending_ + 2 * pending_frames_) mix_pending();
    if (pending_frames_ == 0) pending_ = stereo;
    pending_frames_ += frames;
}

// The lock is let go between blocks, so that the main flow waits at most one block.
void Gf1::finish_mix() {
    for (;;) {
        std::lock_guard<SpinLock> guard(lock_);
        if (pending_frames_ == 0) return;
        mix_pending_block();
    }
}

UNTRACED void Gf1::mix_pending() {
    while (pending_frames_ > 0) mix_pending_block();
}

void Gf1::mix_pending_block() {
    const size_t n = std::min(pending_frames_, MIX_BLOCK);
    int16_t* const stereo = pending_;
    pending_ += 2 * n;
    pending_frames_ -= n;
    // with room for a voice loop's last group past the block, which it leaves as it finds it
    alignas(32) float left[MIX_BLOCK + 8], right[MIX_BLOCK + 8];
    std::fill_n(left + n, 8, 0.0f);
    std::fill_n(right + n, 8, 0.0f);
    bool written = false;  // whether a voice has written the sums
    const bool running = reset_ & RESET_RUN;
    if (running) {
        const int active = active_voices();
        const uint32_t ramp_unit = static_cast<uint32_t>(active) * AUDIO_RATE;
        for (int i = 0; i < active; ++i) {
            Voice& v = voices_[i];
            const bool silent =
                (v.control & (STOPPED | STOP | WIDE_DATA)) && (v.ramp_control & (STOPPED | STOP));
            if (silent) continue;
            mix_voice(v, ramp_unit, left, right, n, !written);
            written = true;
        }
    }
    if (!written) gf1_mixer::clear_sums(left, right, n);
    if (!running || !(reset_ & RESET_OUTPUT) || (mix_control_ & MIX_OUTPUT_OFF)) {
        dc_ = {};
        std::memset(stereo, 0, n * 2 * sizeof(int16_t));
    } else {
        kernels_.output(left, right, n, output_poles(), dc_, stereo);
    }
}

}  // namespace platform
