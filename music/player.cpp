// The playback engine: the timer interrupt handler with its tick clock, the row reader, and
// starting, stopping and switching songs.
#include "music/player.h"

#include <algorithm>

#include "music/card.h"
#include "music/engine.h"
#include "music/tables.h"

namespace music {

namespace {

constexpr uint8_t RESTART_LIMIT = 120;  // a restart position of 120 or more restarts at 0

bool is_tone_portamento(uint8_t effect) { return effect == 3 || effect == 5; }

// Note cut (ECy) and note delay (EDy) leave the frequency as it was on the row tick.
bool keeps_frequency(uint8_t effect, uint8_t param) {
    return effect < 7 || (effect == 0x0E && ((param >> 4) == 0x0C || (param >> 4) == 0x0D));
}

}  // namespace

// Takes one four-byte cell apart and updates the channel before its effect starts. The bytes 11 AC
// 2C 20 give sample 0x12 = 18, period 0x1AC = 428, effect C and parameter 20.
void channel_row_step(Music& m, ChannelState& ch, const uint8_t* cell) {
    ch.tick_start_volume = ch.volume;
    const uint8_t effect = cell[2] & 0x0F;
    // Sample numbers name slots 1..31; larger ones name no slot and count as no sample.
    const uint8_t s = static_cast<uint8_t>((cell[0] & 0xF0) | (cell[2] >> 4));
    if (s != 0 && s <= SAMPLE_SLOTS) {
        const SampleInfo& info = m.song.samples[s - 1];
        ch.previous_sample = ch.sample;
        ch.sample = s;
        ch.volume = std::min<uint8_t>(info.volume, 63);
        ch.trigger = TRIGGER_SAMPLE;
        ch.start_address = info.dram_start;
        ch.finetune = info.finetune & 0x0F;  // a finetune byte names one of the 16 rows
        ch.voice_mode = 0;
        ch.end_offset = info.length;
        ch.loop_start = info.loop_start;
        ch.loop_length = info.loop_length;
        if (ch.loop_length > 2) {
            ch.voice_mode = 8;
            // The sum is taken in 32 bits so that it can't wrap: 40000 + 30000 stays 70000 and
            // fails the test, where 16 bits would give 4464 and pass. A loop that runs past the
            // sample leaves the end at the sample's length.
            if (uint32_t{ch.loop_start} + ch.loop_length <= ch.end_offset)
                ch.end_offset = static_cast<uint16_t>(ch.loop_start + ch.loop_length);
        }
    }
    const uint16_t p = static_cast<uint16_t>((cell[0] & 0x0F) << 8 | cell[1]);
    if (p != 0) {
        // The sample part comes first so that the note uses the new sample's finetune; without a
        // sample number the channel's earlier finetune holds. Period 428 is note 12, which becomes
        // 453 in finetune row 8.
        ch.target_period = PERIOD_TABLE[ch.finetune][note_index(p)];
        // A delay of 0 ticks (ED0) counts as an ordinary note and starts here.
        const bool delayed = effect == 0x0E && (cell[3] >> 4) == 0x0D && (cell[3] & 0x0F) != 0;
        if (is_tone_portamento(effect)) {
            // the note only sets the portamento's target
        } else if (delayed) {
            ch.trigger = TRIGGER_NONE;  // started by the delay's tick action
        } else {
            ch.trigger = TRIGGER_NOTE;
            ch.vibrato_position = 0;
            ch.period = ch.target_period;
            ch.frequency = frequency_of(m, ch.period);
        }
    }
    ch.arpeggio_step = 0;
    ch.effect = effect;
    ch.param = cell[3];
    if (!keeps_frequency(ch.effect, ch.param)) ch.frequency = frequency_of(m, ch.period);
    effect_row_start(m, ch);
    ch.row_tick = 0;
}

void play_row(Music& m) {
    PlayerState& pl = m.player;
    const ModuleSong& song = m.song;
    pl.tick_countdown = pl.speed;
    // Any row from 64 on means the pattern is over, and the next one is taken from the order list.
    if (pl.row >= ROWS_PER_PATTERN) {
        // The order list has 128 entries; a longer song length plays those.
        const uint16_t length = std::min<uint16_t>(song.song_length, ORDER_ENTRIES);
        if ((pl.order_position & 0xFF) >= length)
            pl.order_position = song.restart_position < RESTART_LIMIT ? song.restart_position : 0;
        const uint8_t pattern = song.orders[pl.order_position & 0x7F];
        pl.row = pl.break_row;
        // Pattern 3 entered at row 10 gives 3 * 2048 + 10 * 32 = 6464.
        pl.row_offset = uint32_t{pattern} * PATTERN_BYTES + uint32_t{pl.break_row} * ROW_BYTES;
        // Cleared once used, so the next pattern starts at row 0 unless a new break row is set.
        pl.break_row = 0;
        // order_position moves on before the channels are stepped, so played_position keeps the
        // position of the row now sounding.
        pl.played_position = pl.order_position;
        pl.order_position = static_cast<uint16_t>(pl.order_position + 1);
    }
    pl.played_row = pl.row;
    pl.rows_played += 1;
    const uint8_t* row = song.patterns + pl.row_offset;
    for (int k = 0; k < CHANNEL_COUNT; ++k) channel_row_step(m, m.channels[k], row + 4 * k);
    pl.row = static_cast<uint16_t>(pl.row + 1);
    pl.row_offset += ROW_BYTES;
}

void play_effect_tick(Music& m) {
    for (ChannelState& ch : m.channels) {
        ch.tick_start_volume = ch.volume;
        ch.row_tick = static_cast<uint16_t>(ch.row_tick + 1);
        ch.arpeggio_step = static_cast<uint8_t>((ch.arpeggio_step + 1) % 3);
        // Effect 0 with parameter 0 is an empty effect; the counters above advance all the same.
        if (ch.effect == 0 && ch.param == 0) continue;
        effect_tick(m, ch);
    }
}

void song_tick(Music& m) {
    if (m.song.status != LOAD_OK || m.song.patterns == nullptr) return;
    PlayerState& pl = m.player;
    pl.tick_countdown = static_cast<uint16_t>(pl.tick_countdown - 1);
    // At speed 6 the countdown gives one row tick followed by five effect ticks.
    if (pl.tick_countdown == 0) play_row(m);
    else play_effect_tick(m);
}

void rewind_song(Music& m) {
    // A row past the pattern's end makes play_row fetch order 0, and the countdown of 1 below
    // makes that happen on the very next tick.
    m.player.row = ROWS_PER_PATTERN;
    m.player.order_position = 0;
    m.player.rows_played = 0;
    m.player.speed = 6;
    m.player.tick_countdown = 1;
}

void start_playback(Music& m) {
    platform::Pc& pc = m.pc;
    PlayerState& pl = m.player;
    // Interrupts stay off until the handler, the divisor and the tick clock are all set, or the
    // handler could run on a half-prepared state.
    pc.disable_interrupts();
    pl.chain_countdown = CHAIN_INTERVAL;
    for (ChannelState& ch : m.channels) {
        ch.frequency = 0;
        ch.volume = 0;
    }
    pl.saved_timer_handler = pc.hook_timer_interrupt({&music_interrupt, &m});
    pc.set_timer_divisor(TIMER_DIVISOR);
    pl.tick_step = START_TICK_STEP;
    pl.tick_phase = 0;
    pl.since_tick = 20;  // no voice update before the first tick
    write_mix_control(m, MIX_MUSIC_ON);
    pc.enable_interrupts();
}

void stop_playback(Music& m) {
    platform::Pc& pc = m.pc;
    pc.disable_interrupts();
    write_mix_control(m, MIX_MUSIC_OFF);
    pc.set_timer_divisor(0);  // 65536: the timer's normal 18.2 Hz
    pc.unhook_timer_interrupt(m.player.saved_timer_handler);
    pc.enable_interrupts();
    // Done after unhooking, so that no voice update from the handler can follow the silencing.
    silence_voices(m, MIXED_VOICES);
}

Music::~Music() {
    // After stop_playback the vector is no longer this object's and nothing is left to do.
    // Otherwise it must be unhooked here, or the next timer interrupt would use a destroyed Music.
    if (pc.timer_vector() != platform::InterruptVector{&music_interrupt, this}) return;
    pc.disable_interrupts();
    pc.unhook_timer_interrupt(player.saved_timer_handler);
    pc.enable_interrupts();
}

void music_interrupt(void* context) {
    Music& m = *static_cast<Music*>(context);
    platform::Pc& pc = m.pc;
    PlayerState& pl = m.player;
    pc.end_of_interrupt();
    pc.enable_interrupts();
    pl.since_tick = static_cast<uint16_t>(pl.since_tick + 1);
    const uint32_t before = pl.tick_phase;
    pl.tick_phase += pl.tick_step;
    // The phase is a 32-bit fraction of a tick, and its wrap past zero marks a song tick. A step
    // of 0x40000000 wraps on every fourth interrupt, so a larger step means a faster song.
    if (pl.tick_phase < before) {
        pl.since_tick = 0;
        song_tick(m);
    } else if (pl.since_tick == VOICE_UPDATE_DELAY) {
        // Voices are updated once, VOICE_UPDATE_DELAY interrupts after the tick; a tick that comes
        // sooner resets the count and skips that update.
        update_voices(m);
    }
    // The previous handler gets one call in CHAIN_INTERVAL interrupts, as the timer now runs at
    // the player's own rate.
    if (--pl.chain_countdown == 0) {
        pl.chain_countdown = CHAIN_INTERVAL;
        pc.chain_timer_interrupt(pl.saved_timer_handler);
    }
}

void switch_song(Music& m, uint32_t offset) {
    if (!m.available) return;
    stop_playback(m);
    free_song(m);
    init_card(m, m.card_port);
    // The status isn't tested here: after a failed load the interrupt still runs, but song_tick
    // returns without playing a row.
    load_song(m, SONG_FILE, offset);
    start_playback(m);
}

}  // namespace music
