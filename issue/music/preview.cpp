/*
 * Turns a stored module into interleaved stereo floats by running a tick-driven player beside a
 * per-frame mixer. render_preview parses the bytes, then for each output frame runs Player::tick
 * when one is due and Player::mix once. A tick reads a row or advances the running effects, which
 * change the channel records; update_voice then hands notes, samples, offsets and volume to the
 * voice half of each Channel. mix reads that half plus the frequency, so a tick has to come before
 * the first frame.
 */
#include "issue/music/preview.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "issue/music/module.h"

namespace issue::music {

namespace {

// Indexed by Channel::volume, so a volume has to stay within 0..63: each write to it clamps there,
// and a sample volume of 64 plays as 63.
constexpr std::array<uint16_t, 64> CARD_VOLUMES = {
    0x4E20, 0x98D0, 0xA1A0, 0xA6A0, 0xABA0, 0xB010, 0xB280, 0xB4A0, 0xB700, 0xB930, 0xBB50,
    0xBD90, 0xBFB0, 0xC0D0, 0xC1E0, 0xC300, 0xC3F0, 0xC500, 0xC610, 0xC6F0, 0xC7E0, 0xC8E0,
    0xC9E0, 0xCAF0, 0xCBC0, 0xCCE0, 0xCDC0, 0xCEB0, 0xCFA0, 0xD040, 0xD0C0, 0xD150, 0xD1A0,
    0xD230, 0xD2C0, 0xD320, 0xD380, 0xD410, 0xD480, 0xD4E0, 0xD550, 0xD5C0, 0xD630, 0xD6A0,
    0xD720, 0xD790, 0xD810, 0xD890, 0xD900, 0xD990, 0xD9D0, 0xDA50, 0xDAD0, 0xDB20, 0xDBB0,
    0xDBF0, 0xDC80, 0xDCD0, 0xDD60, 0xDDB0, 0xDE40, 0xDE90, 0xDF30, 0xDF80};
constexpr std::array<int, 8> PANS = {6, 6, 9, 9, 9, 9, 6, 6};
constexpr std::array<uint8_t, 32> VIBRATO = {0,   25,  50,  74,  98,  120, 142, 162,
                                             180, 197, 212, 225, 236, 244, 250, 254,
                                             255, 254, 250, 244, 236, 225, 212, 197,
                                             180, 162, 142, 120, 98,  74,  50,  25};
constexpr uint16_t MIN_PERIOD = 113, MAX_PERIOD = 856;

// The top four bits are an exponent and the next eight a fraction: 0xDF80 splits into e = 13 and m
// = 248, so 2^-3 x 1.97 = 0.246.
double card_gain(uint16_t word) {
    const int e = word >> 12, m = (word >> 4) & 0xFF;
    return std::exp2(e - 16) * (1.0 + m / 256.0);
}

// Converts a period to pitch units of 30.30 samples per second, rounded to nearest: period 214
// gives q = 16726 and the word 552. The early return also keeps period 0, which a note cut leaves
// behind, away from the division.
uint16_t frequency_word(uint16_t period) {
    if (period < 108) return 0;
    const uint32_t q = 3579364u / period;
    return static_cast<uint16_t>((q * 100 + 1515) / 3030);
}

// NOTE_PERIODS falls as the index rises, so scanning down from 35 finds the highest note whose
// period is not below the given one. A period between two notes takes the lower note: 220 gives
// 23, not C-3 at 24.
int note_index(uint16_t period) {
    for (int n = 35; n >= 0; --n)
        if (NOTE_PERIODS[n] >= period) return n;
    return 0;
}

struct Slot {
    const int8_t* data = nullptr;
    uint16_t length = 0, loop_start = 0, loop_length = 0;
    uint8_t volume = 0;
};

struct Channel {
    // What the tick work sets (the channel record of the player).
    int sample = 0;
    uint16_t period = 0, target = 0, frequency = 0, end_offset = 0, loop_start = 0;
    bool loops = false;
    int volume = 0;
    uint8_t effect = 0, param = 0, vib_pos = 0, vib_depth = 0, vib_speed = 0, porta = 0;
    int row_tick = 0, arp_step = 0;
    std::array<uint16_t, 3> arp{};
    bool note = false, sample_change = false;
    uint16_t offset = 0;
    // What the voice plays.
    const int8_t* data = nullptr;
    uint16_t voice_end = 0, voice_loop = 0;
    bool voice_loops = false, running = false;
    double pos = 0, gain = 0, gain_target = 0;
};

// Keeps a reference to the module file and pointers into its sample data, so the file has to
// outlive the player unchanged. countdown_ = 1 and row_ = 64 make the first tick load order
// position 0 and play a row of it.
class Player {
public:
    explicit Player(const ModuleFile& f) : f_(f) {
        for (int i = 0; i < SLOT_COUNT; ++i) {
            const auto& s = f.slots[i];
            Slot& d = slots_[i];
            d.data = s.data.data();
            d.length = static_cast<uint16_t>(s.length_words > 2 ? 2 * s.length_words : 0);
            d.volume = s.volume;
            uint16_t st = static_cast<uint16_t>(2 * s.loop_start_words);
            uint16_t ln = static_cast<uint16_t>(2 * s.loop_length_words);
            if (st + ln > d.length) ln = static_cast<uint16_t>(d.length - st);
            d.loop_start = st;
            d.loop_length = ln;
        }
    }

