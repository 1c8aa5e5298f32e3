// A PC used for a while and then reset is the PC that a new one of the same settings is: in all
// that the programs and the hosts can see, and in what its services do next.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/gf1.h"
#include "tests/support/test_pc.h"

namespace {

using platform::Pc;

struct MarkDevice : platform::PortDevice {
    uint8_t in8(uint16_t) override { return 0x5A; }
    void out8(uint16_t, uint8_t) override {}
};

void count_tick(void* ticks) { ++*static_cast<int*>(ticks); }

// Everything the PC shows without being changed by the looking, as bytes.
std::vector<uint8_t> observe(Pc& pc) {
    std::vector<uint8_t> out;
    auto put = [&](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    };
    auto value = [&](auto v) { put(&v, sizeof v); };
    value(pc.video_mode());
    value(pc.text_rows());
    value(pc.cursor_row());
    value(pc.cursor_column());
    value(pc.cursor_visible());
    value(pc.cursor_start());
    value(pc.cursor_end());
    put(pc.text_memory(), platform::TEXT_MEMORY_BYTES);
    put(pc.video_memory(), platform::VIDEO_MEMORY_BYTES + 65536);
    put(pc.dac().data(), pc.dac().size());
    value(pc.window_base());
    value(pc.frame_count());
    value(pc.bios_ticks());
    value(pc.showing_stored_screen());
    value(pc.key_buffer_size());
    value(pc.read_scan_port());
    value(pc.timer_divisor());
    value(pc.timer_vector().handler);
    value(pc.ems_present());
    value(pc.ems_free_pages());
    value(pc.ems_page_frame());
    for (uint8_t page = 0; page < 4; ++page)
        put(pc.ems_physical_page(page), platform::EMS_PAGE_BYTES);
    const platform::MouseState mouse = pc.mouse_get_state();
    value(mouse.buttons);
    value(mouse.x);
    value(mouse.y);
    put(pc.memory(0), 1 << 20);
    put(pc.read_environment().data(), pc.read_environment().size());
    value(pc.get_interrupt_vector(0x67).segment);
    value(pc.sound_chip() != nullptr);
    if (platform::Gf1* chip = pc.sound_chip()) {
        const platform::Gf1::MixState state = chip->mix_state();
        for (const platform::Gf1::Voice& v : state.voices) {
            for (auto field :
                 {uint64_t{v.control}, uint64_t{v.frequency}, uint64_t{v.loop_start},
                  uint64_t{v.end}, uint64_t{v.ramp_rate}, uint64_t{v.ramp_start},
                  uint64_t{v.ramp_end}, uint64_t{v.volume}, v.position, uint64_t{v.pan},
                  uint64_t{v.ramp_control}, uint64_t{v.ramp_clock}, v.step})
                value(field);
        }
        value(state.active_voices);
        value(state.running);
        value(state.output_on);
        put(&state.dc, sizeof state.dc);
        put(chip->card_memory(), platform::GF1_MEMORY_BYTES + 1);  // with the copy of byte 0
    }
    for (uint16_t port : {0x20, 0x40, 0x100, 0x240, 0x246, 0x342, 0x343, 0x347})
        value(pc.ports().in8(port));
    return out;
}

// What the services do next, the same calls on both PCs: the handles, blocks and pages they
// give out, the keys they read, the sound and the timer ticks of a tenth of a second.
std::vector<uint8_t> probe(Pc& pc) {
    std::vector<uint8_t> out;
    auto value = [&](auto v) {
        const auto* b = reinterpret_cast<const uint8_t*>(&v);
        out.insert(out.end(), b, b + sizeof v);
    };
    value(pc.open_file("data.bin", platform::ACCESS_READ).value_or(0));
    value(pc.create_file("made.bin").value_or(0));
    value(pc.allocate_memory(100).value_or(0));
    value(pc.resize_program_memory(0x1000));
    if (const auto handle = pc.ems_allocate(3)) {
        for (uint8_t page = 0; page < 3; ++page) {
            value(pc.ems_map_page(page, page, *handle));
            const uint8_t* bytes = pc.ems_physical_page(page);
            out.insert(out.end(), bytes, bytes + platform::EMS_PAGE_BYTES);
        }
    }
    pc.disable_interrupts();  // not held from before the reset
    pc.enable_interrupts();
    value(pc.mouse_reset());
    pc.key_event(0x1E);
    value(pc.key_buffer_size());
    value(pc.read_key().character);
    if (platform::Gf1* chip = pc.sound_chip()) {
        // The chip's registers, then a data word's high byte alone (it takes the low byte
        // written last) and a card memory byte, where the selects and the address point; then
        // the chip run, its output on unless the mix control turns it off.
        const uint16_t base = chip->base_port();
        for (uint8_t r : {0x41, 0x43, 0x44, 0x45, 0x49, 0x4C, 0x8E}) {
            chip->out8(base + platform::GF1_REGISTER_SELECT, r);
            value(chip->in16(base + platform::GF1_DATA_LOW));
        }
        chip->out8(base + platform::GF1_REGISTER_SELECT, 0x01);
        chip->out8(base + platform::GF1_DATA_HIGH, 0x12);
        chip->out8(base + platform::GF1_DRAM_DATA, 0x5A);
        value(chip->mix_state().voices[0].frequency);
        chip->out8(base + platform::GF1_REGISTER_SELECT, 0x4C);  // running: is the output on?
        chip->out8(base + platform::GF1_DATA_HIGH, 0x03);
        value(chip->mix_state().output_on);
        for (size_t at = 0; at < platform::GF1_MEMORY_BYTES; ++at) {
            if (chip->card_memory()[at] != 0) value(at);
        }
    }
    std::vector<int16_t> sound(2 * platform::AUDIO_RATE / 10);
    pc.render_audio(sound.data(), platform::AUDIO_RATE / 10);
    for (int16_t s : sound) value(s);
    value(pc.bios_ticks());
    return out;
}

// What the sound chip was left to mix into before the reset: a block mixed but staged, and
// frames not mixed yet. Nothing may be written into them after the reset.
struct LeftToMix {
    std::vector<int16_t> staged = std::vector<int16_t>(2 * 300, 0x7777);
    std::vector<int16_t> pending = std::vector<int16_t>(2 * 200, 0x7777);
};

// Uses every service, leaving something behind in each.
void use(Pc& pc, int& ticks, LeftToMix& left) {
    pc.open_file("data.bin", platform::ACCESS_READ);
    const auto made = pc.create_file("left.bin");  // left open: never put in place
    ASSERT_TRUE(made);
    pc.write_file(*made, reinterpret_cast<const uint8_t*>("abc"), 3);
    ASSERT_TRUE(pc.resize_program_memory(0x2000));
    const auto block = pc.allocate_memory(0x100);
    ASSERT_TRUE(block);
    std::memset(pc.memory(*block), 0x11, 0x1000);
    pc.print_string("printed\r\n$");
    pc.set_cursor_position(3, 4);
    pc.crtc_write(0x0A, 0x20);
    pc.set_video_mode(0x13);
    std::memset(pc.vga13_screen(), 0x22, 64000);
    pc.vbe_set_mode(0x101);
    pc.vbe_set_window(5);
    std::memset(pc.window(), 0x33, 65536);
    pc.dac_write(7, 1, 2, 3);
    pc.wait_retrace();
    pc.key_event(0x2A);  // shift held
    pc.key_event(0x1E);
    pc.key_event(0xE0);  // a prefix waiting for its code
    if (const auto handle = pc.ems_allocate(5)) {
        ASSERT_TRUE(pc.ems_map_page(1, 2, *handle));
        std::memset(pc.ems_physical_page(1), 0x44, platform::EMS_PAGE_BYTES);
    }
    std::memset(pc.ems_physical_page(2), 0x55, platform::EMS_PAGE_BYTES);  // the unmapped page
    pc.mouse_reset();
    pc.mouse_set_range(0, 10, 20);
    pc.mouse_motion(7, 9);
    pc.mouse_buttons(1);
    std::vector<int16_t> sound(2 * 4800);
    pc.render_audio(sound.data(), 4800);  // the BIOS handler counts its ticks
    pc.hook_timer_interrupt({&count_tick, &ticks});
    pc.set_timer_divisor(1193);
    if (platform::Gf1* chip = pc.sound_chip()) {
        // a voice playing a loop of card memory
        auto& bus = pc.ports();
        const uint16_t base = chip->base_port();
        bus.out8(base + platform::GF1_REGISTER_SELECT, 0x4C);
        bus.out8(base + platform::GF1_DATA_HIGH, 0x03);
        bus.out8(base + platform::GF1_REGISTER_SELECT, 0x44);
        bus.out8(base + platform::GF1_DATA_HIGH, 0);
        bus.out8(base + platform::GF1_DRAM_DATA, 0x70);
        bus.out8(base + platform::GF1_VOICE_SELECT, 0);
        bus.out8(base + platform::GF1_REGISTER_SELECT, 0x09);
        bus.out16(base + platform::GF1_DATA_LOW, 0xF000);
        bus.out8(base + platform::GF1_REGISTER_SELECT, 0x01);
        bus.out16(base + platform::GF1_DATA_LOW, 0x0400);
        bus.out8(base + platform::GF1_REGISTER_SELECT, 0x04);
        bus.out16(base + platform::GF1_DATA_LOW, 0x0001);
        bus.out8(base + platform::GF1_REGISTER_SELECT, 0x00);
        bus.out8(base + platform::GF1_DATA_HIGH, 0x08);
    }
    if (platform::Gf1* chip = pc.sound_chip()) {
        // Straight to the chip (the marks cover its selects on the bus): output on, 20 voices,
        // every global register written, voice 3 playing a loop with the high-pass at work.
        const uint16_t base = chip->base_port();
        auto reg = [&](uint8_t r, uint16_t word) {
            chip->out8(base + platform::GF1_REGISTER_SELECT, r);
            chip->out16(base + platform::GF1_DATA_LOW, word);
        };
        chip->out8(base + platform::GF1_MIX_CONTROL, 0x00);
        reg(0x4C, 0x0300);
        reg(0x0E, 0xD300);
        reg(0x41, 0x2100);
        reg(0x45, 0x0400);
        reg(0x49, 0x0100);
        for (const uint32_t address : {0x00000u, 0x12345u}) {  // byte 0 has its copy at the end
            reg(0x44, static_cast<uint16_t>(address >> 8 & 0xFF00));
            reg(0x43, static_cast<uint16_t>(address));
            chip->out8(base + platform::GF1_DRAM_DATA, 0x31);
        }
        chip->out8(base + platform::GF1_VOICE_SELECT, 3);
        reg(0x0C, 0x0300);
        reg(0x09, 0xE000);
        reg(0x01, 0x0800);
        reg(0x0A, 0x0009);  // position 12345h
        reg(0x0B, 0x1A00);
        reg(0x02, 0x0009);  // loop 12345h..12370h
        reg(0x03, 0x1A00);
        reg(0x04, 0x0009);
        reg(0x05, 0x2E00);
        reg(0x00, 0x0800);
        chip->use_mix_path(platform::gf1_mixer::Path::plain);
    }
    pc.render_audio(sound.data(), 4800);
    if (platform::Gf1* chip = pc.sound_chip()) {
        chip->mix_later(left.staged.data(), 300);
        // Mixes them, the last block staged; then a register and a low data byte left selected.
        chip->out8(chip->base_port() + platform::GF1_VOICE_SELECT, 5);
        chip->out8(chip->base_port() + platform::GF1_REGISTER_SELECT, 0x01);
        chip->out8(chip->base_port() + platform::GF1_DATA_LOW, 0x99);
        chip->mix_later(left.pending.data(), 200);
    }
    pc.disable_interrupts();  // left disabled, as a program stopped in the middle leaves it
}

TEST(PcReset, AUsedPcResetIsANewPc) {
    platform::MachineProfile plain;
    platform::MachineProfile bare;
    bare.emm = bare.mouse = bare.gus = false;
    bare.granularity = 4;
    for (const platform::MachineProfile& profile : {plain, bare}) {
        test_support::TestPc used(profile, {"PATH=C:\\", "ULTRASND=240,3,3,5,5"});
        used.dir.write("data.bin", {1, 2, 3});
        MarkDevice mark;
        used.pc->ports().attach(0x100, 0x100, &mark);
        used.pc->ports().attach(0x342, 0x343, &mark);  // over the card's voice select
        int ticks = 0;
        LeftToMix left;
        use(*used.pc, ticks, left);
        ASSERT_GT(ticks, 0);
        const LeftToMix before_reset = left;
        used.pc->reset();

        test_support::TestPc fresh(profile, {"PATH=C:\\", "ULTRASND=240,3,3,5,5"});
        fresh.dir.write("data.bin", {1, 2, 3});
        EXPECT_TRUE(observe(*used.pc) == observe(*fresh.pc)) << profile.emm;
        // The file left open was let go: not put in place, and no temporary file stays.
        EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(used.dir.path()),
                                   std::filesystem::directory_iterator()));
        const int ticks_before = ticks;
        EXPECT_TRUE(probe(*used.pc) == probe(*fresh.pc)) << profile.emm;
        EXPECT_EQ(ticks_before, ticks);  // the old handler is off the vector
        EXPECT_EQ(before_reset.staged, left.staged) << profile.gus;
        EXPECT_EQ(before_reset.pending, left.pending) << profile.gus;
    }
}

}  // namespace
