// A preview mixer for composing: plays a module as the magazine's player does (rows, ticks,
// effects, the card's logarithmic volumes and pan positions) straight into stereo samples,
// without the sound card, so songs can be listened to and measured while they are written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace issue::music {

// Renders `seconds` of the 8-channel module at `rate` frames per second: interleaved left and
// right, full scale 1.0 (the card's output clips there). Finetunes other than 0 play as 0.
std::vector<float> render_preview(const uint8_t* module, size_t size, double seconds,
                                  int rate = 44100);

}  // namespace issue::music