    double tick_hz = 50;

    void tick() {
        if (--countdown_ == 0)
            play_row();
        else
            for (Channel& c : ch_) effect_tick(c);
        for (Channel& c : ch_) update_voice(c);
    }

    void mix(float& left, float& right, int rate) {
        double l = 0, r = 0;
        for (int k = 0; k < 8; ++k) {
            Channel& c = ch_[k];
            // The gain closes 2 percent of the remaining distance per frame, nearly two thirds of
            // it within 50 frames, so volume changes do not click.
            c.gain += (c.gain_target - c.gain) * 0.02;
            if (!c.running || !c.data) continue;
            const int i = static_cast<int>(c.pos);
            const double frac = c.pos - i;
            const double a = c.data[std::min<int>(i, c.voice_end - 1)];
            // At the last sample b repeats it, so interpolation does not read past voice_end.
            const double b = i + 1 < c.voice_end ? c.data[i + 1] : c.data[c.voice_end - 1];
            const double v = (a + (b - a) * frac) / 128.0 * c.gain;
            const double theta = PANS[k] / 14.0 * 1.5707963267948966;
            l += v * std::cos(theta);
            r += v * std::sin(theta);
            c.pos += c.frequency * 30.30 / rate;
            if (c.pos >= c.voice_end) {
                // Carrying the overshoot into the loop keeps the pitch steady: with end 1000 and
                // loop start 600, position 1000.3 becomes 600.3.
                if (c.voice_loops && c.voice_end > c.voice_loop)
                    c.pos = c.voice_loop + std::fmod(c.pos - c.voice_end, c.voice_end - c.voice_loop);
                else
                    c.running = false;
            }
        }
        left = static_cast<float>(l);
        right = static_cast<float>(r);
    }

private:
    void play_row() {
        countdown_ = speed_;
        // order_ already names the position after the one playing, so a jump just overwrites it.
        // Effects B and D set row_ to 63, and the ++row_ below turns that into 64 to get here on
        // the next row; break_row_ is used once and reset.
        if (row_ >= 64) {
            if ((order_ & 0xFF) >= f_.song_length)
                order_ = f_.restart_position < 120 ? f_.restart_position : 0;
            pattern_ = f_.orders[order_ & 0x7F];
            row_ = break_row_;
            break_row_ = 0;
            ++order_;
        }
        const int r = row_;
        for (int k = 0; k < 8; ++k) row_step(ch_[k], f_.cell(pattern_, r, k));
        ++row_;
    }

    void set_frequency(Channel& c) { c.frequency = frequency_word(c.period); }

