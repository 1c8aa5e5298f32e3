// The voice update: hands the 8 channels to card voices 0..7, four interrupts after each tick.
#include <algorithm>

#include "music/card.h"
#include "music/player.h"

namespace music {

namespace {

constexpr uint8_t VOICE_CONTROL = 0x00, FREQUENCY = 0x01, LOOP_START = 0x02, END = 0x04;
constexpr uint8_t RAMP_START = 0x07, RAMP_END = 0x08, VOLUME = 0x09, POSITION = 0x0A;
constexpr uint8_t VOLUME_CONTROL = 0x0D, READ_POSITION = 0x8A;
constexpr uint8_t VOICE_STOPPED = 3, RAMP_STOPPED = 3, RAMP_UP = 0x00, RAMP_DOWN = 0x40;

// Writes card address start + offset to a register pair (high part, then low part).
void write_address(Music& m, uint8_t high_reg, uint32_t start, uint32_t offset) {
    const uint32_t a = start + offset;
    write_reg16(m, high_reg, address_high(a));
    write_reg16(m, static_cast<uint8_t>(high_reg + 1), address_low(a));
}

void place_sample_ends(Music& m, ChannelState& ch) {
    write_address(m, END, ch.start_address, ch.end_offset);
    write_address(m, LOOP_START, ch.start_address, ch.loop_start);
    ch.ends_on_card = true;
}

// The byte of its old sample that the voice is playing, as an offset to carry into the new
// sample (kept below its end). A channel that had no sample before carries nothing.
uint16_t carried_offset(Music& m, const ChannelState& ch) {
    if (ch.previous_sample == 0 || ch.previous_sample > SAMPLE_SLOTS) return 0;
    const uint16_t high = read_reg16(m, READ_POSITION);
    const uint16_t low = read_reg16(m, READ_POSITION + 1);
    const uint16_t position = static_cast<uint16_t>(high * 128 + ((low >> 9) & 0x7F));
    const uint16_t old_start =
        static_cast<uint16_t>(m.song.samples[ch.previous_sample - 1].dram_start);
    uint16_t o = static_cast<uint16_t>(position - old_start);
    if (o >= ch.end_offset) o = ch.end_offset > 0 ? static_cast<uint16_t>(ch.end_offset - 1) : 0;
    return o;
}

void place_voice(Music& m, ChannelState& ch) {
    const bool new_sample = ch.sample != ch.previous_sample;
    switch (ch.trigger) {
        case TRIGGER_NOTE:
            write_reg8(m, VOICE_CONTROL, VOICE_STOPPED);
            card_delay(m);
            write_address(m, POSITION, ch.start_address, ch.sample_offset);
            card_delay(m);
            // The end and loop addresses on the card serve a note of the same sample again.
            if (new_sample || !ch.ends_on_card) {
                place_sample_ends(m, ch);
                write_reg8(m, VOICE_CONTROL, VOICE_STOPPED);
            }
            break;
        case TRIGGER_SAMPLE:
            // A new sample without a note goes on at the same place in the new sample.
            if (!new_sample) break;
            {
                const uint16_t o = carried_offset(m, ch);
                if (ch.sample_offset == 0) ch.sample_offset = o;
            }
            write_address(m, POSITION, ch.start_address, ch.sample_offset);
            card_delay(m);
            place_sample_ends(m, ch);
            write_reg8(m, VOICE_CONTROL, ch.voice_mode);
            card_delay(m);
            break;
        default:
            if (ch.sample_offset != 0) {
                write_address(m, POSITION, ch.start_address, ch.sample_offset);
                card_delay(m);
            }
            break;
    }
}

uint16_t card_volume(uint8_t volume) {
    return VOLUME_TABLE[std::min((volume * MASTER_VOLUME + 32) / 64, 63)];
}

// Sets the voice's volume: at once when the card volume's high byte stays, else as a ramp
// from the voice's current volume.
void set_volume(Music& m, const ChannelState& ch) {
    const uint16_t old_volume = card_volume(ch.tick_start_volume);
    const uint16_t new_volume = card_volume(ch.volume);
    write_reg8(m, VOLUME_CONTROL, RAMP_STOPPED);
    if ((old_volume >> 8) == (new_volume >> 8)) {
        write_reg16(m, VOLUME, new_volume);
        return;
    }
    write_reg8(m, RAMP_START, static_cast<uint8_t>(std::min(old_volume, new_volume) >> 8));
    write_reg8(m, RAMP_END, static_cast<uint8_t>(std::max(old_volume, new_volume) >> 8));
    write_reg8(m, VOLUME_CONTROL, old_volume < new_volume ? RAMP_UP : RAMP_DOWN);
}

}  // namespace

void update_voices(Music& m) {
    for (uint8_t k = 0; k < CHANNEL_COUNT; ++k) {
        ChannelState& ch = m.channels[k];
        pick_voice(m, k);
        place_voice(m, ch);
        set_volume(m, ch);
        write_reg16(m, FREQUENCY, ch.frequency);
    }
    // All of the tick's new notes start together, once every voice is set up.
    for (uint8_t k = 0; k < CHANNEL_COUNT; ++k) {
        ChannelState& ch = m.channels[k];
        pick_voice(m, k);
        if (ch.trigger == TRIGGER_NOTE) {
            write_reg8(m, VOICE_CONTROL, ch.voice_mode);
            card_delay(m);
        }
        ch.trigger = TRIGGER_NONE;
        ch.sample_offset = 0;
    }
}

}  // namespace music
