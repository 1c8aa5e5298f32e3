// The sound chip stand-in fed any port accesses, with short mixes between them: the voices'
// registers, the card memory through the DRAM port, the reset and mix control, then the mixer
// playing what they set up (loops in both directions, ramps, every pan and volume).
#include <vector>

#include "fuzz/fuzz_pc.h"
#include "platform/gf1.h"

// Input: commands of 4 bytes, (kind, port, low, high):
//   kind % 4 == 0: an 8-bit write of low to the port;
//   kind % 4 == 1: a 16-bit write of low, high to the port;
//   kind % 4 == 2: an 8-bit and a 16-bit read of the port;
//   kind % 4 == 3: a mix of low + 1 frames (at most MIX_LIMIT frames in all).
// The port is one of the chip's ports, picked by its byte; a command cut short by the end of
// the input is run with zeros.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr uint16_t BASE = 0x240;
    constexpr size_t MIX_LIMIT = 4096;
    static constexpr uint16_t PORTS[] = {platform::GF1_MIX_CONTROL,
                                         platform::GF1_IRQ_STATUS,
                                         platform::GF1_VOICE_SELECT,
                                         platform::GF1_REGISTER_SELECT,
                                         platform::GF1_DATA_LOW,
                                         platform::GF1_DATA_HIGH,
                                         platform::GF1_DRAM_DATA,
                                         0x001,
                                         0x106,
                                         0x108};  // the last three: ports it ignores
    platform::Gf1 chip(BASE);
    fuzz::InputReader in(data, size);
    std::vector<int16_t> out(2 * 256);
    size_t mixed = 0;
    while (!in.rest().empty()) {
        const uint8_t kind = static_cast<uint8_t>(in.take(1));
        const uint16_t port = BASE + PORTS[in.take(1) % std::size(PORTS)];
        const uint8_t low = static_cast<uint8_t>(in.take(1));
        const uint8_t high = static_cast<uint8_t>(in.take(1));
        switch (kind % 4) {
            case 0: chip.out8(port, low); break;
            case 1: chip.out16(port, static_cast<uint16_t>(high << 8 | low)); break;
            case 2:
                chip.in8(port);
                chip.in16(port);
                break;
            default: {
                const size_t frames = std::min<size_t>(low + 1u, MIX_LIMIT - mixed);
                chip.mix(out.data(), frames);
                mixed += frames;
                break;
            }
        }
    }
    return 0;
}