    void row_step(Channel& c, const Cell& cell) {
        if (cell.sample) {
            const Slot& s = slots_[(cell.sample - 1) % SLOT_COUNT];
            c.sample_change = c.sample != cell.sample;
            c.sample = cell.sample;
            c.volume = std::min<int>(s.volume, 63);
            c.end_offset = s.length;
            c.loop_start = s.loop_start;
            c.loops = s.loop_length > 2;
            if (c.loops && s.loop_start + s.loop_length <= c.end_offset)
                c.end_offset = static_cast<uint16_t>(s.loop_start + s.loop_length);
        }
        const bool delay = cell.effect == 0xE && (cell.param >> 4) == 0xD && (cell.param & 0xF);
        if (cell.period) {
            c.target = NOTE_PERIODS[note_index(std::min<uint16_t>(cell.period, 856))];
            // Effects 3 and 5 leave the sounding note alone and only set the target that porta()
            // moves towards; a delayed note waits for its tick in effect_tick.
            if (cell.effect != 3 && cell.effect != 5 && !delay) {
                c.note = true;
                c.vib_pos = 0;
                c.period = c.target;
                set_frequency(c);
            }
        }
        c.arp_step = 0;
        c.effect = cell.effect;
        c.param = cell.param;
        const uint8_t x = c.param >> 4, y = c.param & 0xF;
        // Restores the plain pitch after an arpeggio or vibrato, which change frequency but not
        // period.
        if (c.effect >= 7 && !(c.effect == 0xE && (x == 0xC || x == 0xD))) set_frequency(c);
        switch (c.effect) {
            case 0x0: {
                const int n = note_index(c.period);
                c.arp = {NOTE_PERIODS[n], NOTE_PERIODS[std::min(n + x, 35)],
                         NOTE_PERIODS[std::min(n + y, 35)]};
                break;
            }
            case 0x3:
                if (c.param) c.porta = c.param;
                c.param = c.porta;
                break;
            case 0x4:
                // The two nibbles are remembered separately, so 463 followed by 400 goes on at
                // speed 6 and depth 3.
                if (y) c.vib_depth = y;
                if (x) c.vib_speed = static_cast<uint8_t>(x << 4);
                c.param = static_cast<uint8_t>(c.vib_speed + c.vib_depth);
                break;
            case 0x9: {
                uint32_t o = c.param * 256u;
                if (o >= c.end_offset) o = c.end_offset ? c.end_offset - 1u : 0u;
                c.offset = static_cast<uint16_t>(o);
                break;
            }
            case 0xB: row_ = 63; order_ = static_cast<uint16_t>((order_ & 0xFF00) | c.param); break;
            case 0xC: c.volume = std::min<int>(c.param, 63); break;
            case 0xD: {
                // The digits count as tens and units, 0x32 meaning row 32, and anything past 63
                // ends at row 63.
                int v = c.param >= 0x64 ? 0x63 : c.param;
                row_ = 63;
                break_row_ = std::min(63, 10 * (v >> 4) + (v & 0xF));
                break;
            }
            case 0xE:
                if (x == 1) c.period = static_cast<uint16_t>(std::max<int>(c.period - y, MIN_PERIOD));
                if (x == 2) c.period = static_cast<uint16_t>(std::min<int>(c.period + y, MAX_PERIOD));
                if (x == 1 || x == 2) set_frequency(c);
                if (x == 0xA) c.volume = std::min(c.volume + y, 63);
                if (x == 0xB) c.volume = std::max(c.volume - y, 0);
                break;
            case 0xF:
                if (c.param && c.param < 32) speed_ = countdown_ = c.param;
                if (c.param >= 32) tick_hz = (2 * c.param) / 5;
                break;
            default: break;
        }
        c.row_tick = 0;
    }

    void porta(Channel& c, int v) {
        if (c.period < c.target) c.period = static_cast<uint16_t>(std::min<int>(c.period + v, c.target));
        else if (c.period > c.target) c.period = static_cast<uint16_t>(std::max<int>(c.period - v, c.target));
        set_frequency(c);
    }

    void vibrato(Channel& c, int depth, int step) {
        c.vib_pos = static_cast<uint8_t>(c.vib_pos + step);
        // Depth 3 at the peak of 255 shifts the period by 765 >> 7 = 5. Only frequency changes, so
        // the swing stays centred on the note.
        const int delta = (VIBRATO[(c.vib_pos >> 2) & 31] * depth) >> 7;
        int v = c.vib_pos < 128 ? c.period - delta : c.period + delta;
        c.frequency = frequency_word(static_cast<uint16_t>(std::clamp<int>(v, MIN_PERIOD, MAX_PERIOD)));
    }

