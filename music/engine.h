// The parts of the playback engine that music_interrupt runs on a song tick, open to the
// renderer and the tests so that they can step a song tick by tick.
#pragma once

#include <cstdint>

#include "music/music.h"

namespace music {

// One song tick: nothing unless a song is loaded; a row every speed ticks, effects otherwise.
void song_tick(Music& m);
void play_row(Music& m);
void play_effect_tick(Music& m);
// Takes over one channel's 4-byte cell of the row.
void channel_row_step(Music& m, ChannelState& ch, const uint8_t* cell);

// The effect of the channel's row (effect, param), on the row tick and on the other ticks.
void effect_row_start(Music& m, ChannelState& ch);
void effect_tick(Music& m, ChannelState& ch);

// FrequencyTable[period].
inline uint16_t frequency_of(const Music& m, uint16_t period) {
    const auto& table = m.card.frequency_table;
    return period < table.size() ? table[period] : 0;
}

}  // namespace music
