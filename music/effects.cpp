// The effects of the pattern cells: what each effect does on the tick that reads its row and on
// the other ticks of the row.
#include <algorithm>

#include "music/engine.h"
#include "music/tables.h"

namespace music {

namespace {

constexpr uint8_t TOP_VOLUME = 63;

uint16_t min_period(const ChannelState& ch) { return PERIOD_TABLE[ch.finetune][NOTE_COUNT - 1]; }
uint16_t max_period(const ChannelState& ch) { return PERIOD_TABLE[ch.finetune][0]; }

void set_frequency(const Music& m, ChannelState& ch) { ch.frequency = frequency_of(m, ch.period); }

void slide_up(const Music& m, ChannelState& ch, int amount) {
    const int p = ch.period - amount;
    ch.period = p < min_period(ch) ? min_period(ch) : static_cast<uint16_t>(p);
    set_frequency(m, ch);
}

void slide_down(const Music& m, ChannelState& ch, int amount) {
    ch.period = static_cast<uint16_t>(std::min(ch.period + amount, int{max_period(ch)}));
    set_frequency(m, ch);
}

void volume_up(ChannelState& ch, int amount) {
    ch.volume = static_cast<uint8_t>(std::min(ch.volume + amount, int{TOP_VOLUME}));
}

void volume_down(ChannelState& ch, int amount) {
    ch.volume = static_cast<uint8_t>(std::max(ch.volume - amount, 0));
}

void tone_portamento(const Music& m, ChannelState& ch, uint8_t speed) {
    const uint16_t target = ch.target_period;
    if (ch.period < target)
        ch.period = static_cast<uint16_t>(std::min(ch.period + speed, int{target}));
    else if (ch.period > target)
        ch.period = static_cast<uint16_t>(std::max(ch.period - speed, int{target}));
    set_frequency(m, ch);
}

// Moves the vibrato's phase by step and plays the period bent by up to depth x 2 (up first):
// the frequency changes, the period stays.
void vibrato(const Music& m, ChannelState& ch, uint8_t depth, uint8_t step) {
    ch.vibrato_position = static_cast<uint8_t>(ch.vibrato_position + step);
    const int i = (ch.vibrato_position >> 2) & 31;
    const int delta = (VIBRATO_TABLE[i] * depth) >> 7;
    const int v = ch.vibrato_position < 128 ? ch.period - delta : ch.period + delta;
    ch.frequency = frequency_of(
        m, static_cast<uint16_t>(std::clamp(v, int{min_period(ch)}, int{max_period(ch)})));
}

// The volume slide inside effects 5 and 6: both nibbles count.
void combined_volume_slide(ChannelState& ch) {
    const int v = ch.volume + (ch.param >> 4) - (ch.param & 0x0F);
    ch.volume = static_cast<uint8_t>(std::clamp(v, 0, int{TOP_VOLUME}));
}

void set_speed_or_tempo(Music& m, uint8_t xx) {
    PlayerState& pl = m.player;
    if (xx == 0) return;
    if (xx < 32) {
        pl.speed = xx;
        pl.tick_countdown = xx;
        return;
    }
    const uint64_t ticks_per_second = 2u * xx / 5u;
    pl.tick_step = static_cast<uint32_t>((ticks_per_second << 32) / 1000u);
}

void extended_row_start(const Music& m, ChannelState& ch, uint8_t sub, uint8_t y) {
    switch (sub) {
        case 0x1: slide_up(m, ch, y); break;
        case 0x2: slide_down(m, ch, y); break;
        case 0xA: volume_up(ch, y); break;
        case 0xB: volume_down(ch, y); break;
        default: break;
    }
}

void extended_tick(const Music& m, ChannelState& ch, uint8_t sub, uint8_t y) {
    if (ch.row_tick != y) return;
    switch (sub) {
        case 0x9:  // retrigger
            ch.row_tick = 0;
            ch.trigger = TRIGGER_NOTE;
            break;
        case 0xC:  // note cut
            ch.period = 0;
            ch.frequency = 0;
            break;
        case 0xD:  // note delay: the held note starts now
            ch.trigger = TRIGGER_NOTE;
            ch.vibrato_position = 0;
            ch.period = ch.target_period;
            set_frequency(m, ch);
            break;
        default: break;
    }
}

}  // namespace

void effect_row_start(Music& m, ChannelState& ch) {
    const uint8_t xx = ch.param, x = xx >> 4, y = xx & 0x0F;
    PlayerState& pl = m.player;
    switch (ch.effect) {
        case 0x0: {  // arpeggio: the note is found in the channel's own finetune row
            const PeriodRow& row = PERIOD_TABLE[ch.finetune];
            const int n = note_in_row(row, ch.period);
            ch.arpeggio_periods = {row[n], row[std::min(n + x, NOTE_COUNT - 1)],
                                   row[std::min(n + y, NOTE_COUNT - 1)]};
            break;
        }
        case 0x3:  // tone portamento: 0 goes on at the remembered speed
            if (xx != 0) ch.porta_speed = xx;
            ch.param = ch.porta_speed;
            break;
        case 0x4: {  // vibrato: a zero nibble goes on with the remembered depth or speed
            if (y != 0) ch.vibrato_depth = y;
            if (x != 0) ch.vibrato_speed = static_cast<uint8_t>(x << 4);
            ch.param = static_cast<uint8_t>(ch.vibrato_speed + ch.vibrato_depth);
            break;
        }
        case 0x9: {  // sample offset, kept inside the sample
            uint32_t o = uint32_t{xx} << 8;
            if (o >= ch.end_offset) o = ch.end_offset > 0 ? ch.end_offset - 1u : 0u;
            ch.sample_offset = static_cast<uint16_t>(o);
            break;
        }
        case 0xB:  // position jump
            pl.row = 63;
            pl.order_position = static_cast<uint16_t>((pl.order_position & 0xFF00) | xx);
            break;
        case 0xC: ch.volume = xx >= 64 ? TOP_VOLUME : xx; break;
        case 0xD: {  // pattern break, the parameter read as two decimal digits
            const uint8_t v = xx >= 0x64 ? 0x63 : xx;
            pl.row = 63;
            pl.break_row = static_cast<uint8_t>(std::min(10 * (v >> 4) + (v & 0x0F), 63));
            break;
        }
        case 0xE: extended_row_start(m, ch, x, y); break;
        case 0xF: set_speed_or_tempo(m, xx); break;
        default: break;
    }
}

void effect_tick(Music& m, ChannelState& ch) {
    const uint8_t xx = ch.param, x = xx >> 4, y = xx & 0x0F;
    switch (ch.effect) {
        case 0x0: ch.frequency = frequency_of(m, ch.arpeggio_periods[ch.arpeggio_step]); break;
        case 0x1: slide_up(m, ch, xx); break;
        case 0x2: slide_down(m, ch, xx); break;
        case 0x3: tone_portamento(m, ch, xx); break;
        case 0x4: vibrato(m, ch, xx & 0x0F, static_cast<uint8_t>((xx >> 4) * 4)); break;
        case 0x5:
            combined_volume_slide(ch);
            tone_portamento(m, ch, ch.porta_speed);
            break;
        case 0x6:
            combined_volume_slide(ch);
            vibrato(m, ch, ch.vibrato_depth, static_cast<uint8_t>((ch.vibrato_speed >> 4) * 4));
            break;
        case 0xA:
            if (x != 0) volume_up(ch, x);
            else volume_down(ch, y);
            break;
        case 0xE: extended_tick(m, ch, x, y); break;
        default: break;
    }
}

}  // namespace music