    void effect_tick(Channel& c) {
        ++c.row_tick;
        c.arp_step = (c.arp_step + 1) % 3;
        if (!c.effect && !c.param) return;
        const int x = c.param >> 4, y = c.param & 0xF;
        switch (c.effect) {
            case 0x0: c.frequency = frequency_word(c.arp[c.arp_step]); break;
            case 0x1:
                c.period = static_cast<uint16_t>(std::max<int>(c.period - c.param, MIN_PERIOD));
                set_frequency(c);
                break;
            case 0x2:
                c.period = static_cast<uint16_t>(std::min<int>(c.period + c.param, MAX_PERIOD));
                set_frequency(c);
                break;
            case 0x3: porta(c, c.param); break;
            case 0x4: vibrato(c, c.param & 0xF, (c.param >> 4) * 4); break;
            case 0x5:
            case 0x6:
                c.volume = std::clamp(c.volume + x - y, 0, 63);
                if (c.effect == 5) porta(c, c.porta);
                else vibrato(c, c.vib_depth, (c.vib_speed >> 4) * 4);
                break;
            case 0xA: c.volume = x ? std::min(c.volume + x, 63) : std::max(c.volume - y, 0); break;
            case 0xE:
                // row_tick restarts at each hit, so E92 at speed 6 strikes again on ticks 2 and 4;
                // a parameter of 0 never matches, as row_tick is at least 1 here.
                if (x == 0x9 && c.row_tick == y) {
                    c.row_tick = 0;
                    c.note = true;
                }
                if (x == 0xC && c.row_tick == y) c.period = c.frequency = 0;
                if (x == 0xD && c.row_tick == y) {
                    c.note = true;
                    c.vib_pos = 0;
                    c.period = c.target;
                    set_frequency(c);
                }
                break;
            default: break;
        }
    }

    void update_voice(Channel& c) {
        const Slot& s = slots_[c.sample ? (c.sample - 1) % SLOT_COUNT : 0];
        if (c.note && s.length) {
            c.data = s.data;
            c.voice_end = c.end_offset;
            c.voice_loop = c.loop_start;
            c.voice_loops = c.loops;
            c.pos = c.offset;
            c.running = true;
        } else if (c.sample_change && s.length) {
            c.data = s.data;
            c.voice_end = c.end_offset;
            c.voice_loop = c.loop_start;
            c.voice_loops = c.loops;
            // A new sample without a new note takes over at the old one's position, limited to its
            // own last sample.
            c.pos = std::min<double>(c.offset ? c.offset : c.pos, c.end_offset - 1);
        } else if (c.offset) {
            c.pos = c.offset;
        }
        c.gain_target = card_gain(CARD_VOLUMES[c.volume]);
        c.note = c.sample_change = false;
        c.offset = 0;
    }

    const ModuleFile& f_;
    std::array<Slot, SLOT_COUNT> slots_;
    std::array<Channel, 8> ch_;
    int speed_ = 6, countdown_ = 1, row_ = 64, order_ = 0, break_row_ = 0, pattern_ = 0;
};

}  // namespace

std::vector<float> render_preview(const uint8_t* module, size_t size, double seconds, int rate) {
    ModuleFile f = read_module_file(module, size, PLAYER_CHANNELS, SlotRule::player);
    Player player(f);
    const size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<float> out(frames * 2);
    double until_tick = 0;
    for (size_t i = 0; i < frames; ++i) {
        if (until_tick <= 0) {
            player.tick();
            // Adding the tick's length instead of assigning it carries the fraction on: at 44 Hz
            // and rate 44100 a tick is 1002.27 frames. tick_hz is read after tick(), so a tempo
            // change counts from its own tick.
            until_tick += rate / player.tick_hz;
        }
        until_tick -= 1;
        player.mix(out[2 * i], out[2 * i + 1], rate);
    }
    return out;
}

}  // namespace issue::music
