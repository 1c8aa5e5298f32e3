/*
 * Composes seven songs in code and packs songs into one file image. Each song function creates a
 * Song, adds its synthesised samples, writes its patterns and ends with finish, which hands over
 * the module with its order list. Samples come first because the number that add returns goes into
 * the cells. Within a pattern the helpers write on one shared grid of rows and channels, so where
 * two of them meet, the later call wins. compose_song picks a song by its index, and
 * compose_song_file lays the finished modules out at fixed offsets.
 */
#include "issue/music/songs.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "issue/music/compose.h"
#include "issue/music/synth.h"

namespace issue::songs {

namespace {

using compose::Chord;
using compose::hit;
using compose::lane;
using compose::line;
using music::Cell;
using music::Module;
using music::Pattern;
using music::Sample;
using synth::Partial;
using synth::Wave;

// Drums are made at the rate of the note they are played at: kicks, snares and claps at C-3,
// cymbals at B-3, where the player steps fastest.
constexpr int DRUM_NOTE = 24;    // C-3, period 214
constexpr int CYMBAL_NOTE = 35;  // B-3, period 113
// This must stay paired with DRUM_NOTE, as CYMBAL_RATE must with CYMBAL_NOTE. A drum made for one
// rate and struck at another note would change both its pitch and its length.
const double DRUM_RATE = synth::rate_at(214);
const double CYMBAL_RATE = synth::rate_at(113);

// Pitched samples: a cycle of 128 samples sounds C2 at C-2 (basses), 32 samples C4 (pads,
// chords, arpeggios), 16 samples C5 (leads).
constexpr int BASS_CYCLE = 128;
constexpr int MID_CYCLE = 32;
// A cycle of 16 samples has room for harmonics below 8, so voices made for it stop at 7.
constexpr int LEAD_CYCLE = 16;

using Bars = std::array<Chord, 4>;  // the chords of the four bars of a pattern

// Harmonic h gets 1/h, then loses more the further it lies above cut: with cut 6, harmonic 6 comes
// to 1/6 / 2 = 1/12. Multiplying phase by h moves the whole wave in time and leaves its shape as
// it is.
std::vector<Partial> saw(int max_h, double cut, double detune = 0, double phase = 0) {
    std::vector<Partial> v;
    for (int h = 1; h <= max_h; ++h)
        v.push_back({double(h), 1.0 / h / (1.0 + (h / cut) * (h / cut)), detune, phase * h});
    return v;
}

// The same roll-off as in saw, but the step of 2 leaves only the odd harmonics, which gives the
// hollow sound of a square wave.
std::vector<Partial> square(int max_h, double cut, double detune = 0, double phase = 0) {
    std::vector<Partial> v;
    for (int h = 1; h <= max_h; h += 2)
        v.push_back({double(h), 1.0 / h / (1.0 + (h / cut) * (h / cut)), detune, phase * h});
    return v;
}

// The voice's partials on every note of a chord (semitones above the root) and at every
// detuning (cents), so one sample sounds a whole, slowly beating chord.
std::vector<Partial> spread(const std::vector<Partial>& voice, const std::vector<int>& notes,
                            const std::vector<double>& detunes) {
    std::vector<Partial> v;
    // Each copy of the voice starts at another phase, so that the copies do not all peak at the
    // same moment.
    double phase = 0.13;
    for (int n : notes)
        for (double d : detunes) {
            for (Partial p : voice) {
                // Twelve semitones double the frequency and seven multiply it by about 1.498.
                // Harmonics may therefore be fractions from here on.
                p.harmonic *= std::exp2(n / 12.0);
                p.detune_cents += d;
                p.phase += phase;
                // Dividing by the root of the number of copies keeps the summed power near that of
                // one voice. Four notes at two detunings make 8 copies, each divided by about
                // 2.83.
                p.amplitude /= std::sqrt(double(notes.size() * detunes.size()));
                v.push_back(p);
            }
            phase += 0.37;
        }
    return v;
}

// Mixes two voices by putting their partials in one list. Only b is scaled by gain, and a is a
// copy, so the caller's list stays unchanged.
std::vector<Partial> join(std::vector<Partial> a, const std::vector<Partial>& b, double gain) {
    for (Partial p : b) {
        p.amplitude *= gain;
        a.push_back(p);
    }
    return a;
}

// A note line that fills the whole pattern.
void whole_line(Pattern& p, int ch, int sample, std::string_view tokens) {
    // line itself throws on a token beyond row 63, so this check catches the lines that are too
    // short. Together they let through exactly 64 tokens, and a slip in a melody shows up while
    // the song is being composed.
    if (line(p, ch, sample, tokens) != music::ROWS_PER_PATTERN)
        throw std::logic_error("a line is not 64 rows");
}

// Roots from C to D# go up an octave, so that the bass does not go below E-1. C at 0 becomes 12,
// while E at 4 stays.
int bass_root(const Chord& c) { return c.root < 4 ? c.root + 12 : c.root; }

// The song under construction: its module, the level its samples are scaled to and the
// effects it is said to use.
class Song {
public:
    // The effects are a statement by the caller and are not gathered from the patterns. Whoever
    // adds an effect to a song has to add it to this list too; for effect E, the entries include
    // the sub-command, as in 0xE9.
    Song(std::string title, double level, int bpm, std::string key, std::vector<int> effects)
        : level_(level) {
        out_.module.title = std::move(title);
        out_.bpm = bpm;
        out_.key = std::move(key);
        out_.effects = std::move(effects);
    }
    // Adds a sample to the next free slot and gives its sample number.
    int add(Sample s) {
        // Slots count from 0 but sample numbers from 1, since 0 in a cell means that no sample is
        // named. The increment before the return makes the step from one to the other.
        if (next_slot_ >= music::SAMPLE_SLOTS) throw std::logic_error("more than 31 samples");
        // The song's level is worked into the sample data itself: at 0.655 a peak of 127 becomes
        // 83. The clamp keeps the range symmetric, so -128 does not occur.
        for (int8_t& v : s.data)
            v = static_cast<int8_t>(std::clamp(std::lround(v * level_), -127L, 127L));
        out_.module.samples[next_slot_] = std::move(s);
        return ++next_slot_;
    }
    // A new pattern, written by `write`. A channel left empty in it is silenced on its first
    // row, so that no looping note of the pattern before sounds on through it.
    int pattern(const std::function<void(Pattern&)>& write) {
        out_.module.patterns.emplace_back(music::CHANNEL_COUNT);
        // The reference points into the pattern vector, so write must not start another pattern on
        // this Song: growing the vector could move the one being written.
        Pattern& p = out_.module.patterns.back();
        write(p);
        for (int ch = 0; ch < music::CHANNEL_COUNT; ++ch) {
            bool empty = true;
            // A cell with nothing but an effect also counts as content. A channel that carries
            // just a tempo or a break is therefore not silenced here.
            for (int row = 0; row < music::ROWS_PER_PATTERN && empty; ++row)
                empty = p.at(row, ch) == Cell{};
            if (empty) p.at(0, ch) = {0, 0, 0x0C, 0x00};
        }
        // The result is the pattern's number, which the song functions put in their order lists.
        return static_cast<int>(out_.module.patterns.size() - 1);
    }
    ComposedSong finish(std::vector<uint8_t> orders, uint8_t restart) {
        // The module is moved out, so finish has to be the last call on a Song.
        out_.module.orders = std::move(orders);
        out_.module.restart_position = restart;
        return std::move(out_);
    }

private:
    ComposedSong out_;
    double level_;
    int next_slot_ = 0;
};

// ---- parts written bar by bar over the four chords of a pattern ----

// A bass line: one character per row of a bar. 'r' root, 'o' octave, '5' fifth, '7' minor
// seventh, '3' third, 's' root reached by a tone portamento (effect 3 at slide), '^' a cut
// (EC3), '.' nothing.
void bass(Pattern& p, int ch, int sample, const Bars& bars, std::string_view rhythm,
          uint8_t slide = 0x20, int first_bar = 0, int last_bar = 4) {
    for (int b = first_bar; b < last_bar; ++b) {
        const Chord& c = bars[b];
        const int root = bass_root(c);
        // A rhythm shorter than 16 leaves the rest of each bar alone, and characters past the
        // sixteenth are ignored. Step 5 of bar 2 lands on row 37.
        for (int i = 0; i < 16 && i < static_cast<int>(rhythm.size()); ++i) {
            const int row = b * 16 + i;
            switch (rhythm[i]) {
                case 'r': p.at(row, ch) = hit(sample, root); break;
                case 'o': p.at(row, ch) = hit(sample, root + 12); break;
                case '5': p.at(row, ch) = hit(sample, root + 7); break;
                case '7': p.at(row, ch) = hit(sample, root + 10); break;
                case '3': p.at(row, ch) = hit(sample, root + c.third()); break;
                case 's': p.at(row, ch) = hit(sample, root, 0x03, slide); break;
                // Only the effect is set, so the cut ends a note struck on an earlier row. A note
                // already in this cell would be kept.
                case '^': compose::effect(p, row, ch, 0x0E, 0xC3); break;
                default: break;
            }
        }
    }
}

// A chord per bar on a pad: the major or minor chord sample on the chord's root, at volume.
void pads(Pattern& p, int ch, int major, int minor, const Bars& bars, uint8_t volume,
          int octave_note = 0) {
    for (int b = 0; b < 4; ++b) {
        // The volume takes the cell's single effect, so a pad's first row cannot carry another
        // one. A looped chord sample then holds the whole bar without further cells.
        p.at(b * 16, ch) =
            hit(bars[b].minor ? minor : major, bars[b].root + octave_note, 0x0C, volume);
    }
}

// An arpeggio: 'x' starts the chord's root (an octave above the pads) with effect 0 and the
// chord's intervals, '-' keeps arpeggiating the note that sounds, '.' lets it rest.
void arps(Pattern& p, int ch, int sample, const Bars& bars, std::string_view rhythm,
          int first_bar = 0, int last_bar = 4, int octave = 12) {
    for (int b = first_bar; b < last_bar; ++b) {
        for (int i = 0; i < 16 && i < static_cast<int>(rhythm.size()); ++i) {
            const int row = b * 16 + i;
            // For A minor the root 9 goes up to 21, and 0x37 adds 3 and 7 semitones: the ticks
            // cycle through A-2, C-3 and E-3. The effect works only on rows that carry it, so each
            // held row needs its '-'.
            if (rhythm[i] == 'x')
                p.at(row, ch) = hit(sample, bars[b].root + octave, 0x00, bars[b].arpeggio());
            else if (rhythm[i] == '-') compose::effect(p, row, ch, 0x00, bars[b].arpeggio());
        }
    }
}

// Vibrato on the held part of every note of a channel that lasts `after` rows or longer:
// the first row gives speed and depth, the following ones (parameter 0) remember them.
void vibrato_holds(Pattern& p, int ch, uint8_t param, int after, uint8_t effect = 0x04) {
    // A far-off onset stands for a note that has been held long enough. Empty rows before the
    // pattern's first note therefore get vibrato at once, which carries on a note from the pattern
    // before.
    int onset = -1000;
    bool first = true;
    for (int row = 0; row < music::ROWS_PER_PATTERN; ++row) {
        Cell& c = p.at(row, ch);
        if (c.period) {
            onset = row;
            first = true;
            continue;
        }
        // Rows that already have an effect are left alone, such as a slide written in the melody.
        // The onset is pushed far back, so vibrato sets in on the next empty row without waiting
        // again.
        if (c.effect || c.param) {
            onset = -1000;
            continue;
        }
        // With after at 3 and a note on row 0, rows 1 and 2 stay plain, row 3 gets the full
        // parameter and the following rows get 0 until the next note.
        if (row - onset >= after) {
            c.effect = effect;
            c.param = first ? param : 0x00;
            first = false;
        }
    }
}

// Legato: the notes of a channel glide into each other (tone portamento at `speed`) instead of
// restarting the voice, except the pattern's first note when the channel starts sounding there.
void legato(Pattern& p, int ch, uint8_t speed, bool first_starts) {
    bool first = true;
    for (int row = 0; row < music::ROWS_PER_PATTERN; ++row) {
        Cell& c = p.at(row, ch);
        if (!c.period) continue;
        // A note that already has an effect keeps it, since a cell holds only one. With
        // first_starts false even the first note glides, which needs a voice still sounding from
        // the pattern before.
        if (!(first && first_starts) && c.effect == 0 && c.param == 0) {
            c.effect = 0x03;
            c.param = speed;
        }
        first = false;
    }
}

// An echo of one channel on another, `delay` rows later and at a lower volume, with the
// source's samples or with `sample`.
void echo(Pattern& p, int from, int to, int delay, uint8_t volume, int sample = 0) {
    // Starting at 63 - delay keeps row + delay inside the pattern. With a delay of 3 the last note
    // echoed is the one on row 60; later notes get no echo, because nothing is carried into the
    // next pattern.
    for (int row = music::ROWS_PER_PATTERN - 1 - delay; row >= 0; --row) {
        const Cell& c = p.at(row, from);
        if (c.period)
            p.at(row + delay, to) = {sample ? static_cast<uint8_t>(sample) : c.sample, c.period,
                                     0x0C, volume};
    }
}

// The first row of a song: its speed and its tempo.
void start_tempo(Pattern& p, uint8_t speed, uint8_t tempo) {
    // Effect F sets the speed in ticks per row when its value is below 32 and the tempo otherwise,
    // so two cells are needed. Speed 6 at tempo 125 gives rows of 0.12 seconds. Whatever writes
    // row 0 of channels 6 or 7 afterwards can wipe these settings out.
    compose::effect(p, 0, 6, 0x0F, speed);
    compose::effect(p, 0, 7, 0x0F, tempo);
}

// Holds sample numbers as Song::add returns them; a drum left at 0 names no sample. The three maps
// turn the characters of a step string into cells, and a song without a sound of its own for some
// drum points that field at another sample.
struct Kit {
    int kick = 0, snare = 0, hat = 0, open_hat = 0, clap = 0, crash = 0, tom = 0;
    std::map<char, Cell> kicks() const { return {{'x', hit(kick, DRUM_NOTE)}}; }
    // 'g' is a soft hit at volume 20, and 'r' retriggers the snare every 3 ticks, so it sounds
    // twice in a row of 6 ticks. 'l' plays the tom sample five semitones lower, which saves a
    // second tom.
    std::map<char, Cell> snares() const {
        return {{'x', hit(snare, DRUM_NOTE)}, {'g', hit(snare, DRUM_NOTE, 0x0C, 0x14)},
                {'c', hit(clap, DRUM_NOTE)},  {'r', hit(snare, DRUM_NOTE, 0x0E, 0x93)},
                {'t', hit(tom, DRUM_NOTE)},   {'l', hit(tom, DRUM_NOTE - 5)}};
    }
    // 'r' retriggers every 2 ticks, three strokes in a row of 6. The crash is struck at DRUM_NOTE,
    // unlike the hats, because its sample is made at DRUM_RATE.
    std::map<char, Cell> hats() const {
        return {{'x', hit(hat, CYMBAL_NOTE)},
                {'g', hit(hat, CYMBAL_NOTE, 0x0C, 0x18)},
                {'o', hit(open_hat, CYMBAL_NOTE)},
                {'r', hit(hat, CYMBAL_NOTE, 0x0E, 0x92)},
                {'C', hit(crash, DRUM_NOTE)}};
    }
};

// Fixes the drum channels: kicks on 0, snares and claps on 1, hats on 2. A crash put on channel 2
// afterwards replaces the hat on that row.
void groove(Pattern& p, const Kit& k, std::string_view kicks, std::string_view snares,
            std::string_view hats, int first_row = 0, int last_row = music::ROWS_PER_PATTERN) {
    lane(p, 0, kicks, k.kicks(), first_row, last_row);
    lane(p, 1, snares, k.snares(), first_row, last_row);
    lane(p, 2, hats, k.hats(), first_row, last_row);
}

// Adds seven samples in a set order, so a song that calls this first has them as numbers 1 to 7
// and 24 slots left. The kick is given two frequencies, 3.3 times kick_hz and kick_hz itself: 165
// and 50 for a kick_hz of 50.
Kit standard_kit(Song& s, uint32_t seed, double kick_hz, double snare_hz, double snare_len) {
    synth::Noise noise(seed);
    Kit k;
    k.kick = s.add(synth::one_shot(
        "kick", synth::kick(DRUM_RATE, kick_hz * 3.3, kick_hz, 0.42, 0.25), 0.95, 64));
    k.snare = s.add(synth::one_shot(
        "snare", synth::snare(DRUM_RATE, snare_hz, snare_len, 0.85, noise), 0.9, 56));
    k.hat = s.add(synth::one_shot("hat", synth::hat(CYMBAL_RATE, 0.06, noise), 0.8, 36));
    k.open_hat = s.add(synth::one_shot("open hat", synth::hat(CYMBAL_RATE, 0.3, noise), 0.8, 34));
    k.clap = s.add(synth::one_shot("clap", synth::clap(DRUM_RATE, 0.3, noise), 0.9, 50));
    k.crash = s.add(synth::one_shot("crash", synth::crash(DRUM_RATE, 1.1, noise), 0.8, 40));
    k.tom = s.add(synth::one_shot("tom", synth::tom(DRUM_RATE, 220, 130, 0.35), 0.9, 52));
    return k;
}

// The root is written with its sign but without an octave: "C-" becomes "C-1", note 0, and "A#"
// becomes "A#1", note 10. Any other length makes note_number throw.
Chord maj(const char* root) { return {compose::note_number(std::string(root) + "1"), false}; }
Chord min(const char* root) { return {compose::note_number(std::string(root) + "1"), true}; }

// ---- F1: Blue Horizon. Bright, 125 BPM, C major: arpeggios and a shining lead. ----
ComposedSong blue_horizon() {
    Song s("Blue Horizon", 0.655, 125, "C major", {0x0, 0x4, 0xB, 0xC, 0xD, 0xF});
    Kit k = standard_kit(s, 0x1B1E, 50, 190, 0.28);
    const int bass_s = s.add(
        synth::looped("bass", synth::periodic(BASS_CYCLE, 2, saw(24, 6)), 16, 900, 1.8, 0.95, 40));
    const auto pad_voice = saw(7, 3.5);
    // The seven partials of pad_voice on four notes at two detunings make 56 in all. The detunings
    // lie 14 cents apart, so a C4 beats about twice a second. A whole chord then needs just one
    // channel.
    const int pad_maj = s.add(synth::looped(
        "pad major", synth::periodic(MID_CYCLE, 128, spread(pad_voice, {0, 4, 7, 12}, {-7, 7})),
        1600, 0, 1, 0.95, 40));
    const int pad_min = s.add(synth::looped(
        "pad minor", synth::periodic(MID_CYCLE, 128, spread(pad_voice, {0, 3, 7, 12}, {-7, 7})),
        1600, 0, 1, 0.95, 40));
    const int arp_s = s.add(synth::looped("chip arp", synth::periodic(MID_CYCLE, 1, square(15, 9)),
                                          16, 1400, 1.7, 0.9, 34));
    const int lead_s = s.add(synth::looped(
        "shining lead",
        synth::periodic(LEAD_CYCLE, 256, join(saw(7, 5, -6), square(7, 6, 6, 0.25), 0.8)), 40, 600,
        1.3, 0.95, 54));

    const Bars prog = {maj("C-"), maj("G-"), min("A-"), maj("F-")};
    const Bars bridge = {min("A-"), maj("F-"), maj("C-"), maj("G-")};
    const char* FOUR = "x...x...x...x...";
    const char* BACK = "....x.......x...";
    const char* HATS = "g.x.g.x.g.x.g.xg";
    const char* BASS = "r.r.o.r.r.r.o.5.";
    const char* ARP = "x---x---x---x---";

    // The space at the end of each piece is needed. The pieces are joined into one string, and
    // without it "." and "D-2" would run together into ".D-2", which is not a note.
    const std::string melody1 =
        "G-1 . . . C-2 . . . E-2 . . . . . D-2 . "
        "D-2 . . . . . . . B-1 . . . G-1 . . . "
        "A-1 . . . C-2 . . . E-2 . . . D-2 . C-2 . "
        "C-2 . . . . . . . . . . . A-1 . B-1 . ";
    const std::string melody2 =
        "E-2 . . . G-2 . . . G-2 . A-2 . G-2 . E-2 . "
        "D-2 . . . . . . . . . G-1 . B-1 . D-2 . "
        "C-2 . . . . . B-1 . C-2 . . . E-2 . . . "
        "F-2 . . . E-2 . . . D-2 . . . B-1 . . . ";
    const std::string chorus =
        "C-3 . . . . . B-2 . C-3 . . . G-2 . . . "
        "B-2 . . . . . A-2 . G-2 . . . D-2 . . . "
        "E-2 . . . A-2 . . . C-3 . . . B-2 . A-2 . "
        "A-2 . . . . . . . G-2 . . . F-2 . E-2 . ";
    const std::string bridge_line =
        "E-2 . . . . . . . C-2 . . . A-1 . . . "
        "F-2 . . . . . . . E-2 . . . C-2 . . . "
        "G-2 . . . . . . . E-2 . . . C-2 . . . "
        "D-2 . . . . . . . B-1 . . . D-2 . G-2 . ";

    // This sets the song's channels: 0 to 2 drums, 3 bass, 4 pads and 5 arpeggio. That leaves 6
    // for the lead and 7 for its echo.
    auto band = [&](Pattern& p, const Bars& bars) {
        groove(p, k, FOUR, BACK, HATS);
        bass(p, 3, bass_s, bars, BASS);
        pads(p, 4, pad_maj, pad_min, bars, 0x24);
        arps(p, 5, arp_s, bars, ARP);
    };
    // The melody has to be in place first, since the vibrato looks for its held notes. The echo
    // takes only notes and samples from channel 6, so it does not copy the vibrato.
    auto lead = [&](Pattern& p, const std::string& tune) {
        whole_line(p, 6, lead_s, tune);
        vibrato_holds(p, 6, 0x63, 3);
        echo(p, 6, 7, 3, 0x14);
    };

    const int intro = s.pattern([&](Pattern& p) {
        start_tempo(p, 6, 125);
        pads(p, 4, pad_maj, pad_min, prog, 0x30);
        // The arpeggio joins in the third bar, on row 32, together with the hats of the next line.
        // Kick and bass are not written at all, so Song::pattern silences channels 0 and 3.
        arps(p, 5, arp_s, prog, ARP, 2, 4);
        lane(p, 2, "g...g...g...g...", k.hats(), 32, 64);
        p.at(60, 1) = hit(k.snare, DRUM_NOTE);
        p.at(62, 1) = hit(k.snare, DRUM_NOTE);
    });
    const int groove_a = s.pattern([&](Pattern& p) {
        band(p, prog);
        // This comes after band, whose hat on row 0 would otherwise replace the crash. The two
        // share channel 2.
        p.at(0, 2) = hit(k.crash, DRUM_NOTE);
    });
    const int verse1 = s.pattern([&](Pattern& p) {
        band(p, prog);
        lead(p, melody1);
    });
    const int verse2 = s.pattern([&](Pattern& p) {
        band(p, prog);
        lead(p, melody2);
    });
    const int chorus_p = s.pattern([&](Pattern& p) {
        groove(p, k, FOUR, BACK, "x.o.x.o.x.o.x.ox");
        p.at(0, 2) = hit(k.crash, DRUM_NOTE);
        bass(p, 3, bass_s, prog, "r.ror.ror.ror.5o");
        pads(p, 4, pad_maj, pad_min, prog, 0x2C);
        arps(p, 5, arp_s, prog, ARP);
        lead(p, chorus);
    });
    // Two bars of fill, cut short by a pattern break.
    const int fill = s.pattern([&](Pattern& p) {
        groove(p, k, "x.......x.x.....", "....x...tt.tl.ll", HATS, 0, 32);
        bass(p, 3, bass_s, prog, BASS, 0x20, 0, 2);
        arps(p, 5, arp_s, prog, ARP, 0, 2);
        // The break goes on at row 0 of the next order position, so rows 32 to 63 never play and
        // the parts above stop at row 32. It sits on channel 7, which is otherwise empty here.
        compose::effect(p, 31, 7, 0x0D, 0x00);
    });
    const int bridge_p = s.pattern([&](Pattern& p) {
        lane(p, 2, HATS, k.hats());
        lane(p, 0, "x...............", k.kicks());
        bass(p, 3, bass_s, bridge, "r.......r...5...");
        pads(p, 4, pad_maj, pad_min, bridge, 0x30);
        arps(p, 5, arp_s, bridge, ARP);
        whole_line(p, 6, lead_s, bridge_line);
        vibrato_holds(p, 6, 0x54, 2);
        lane(p, 1, "................", k.snares());
        // Four snares on rows 56, 58, 60 and 62 grow louder, with volumes 24, 26, 28 and 30.
        for (int r = 56; r < 64; r += 2) p.at(r, 1) = hit(k.snare, DRUM_NOTE, 0x0C, 0x18 + r - 56);
    });
    // The last chorus jumps back to the first groove.
    const int last = s.pattern([&](Pattern& p) {
        groove(p, k, FOUR, BACK, "x.o.x.o.x.o.x.ox");
        bass(p, 3, bass_s, prog, "r.ror.ror.ror.5o");
        pads(p, 4, pad_maj, pad_min, prog, 0x2C);
        arps(p, 5, arp_s, prog, ARP);
        lead(p, chorus);
        // The parameter is a position in the order list and not a pattern number. Position 1 is
        // groove_a, so the intro plays only once. The snare has nothing on row 63, which leaves
        // the cell free.
        compose::effect(p, 63, 1, 0x0B, 0x01);
    });
    // The restart position 1 agrees with the jump in the last pattern. If something is put in
    // before groove_a, both have to change.
    return s.finish({uint8_t(intro), uint8_t(groove_a), uint8_t(verse1), uint8_t(verse2),
                     uint8_t(chorus_p), uint8_t(fill), uint8_t(verse1), uint8_t(verse2),
                     uint8_t(chorus_p), uint8_t(bridge_p), uint8_t(bridge_p), uint8_t(fill),
                     uint8_t(verse2), uint8_t(chorus_p), uint8_t(chorus_p), uint8_t(last)},
                    1);
}

// A note that rises (effect 1) or falls (effect 2) at `speed` from `row` to the pattern's end.
void sweep(Pattern& p, int ch, int sample, int row, int note, uint8_t effect, uint8_t speed,
           int last_row = music::ROWS_PER_PATTERN) {
    // A slide lasts only for the row it stands on, so each following row repeats it with its
    // parameter. last_row itself is not written.
    p.at(row, ch) = hit(sample, note, effect, speed);
    for (int r = row + 1; r < last_row; ++r) compose::effect(p, r, ch, effect, speed);
}

// In the last two rows of every bar the bass glides (tone portamento) to the next bar's root.
void glide_to_next(Pattern& p, int ch, int sample, const Bars& bars, const Chord& after,
                   uint8_t speed) {
    for (int b = 0; b < 4; ++b) {
        // The last bar has no successor in this pattern, so the caller names the chord that
        // follows. Rows 14 and 15 are overwritten, which means the bass line has to be written
        // before.
        const Chord& next = b < 3 ? bars[b + 1] : after;
        p.at(b * 16 + 14, ch) = hit(sample, bass_root(next), 0x03, speed);
        // Parameter 0 goes on with the speed and the target of the row before.
        compose::effect(p, b * 16 + 15, ch, 0x03, 0x00);
    }
}

// A pad that swells: the chord starts at volume 0 and rises by `up` per tick for `rows` rows.
void swelling_pads(Pattern& p, int ch, int major, int minor, const Bars& bars, uint8_t up,
                   int rows) {
    for (int b = 0; b < 4; ++b) {
        p.at(b * 16, ch) = hit(bars[b].minor ? minor : major, bars[b].root, 0x0C, 0x00);
        // The slide acts on every tick but the first, so at speed 6 a step of 1 adds 5 per row:
        // eight rows lift the pad from 0 to 40. rows must stay below 16, or the slide would run
        // into the next bar and, in the fourth, past the pattern.
        for (int r = 1; r <= rows; ++r) compose::effect(p, b * 16 + r, ch, 0x0A, up << 4);
    }
}

std::vector<Partial> warm_pad_voice() { return saw(8, 2.5); }

// ---- F2: Night Drive. Synthwave, 110 BPM, A minor: warm pads, sliding bass. ----
ComposedSong night_drive() {
    Song s("Night Drive", 0.72, 110, "A minor",
           {0x1, 0x2, 0x3, 0x5, 0xA, 0xB, 0xC, 0xE1, 0xE2, 0xF});
    Kit k = standard_kit(s, 0x2D21, 46, 170, 0.5);
    const int bass_s = s.add(synth::looped(
        "drive bass", synth::periodic(BASS_CYCLE, 2, saw(30, 4, 0)), 16, 600, 1.5, 0.95, 44));
    const int pad_maj = s.add(synth::looped(
        "warm pad major",
        synth::periodic(MID_CYCLE, 128, spread(warm_pad_voice(), {0, 4, 7, 12}, {-10, 0, 10})), 2,
        0, 1, 0.95, 44));
    const int pad_min = s.add(synth::looped(
        "warm pad minor",
        synth::periodic(MID_CYCLE, 128, spread(warm_pad_voice(), {0, 3, 7, 12}, {-10, 0, 10})), 2,
        0, 1, 0.95, 44));
    const int lead_s = s.add(synth::looped(
        "brass lead", synth::periodic(LEAD_CYCLE, 256, join(saw(7, 4, -5), saw(7, 4, 5, 0.5), 1.0)),
        80, 800, 1.4, 0.95, 52));
    const int zap = s.add(
        synth::looped("zap", synth::periodic(MID_CYCLE, 1, square(15, 5)), 2, 2400, 2.0, 0.8, 30));

    const Bars prog = {min("A-"), maj("F-"), maj("C-"), maj("G-")};
    const Bars turn = {maj("F-"), maj("G-"), min("E-"), min("A-")};
    const char* FOUR = "x...x...x...x...";
    const char* BACK = "....x.......x...";
    const char* HATS = "x.x.x.x.x.x.x.xx";
    const char* PULSE = "r.r.r.r.r.r.r...";

    // The note starts flat and is set right on the next row: E24 raises the period of E-2 from 339
    // to 343, and E14 takes the 4 off again. Elsewhere 3xx glides into a note and 300 carries the
    // glide on for another row.
    const std::string verse =
        "E-2:E24 :E14 . . . . . . D-2 . C-2 . D-2 . . . "
        "C-2 . . . . . . . A-1 . . . . . :502 :502 "
        "G-1 . . . C-2 . . . E-2 . . . G-2 . . . "
        "D-2 . . . . . . . . . . . B-1:306 :300 :300 . ";
    const std::string verse2 =
        "A-1 . . . C-2 . . . E-2 . . . A-2:308 :300 . . "
        "A-2 . . . G-2 . . . F-2 . . . E-2 . . . "
        "E-2:E23 :E13 . . D-2 . . . C-2 . . . D-2 . E-2 . "
        "D-2 . . . . . . . :504 :504 :504 :504 . . . . ";
    const std::string chorus =
        "A-2 . . . . . G-2 . A-2 . . . C-3:30A :300 . . "
        "C-3 . . . . . . . A-2 . . . F-2 . . . "
        "G-2 . . . . . . . E-2 . . . G-2 . . . "
        "B-2:308 :300 . . . . . . G-2 . . . D-2 . . . ";
    // The closing 502 rows take away 2 per tick, so 10 per row at speed 6. Eight of them are 80,
    // more than the highest volume of 64, so the looped lead is silent by the end.
    const std::string turn_line =
        "A-2 . . . . . . . G-2:306 :300 . . F-2 . . . "
        "D-2 . . . . . . . B-1 . . . D-2 . . . "
        "E-2 . . . . . . . . . . . G-2 . . . "
        "A-2 . . . . . . . :502 :502 :502 :502 :502 :502 :502 :502 ";

    auto band = [&](Pattern& p, const Bars& bars, const Chord& after) {
        groove(p, k, FOUR, BACK, HATS);
        bass(p, 3, bass_s, bars, PULSE);
        // Called after bass, as it takes over rows 14 and 15. Two rows at 0x20 move the period by
        // up to 320, which covers the widest step in prog, from F-1 at 640 to C-2 at 428.
        glide_to_next(p, 3, bass_s, bars, after, 0x20);
        pads(p, 4, pad_maj, pad_min, bars, 0x26);
    };
    auto lead = [&](Pattern& p, const std::string& tune) { whole_line(p, 6, lead_s, tune); };

    const int intro = s.pattern([&](Pattern& p) {
        start_tempo(p, 6, 110);
        swelling_pads(p, 4, pad_maj, pad_min, prog, 1, 8);
        bass(p, 3, bass_s, prog, "r...............");
        // A riser over the last bar: the period drops by 2 per tick, 10 per row, from 856 to 696
        // across 16 rows. Channel 7 also holds the tempo, but on row 0, so the two do not meet.
        sweep(p, 7, zap, 48, compose::note_number("C-1"), 0x01, 0x02);
        lane(p, 2, "x.x.x.x.x.x.x.xx", k.hats(), 32, 64);
    });
    const int groove_a = s.pattern([&](Pattern& p) {
        band(p, prog, prog[0]);
        // The zap falls by 16 per tick, 80 per row. From 214 it gains 640 over eight rows and ends
        // at 854, about two octaves lower.
        p.at(0, 7) = hit(zap, compose::note_number("C-3"), 0x02, 0x10);
        for (int r = 1; r < 8; ++r) compose::effect(p, r, 7, 0x02, 0x10);
    });
    const int verse_p = s.pattern([&](Pattern& p) {
        band(p, prog, prog[0]);
        lead(p, verse);
    });
    const int verse2_p = s.pattern([&](Pattern& p) {
        band(p, prog, prog[0]);
        lead(p, verse2);
    });
    const int build = s.pattern([&](Pattern& p) {
        band(p, prog, prog[0]);
        lane(p, 1, "....x.......x...", k.snares(), 0, 32);
        // The roll tightens towards the chorus: two hits a bar up to row 31, every second row up
        // to 47, then every row. A lane leaves the cells at its '.' steps alone, so the backbeat
        // from band stays underneath.
        lane(p, 1, "x.x.x.x.x.x.x.x.", k.snares(), 32, 48);
        lane(p, 1, "xxxxxxxxxxxxxxxx", k.snares(), 48, 64);
        sweep(p, 7, zap, 32, compose::note_number("C-1"), 0x01, 0x03);
        lead(p, verse);
    });
    const int chorus_p = s.pattern([&](Pattern& p) {
        band(p, prog, prog[0]);
        // This lies over the hats from band and does not clear them. Open hats replace closed ones
        // at the 'o' steps, while the closed hat on the bar's last row stays.
        lane(p, 2, "x.o.x.o.x.o.x.o.", k.hats());
        p.at(0, 2) = hit(k.crash, DRUM_NOTE);
        lead(p, chorus);
        echo(p, 6, 7, 3, 0x12);
    });
    const int turn_p = s.pattern([&](Pattern& p) {
        lane(p, 0, "x.......x.......", k.kicks());
        lane(p, 1, "............c...", k.snares());
        lane(p, 2, HATS, k.hats());
        bass(p, 3, bass_s, turn, "r.......r.r.....");
        // As in band, the glides go in after the bass line. The turn leads back to a pattern that
        // starts on prog[0], so the last glide aims at that root.
        glide_to_next(p, 3, bass_s, turn, prog[0], 0x18);
        swelling_pads(p, 4, pad_maj, pad_min, turn, 2, 6);
        lead(p, turn_line);
    });
    const int last = s.pattern([&](Pattern& p) {
        band(p, prog, prog[0]);
        lane(p, 2, "x.o.x.o.x.o.x.o.", k.hats());
        lead(p, chorus);
        echo(p, 6, 7, 3, 0x12);
        // Position 2 is the first verse, so the loop leaves out both the intro and the groove
        // after it. The restart position given to finish is the same.
        compose::effect(p, 63, 1, 0x0B, 0x02);
    });
    return s.finish(
        {uint8_t(intro), uint8_t(groove_a), uint8_t(verse_p), uint8_t(verse2_p), uint8_t(build),
         uint8_t(chorus_p), uint8_t(chorus_p), uint8_t(turn_p), uint8_t(turn_p), uint8_t(groove_a),
         uint8_t(verse2_p), uint8_t(build), uint8_t(chorus_p), uint8_t(last)},
        2);
}

// A triangle wave's partials: odd harmonics falling as 1/h^2, alternating in sign.
std::vector<Partial> triangle(int max_h) {
    std::vector<Partial> v;
    // A phase of half a cycle turns a partial upside down, which gives harmonics 3, 7, 11 and so
    // on their minus sign. Harmonic 3 comes in at 1/9, inverted.
    for (int h = 1; h <= max_h; h += 2)
        v.push_back({double(h), 1.0 / (h * h), 0, (h % 4 == 3) ? 0.5 : 0.0});
    return v;
}

// A pulse wave of the given duty (0..1) as partials.
std::vector<Partial> pulse(int max_h, double duty) {
    std::vector<Partial> v;
    for (int h = 1; h <= max_h; ++h) {
        // A negative weight is stored as its size with half a cycle of phase. At duty 0.25,
        // harmonic 1 weighs 0.707, harmonic 4 vanishes and harmonic 5 is 0.141 inverted. At duty
        // 0.5 all even harmonics vanish, which makes a square wave.
        double a = std::sin(3.141592653589793 * h * duty) / h;
        v.push_back({double(h), std::fabs(a), 0, a < 0 ? 0.5 : 0.0});
    }
    return v;
}

// ---- F3: Chip Parade. Fast chiptune, 150 BPM, G major: arpeggio chords, vibrato lead. ----
ComposedSong chip_parade() {
    Song s("Chip Parade", 0.83, 150, "G major", {0x0, 0x4, 0x6, 0xB, 0xC, 0xD, 0xEA, 0xEB, 0xF});
    synth::Noise noise(0x3C3C);
    Kit k;
    k.kick =
        s.add(synth::one_shot("chip kick", synth::kick(DRUM_RATE, 260, 60, 0.18, 0.0), 0.95, 60));
    k.snare = s.add(
        synth::one_shot("noise snare", synth::snare(DRUM_RATE, 240, 0.16, 1.2, noise), 0.9, 50));
    k.hat = s.add(synth::one_shot("noise hat", synth::hat(CYMBAL_RATE, 0.035, noise), 0.8, 32));
    k.open_hat =
        s.add(synth::one_shot("noise open", synth::hat(CYMBAL_RATE, 0.15, noise), 0.8, 30));
    // Clap and snare share one sample number, so the step 'c' plays the noise snare and no slot is
    // spent on it.
    k.clap = k.snare;
    k.crash = s.add(synth::one_shot("noise crash", synth::crash(DRUM_RATE, 0.7, noise), 0.8, 36));
    k.tom = s.add(synth::one_shot("chip tom", synth::tom(DRUM_RATE, 330, 160, 0.2), 0.9, 50));
    const int bass_s = s.add(synth::looped(
        "triangle bass", synth::periodic(BASS_CYCLE, 1, triangle(31)), 2, 0, 1, 0.95, 36));
    const int arp_s = s.add(synth::looped(
        "square chords", synth::periodic(MID_CYCLE, 1, pulse(15, 0.5)), 2, 0, 1, 0.75, 40));
    const int lead_s = s.add(synth::looped(
        "pulse lead", synth::periodic(LEAD_CYCLE, 1, pulse(7, 0.25)), 2, 0, 1, 0.8, 52));
    const int echo_s = s.add(synth::looped(
        "pulse echo", synth::periodic(LEAD_CYCLE, 1, pulse(7, 0.125)), 2, 0, 1, 0.7, 22));

    const Bars prog = {maj("G-"), min("E-"), maj("C-"), maj("D-")};
    const Bars prog2 = {maj("C-"), maj("D-"), min("B-"), min("E-")};
    const char* KICKS = "x.....x...x.....";
    const char* SNARES = "....x.......x...";
    const char* HATS = "x.x.x.x.x.x.x.x.";
    const char* ARP = "x-----x---x-----";

    // The bass plucks: each note falls in fine-volume steps on the rows after it.
    auto chip_bass = [&](Pattern& p, const Bars& bars) {
        bass(p, 3, bass_s, bars, "r.o.r.o.r.o.r.o.");
        // The rhythm puts its notes on even rows only, so the odd rows are free for the step down.
        // EB8 takes 8 off the volume once per row and does not repeat it on each tick.
        for (int r = 1; r < music::ROWS_PER_PATTERN; r += 2) compose::effect(p, r, 3, 0x0E, 0xB8);
    };
    auto lead = [&](Pattern& p, const std::string& tune) {
        whole_line(p, 6, lead_s, tune);
        vibrato_holds(p, 6, 0x84, 2);
        // Long notes fade out with the vibrato running on (effect 6).
        for (int r = 0; r < music::ROWS_PER_PATTERN; ++r) {
            // A row fades only when the row four above it still holds effect 4, and this loop has
            // already changed some of those. With a note on row 0 the vibrato starts on row 2,
            // rows 6 to 9 fade, 10 to 13 hold and 14 to 17 fade again. A fading row loses 5 at
            // speed 6.
            Cell& c = p.at(r, 6);
            if (c.effect == 0x04 && c.param == 0 && r >= 4 && p.at(r - 4, 6).effect == 0x04)
                c.effect = 0x06, c.param = 0x01;
        }
        echo(p, 6, 7, 2, 0x16, echo_s);
    };

    const std::string tune1 =
        "D-2 . B-1 . G-1 . B-1 . D-2 . . . G-2 . . . "
        "E-2 . . . . . . . B-1 . . . . . . . "
        "C-2 . E-2 . G-2 . E-2 . C-2 . . . E-2 . G-2 . "
        "F#2 . . . . . . . . . . . A-1 . . . ";
    const std::string tune2 =
        "G-2 . F#2 . G-2 . A-2 . B-2 . . . G-2 . . . "
        "E-2 . . . G-2 . . . B-2 . . . . . . . "
        "C-3 . B-2 . A-2 . G-2 . E-2 . . . G-2 . . . "
        "A-2 . . . . . . . . . . . . . . . ";
    const std::string tune3 =
        "E-2 . . . G-2 . . . C-3 . . . . . . . "
        "D-3 . . . C-3 . . . A-2 . . . . . . . "
        "B-2 . . . A-2 . . . F#2 . . . D-2 . . . "
        "E-2 . . . . . . . . . . . . . . . ";

    auto band = [&](Pattern& p, const Bars& bars) {
        groove(p, k, KICKS, SNARES, HATS);
        chip_bass(p, bars);
        arps(p, 5, arp_s, bars, ARP);
    };

    const int intro = s.pattern([&](Pattern& p) {
        start_tempo(p, 6, 150);
        arps(p, 5, arp_s, prog, ARP);
        chip_bass(p, prog);
        lane(p, 2, HATS, k.hats(), 32, 64);
    });
    const int a1 = s.pattern([&](Pattern& p) {
        band(p, prog);
        p.at(0, 2) = hit(k.crash, DRUM_NOTE);
        lead(p, tune1);
    });
    const int a2 = s.pattern([&](Pattern& p) {
        band(p, prog);
        lead(p, tune2);
    });
    const int b1 = s.pattern([&](Pattern& p) {
        band(p, prog2);
        lane(p, 2, "x.o.x.o.x.o.x.o.", k.hats());
        // This has to come before the louder steps below. They replace the vibrato on the even
        // rows from 50 to 62, adding 4 each time, and lead would write over them.
        lead(p, tune3);
        // The last note grows louder towards the return of the tune.
        for (int r = 50; r < 64; r += 2) compose::effect(p, r, 6, 0x0E, 0xA4);
    });
    // Two bars of drum fill, broken off into the next pattern.
    const int fill = s.pattern([&](Pattern& p) {
        groove(p, k, "x...x...x.x.x.x.", "....x...xxxxtttt", HATS, 0, 32);
        // The bass is written for all four bars, but the break on row 31 leaves the last two
        // unheard.
        chip_bass(p, prog);
        arps(p, 5, arp_s, prog, ARP, 0, 2);
        compose::effect(p, 31, 7, 0x0D, 0x00);
    });
    const int breakdown = s.pattern([&](Pattern& p) {
        arps(p, 5, arp_s, prog2, "x-x-x-x-x-x-x-x-");
        lane(p, 0, "x...............", k.kicks());
        lead(p, tune3);
    });
    const int last = s.pattern([&](Pattern& p) {
        band(p, prog);
        lead(p, tune2);
        // Channel 1 has no snare on row 63, so the jump back to position 1 takes a free cell.
        compose::effect(p, 63, 1, 0x0B, 0x01);
    });
    return s.finish({uint8_t(intro), uint8_t(a1), uint8_t(a2), uint8_t(a1), uint8_t(b1),
                     uint8_t(fill), uint8_t(a2), uint8_t(breakdown), uint8_t(b1), uint8_t(fill),
                     uint8_t(a1), uint8_t(a2), uint8_t(b1), uint8_t(b1), uint8_t(fill), uint8_t(a1),
                     uint8_t(a2), uint8_t(a1), uint8_t(last)},
                    1);
}

// ---- F4: Deep Current. Slow ambient, 80 BPM, D minor: long pads, swelling volume slides. ----
ComposedSong deep_current() {
    Song s("Deep Current", 1.0, 80, "D minor", {0x2, 0x3, 0x4, 0x6, 0xA, 0xB, 0xC, 0xF});
    synth::Noise noise(0x4D4D);
    Kit k;
    k.kick =
        s.add(synth::one_shot("soft kick", synth::kick(DRUM_RATE, 120, 42, 0.6, 0.0), 0.95, 52));
    k.hat = s.add(synth::one_shot("shaker", synth::hat(CYMBAL_RATE, 0.09, noise), 0.7, 24));
    k.clap = s.add(synth::one_shot("far clap", synth::clap(DRUM_RATE, 0.6, noise), 0.8, 26));
    // The kit is filled up with sounds it already has, so every character of the step maps names a
    // real sample.
    k.snare = k.clap;
    k.open_hat = k.hat;
    k.crash = s.add(synth::one_shot("wash", synth::crash(DRUM_RATE, 2.0, noise), 0.7, 30));
    k.tom = k.kick;
    const auto soft = saw(8, 2.6);
    const int pad_maj = s.add(synth::looped(
        "deep pad major", synth::periodic(MID_CYCLE, 256, spread(soft, {0, 4, 7, 12, 19}, {-8, 8})),
        2, 0, 1, 0.95, 48));
    const int pad_min = s.add(synth::looped(
        "deep pad minor", synth::periodic(MID_CYCLE, 256, spread(soft, {0, 3, 7, 12, 19}, {-8, 8})),
        2, 0, 1, 0.95, 48));
    const int sub = s.add(synth::looped(
        "sub", synth::periodic(BASS_CYCLE, 1, {{1, 1}, {2, 0.25}, {3, 0.08}}), 64, 0, 1, 0.95, 28));
    // The fourth and fifth partials lie at 4.2 and 5.4, off the whole numbers, which gives the
    // metallic ring. Each partial has its own decay, so the two lists need the same length; the
    // higher ones die first and the tone grows purer.
    const int bell = s.add(synth::one_shot(
        "glass bell",
        synth::decaying(MID_CYCLE, 16000, {{1, 1}, {2, 0.4}, {3, 0.25}, {4.2, 0.2}, {5.4, 0.12}},
                        {5000, 2500, 1500, 900, 600}),
        0.9, 64));

    const Bars prog = {min("D-"), maj("A#"), maj("F-"), maj("C-")};
    const Bars prog2 = {min("G-"), min("D-"), maj("A#"), maj("A-")};

    // Two pad channels take turns, bar by bar: each chord swells in while the last fades out.
    auto tide = [&](Pattern& p, const Bars& bars, uint8_t top) {
        for (int b = 0; b < 4; ++b) {
            // Bars 0 and 2 play on channel 4, bars 1 and 3 on channel 5. A chord can then ring on
            // while the next one rises on the other channel.
            const int ch = 4 + (b & 1);
            const int row = b * 16;
            p.at(row, ch) = hit(bars[b].minor ? pad_min : pad_maj, bars[b].root, 0x0C, 0x04);
            // Each row adds 5 at speed 6. Thirteen rows from volume 4 would make 69, so the chord
            // reaches the limit of 64 near the end of the swell.
            for (int r = 1; r <= top; ++r) compose::effect(p, row + r, ch, 0x0A, 0x10);
            // This loop runs after the swell and takes row 14 even when top is 14. The swell must
            // not go past row 15, where the next bar begins.
            for (int r = 14; r < 16; ++r) compose::effect(p, row + r, ch, 0x04, 0x22);
            // The other pad breathes out with a slow vibrato (effect 6).
            const int other = 4 + ((b + 1) & 1);
            // In bar 0 the other channel is 5, where the last chord of the pattern before still
            // sounds, so the fade works across the pattern's edge. Twelve rows at 10 each take off
            // 120, enough to silence any volume.
            if (b > 0 || p.at(row, other).period == 0)
                for (int r = 2; r < 14; ++r) compose::effect(p, row + r, other, 0x06, 0x02);
        }
    };
    // The sub glides from root to root.
    auto sub_line = [&](Pattern& p, const Bars& bars, bool starts = false) {
        // One note per bar is enough because the sub sample loops. The notes have to stand before
        // legato runs, which turns them into glides.
        for (int b = 0; b < 4; ++b) p.at(b * 16, 3) = hit(sub, bass_root(bars[b]));
        legato(p, 3, 0x18, starts);
    };
    auto bells = [&](Pattern& p, const std::string& tune) {
        // A bell needs four rows before its vibrato begins. The echo then comes six rows later at
        // volume 16 with the same bell sample, and notes from row 58 on have none.
        whole_line(p, 6, bell, tune);
        vibrato_holds(p, 6, 0x32, 4);
        echo(p, 6, 7, 6, 0x10);
    };
    const std::string bells1 =
        "A-2 . . . . . . . F-2 . . . . . . . "
        "D-2 . . . . . . . . . . . F-2 . . . "
        "C-3 . . . . . . . A-2 . . . . . . . "
        "G-2 . . . . . . . . . . . E-2 . . . ";
    const std::string bells2 =
        "D-2 . . . F-2 . . . A-2 . . . . . . . "
        "A#2 . . . . . . . A-2 . . . F-2 . . . "
        "F-2 . . . . . . . G-2 . . . A-2 . . . "
        "C#3 . . . . . . . . . . . E-2 . . . ";

    const int intro = s.pattern([&](Pattern& p) {
        start_tempo(p, 6, 80);
        tide(p, prog, 13);
        p.at(0, 2) = hit(k.crash, DRUM_NOTE, 0x0C, 0x18);
    });
    const int calm = s.pattern([&](Pattern& p) {
        tide(p, prog, 13);
        // The intro leaves channel 3 silent, so the first sub note has to be struck here. The
        // other patterns pass no third argument and glide on from the note before.
        sub_line(p, prog, true);
        lane(p, 0, "x.......x.......", k.kicks());
        lane(p, 2, "..g...g...g...gg", k.hats());
    });
    const int bells_a = s.pattern([&](Pattern& p) {
        tide(p, prog, 13);
        sub_line(p, prog);
        lane(p, 0, "x.......x.......", k.kicks());
        lane(p, 1, "............c...", k.snares());
        lane(p, 2, "..g...g...g...gg", k.hats());
        bells(p, bells1);
    });
    const int bells_b = s.pattern([&](Pattern& p) {
        tide(p, prog2, 13);
        sub_line(p, prog2);
        lane(p, 0, "x.......x.......", k.kicks());
        lane(p, 1, "............c...", k.snares());
        lane(p, 2, "..g...g...g...gg", k.hats());
        bells(p, bells2);
    });
    // The current sinks: the sub glides down an octave at the end (effect 2).
    const int deep = s.pattern([&](Pattern& p) {
        tide(p, prog2, 14);
        sub_line(p, prog2);
        sweep(p, 7, sub, 48, compose::note_number("A-2"), 0x02, 0x02);
        p.at(0, 2) = hit(k.crash, DRUM_NOTE, 0x0C, 0x14);
    });
    const int last = s.pattern([&](Pattern& p) {
        tide(p, prog, 13);
        sub_line(p, prog);
        lane(p, 0, "x.......x.......", k.kicks());
        lane(p, 2, "..g...g...g...gg", k.hats());
        bells(p, bells1);
        compose::effect(p, 63, 1, 0x0B, 0x01);
    });
    return s.finish(
        {uint8_t(intro), uint8_t(calm), uint8_t(bells_a), uint8_t(bells_b), uint8_t(deep),
         uint8_t(calm), uint8_t(bells_b), uint8_t(bells_a), uint8_t(deep), uint8_t(last)},
        1);
}

// ---- F5: Funk Engine. Funk, 100 BPM, E minor: slap bass, retriggered drums, cut notes. ----
ComposedSong funk_engine() {
    Song s("Funk Engine", 0.92, 100, "E minor", {0x1, 0x2, 0xB, 0xC, 0xD, 0xE9, 0xEC, 0xED, 0xF});
    Kit k = standard_kit(s, 0x5F5F, 56, 210, 0.2);
    std::vector<Partial> slap;
    std::vector<double> slap_decay;
    for (int h = 1; h <= 40; ++h) {
        // Amplitudes fall slowly, as 1/h^0.9, for a bright attack, while the decay shortens with h
        // squared: about 3704 for harmonic 1 and 139 for harmonic 10. The pluck thus starts sharp
        // and soon turns round. Both lists grow together, one decay for each partial.
        slap.push_back({double(h), 1.0 / std::pow(h, 0.9), 0, 0.1 * h});
        slap_decay.push_back(5000.0 / (1 + 0.35 * h * h));
    }
    const int bass_s = s.add(synth::one_shot(
        "slap bass", synth::decaying(BASS_CYCLE, 7000, slap, slap_decay), 0.95, 56));
    const int chop_min =
        s.add(synth::one_shot("chop m7", synth::stab(MID_CYCLE, 3000, {0, 3, 7, 10}), 0.9, 52));
    const int chop_dom =
        s.add(synth::one_shot("chop 7", synth::stab(MID_CYCLE, 3000, {0, 4, 7, 10}), 0.9, 52));
    const int horn = s.add(synth::looped(
        "horn", synth::periodic(LEAD_CYCLE, 128, join(saw(7, 7, -4), saw(7, 7, 4, 0.3), 1.0)), 120,
        400, 1.25, 0.95, 44));

    const Bars vamp = {min("E-"), min("E-"), maj("A-"), maj("A-")};
    const Bars bridge = {maj("G-"), maj("A-"), min("E-"), min("E-")};
    const char* KICKS = "x..x..x...x..x..";
    const char* SNARES = "....x..g.g..x..g";
    // The '^' steps cut the note before them after 3 ticks, which makes the line choppy. The two
    // characters at the end, a fifth and its cut, still sound in bars where the pop replaces the
    // octave on step 12.
    const char* BASS = "r.^ro^..r.7^o.5^";
    // Swung sixteenths: every second hat waits two ticks (note delay ED2).
    const std::map<char, Cell> swing = {{'x', hit(k.hat, CYMBAL_NOTE)},
                                        {'s', hit(k.hat, CYMBAL_NOTE, 0x0E, 0xD2)},
                                        {'o', hit(k.open_hat, CYMBAL_NOTE)},
                                        {'r', hit(k.hat, CYMBAL_NOTE, 0x0E, 0x92)}};

    // Each chord is cut after 2 of its row's 6 ticks. The rhythm is read without a length check
    // here, unlike in bass, so it must have at least 16 characters.
    auto chops = [&](Pattern& p, const Bars& bars, std::string_view rhythm) {
        for (int b = 0; b < 4; ++b)
            for (int i = 0; i < 16; ++i)
                if (rhythm[i] == 'x')
                    p.at(b * 16 + i, 4) =
                        hit(bars[b].minor ? chop_min : chop_dom, bars[b].root + 12, 0x0E, 0xC2);
    };
    auto band = [&](Pattern& p, const Bars& bars) {
        lane(p, 0, KICKS, k.kicks());
        lane(p, 1, SNARES, k.snares());
        lane(p, 2, "xsxsxsxsxsxsxsos", swing);
        bass(p, 3, bass_s, bars, BASS);
        // A pop that slides up at the end of every second bar (effect 1).
        for (int b = 1; b < 4; b += 2) {
            // Written after bass, whose octave on row 12 it replaces. In bar 1 the note is E-2,
            // and two rows at 3 per tick take its period from 339 to 309.
            p.at(b * 16 + 12, 3) = hit(bass_s, bass_root(bars[b]) + 12, 0x01, 0x03);
            compose::effect(p, b * 16 + 13, 3, 0x01, 0x03);
        }
        chops(p, bars, "..x...x...x..x..");
    };
    auto horns = [&](Pattern& p, const std::string& riff) { whole_line(p, 6, horn, riff); };

    // The horn sample loops, so a note sounds until something stops it. C00 on the first row
    // silences one left over from the pattern before, and the C00 after the three 204 rows ends
    // the fall they make.
    const std::string riff_a =
        ":C00 . . . E-2 . G-2 . A-2 . G-2 . E-2 . . . "
        "D-2 . E-2 . . . . . . . :204 :204 :204 :C00 . . "
        ". . . . C#2 . E-2 . G-2 . E-2 . C#2 . . . "
        "A-1 . . . B-1 . . . D-2 . . . E-2 . :203 :203 ";
    // The closing ^3 cuts the D-3 after 3 ticks, so this line leaves no horn hanging for the next
    // pattern.
    const std::string riff_b =
        "B-2 . . . A-2 . G-2 . . . D-2 . . . . . "
        "C#3 . . . . . B-2 . A-2 . . . G-2 . . . "
        "E-2 . . . . . . . . . . . :204 :204 :204 :204 "
        ":C00 . . . . . . . G-2 . A-2 . B-2 . D-3 ^3 ";

    const int intro = s.pattern([&](Pattern& p) {
        start_tempo(p, 6, 100);
        lane(p, 0, KICKS, k.kicks(), 0, 64);
        lane(p, 2, "xsxsxsxsxsxsxsos", swing);
        lane(p, 1, "....x.......x...", k.snares(), 32, 56);
        // Eight rows of retriggered snare lead into the groove, two strokes in each row. The lane
        // before ends at row 56 to leave room for them.
        lane(p, 1, "rrrrrrrr", k.snares(), 56, 64);
        bass(p, 3, bass_s, vamp, BASS, 0x20, 2, 4);
    });
    const int groove_a = s.pattern([&](Pattern& p) { band(p, vamp); });
    const int horns_a = s.pattern([&](Pattern& p) {
        band(p, vamp);
        horns(p, riff_a);
    });
    const int horns_b = s.pattern([&](Pattern& p) {
        band(p, bridge);
        horns(p, riff_b);
        // The crash goes over the hat that band wrote on row 0.
        p.at(0, 2) = hit(k.crash, DRUM_NOTE);
    });
    // The break: three bars of bass and drums alone, the snare rolling in retriggers, the
    // hats in bursts, broken off into the next pattern.
    const int break_p = s.pattern([&](Pattern& p) {
        lane(p, 0, "x.........x.....", k.kicks(), 0, 48);
        lane(p, 1, "....x.......x...", k.snares(), 0, 32);
        lane(p, 1, "r...r...rrrrrrrr", k.snares(), 32, 48);
        lane(p, 2, "x.r.x.r.x.r.xrrr", swing, 0, 48);
        bass(p, 3, bass_s, vamp, "r..r.^.r.^o^.r.^", 0x20, 0, 3);
        // Row 47 ends the third bar, so the pattern lasts 48 rows and the lanes above are limited
        // to match. The bass gets the bars 0 to 2 for the same reason.
        compose::effect(p, 47, 7, 0x0D, 0x00);
    });
    const int last = s.pattern([&](Pattern& p) {
        band(p, bridge);
        horns(p, riff_b);
        // The jump stands on channel 7 because the snare line has a soft hit on row 63. That hit
        // needs its effect for the volume, and a jump on channel 1 would replace it.
        compose::effect(p, 63, 7, 0x0B, 0x01);
    });
    return s.finish(
        {uint8_t(intro), uint8_t(groove_a), uint8_t(horns_a), uint8_t(horns_a), uint8_t(horns_b),
         uint8_t(groove_a), uint8_t(break_p), uint8_t(horns_a), uint8_t(horns_b), uint8_t(horns_b),
         uint8_t(break_p), uint8_t(groove_a), uint8_t(horns_a), uint8_t(last)},
        1);
}

// ---- F6: Rain on Glass. Melancholic, 90 BPM, F major: piano-like lead, delayed echoes. ----
ComposedSong rain_on_glass() {
    Song s("Rain on Glass", 1.0, 90, "F major",
           {0x3, 0x4, 0x9, 0xA, 0xB, 0xC, 0xEA, 0xEB, 0xED, 0xF});
    synth::Noise noise(0x6A6A);
    Kit k;
    k.kick =
        s.add(synth::one_shot("soft kick", synth::kick(DRUM_RATE, 140, 48, 0.4, 0.05), 0.95, 50));
    k.snare =
        s.add(synth::one_shot("rim", synth::snare(DRUM_RATE, 420, 0.12, 0.4, noise), 0.9, 34));
    k.hat = s.add(synth::one_shot("brush", synth::hat(CYMBAL_RATE, 0.12, noise), 0.6, 22));
    k.open_hat = k.hat;
    k.clap = k.snare;
    k.crash = k.hat;
    k.tom = k.kick;
    // Rain: soft noise with drops in it, looping, started from a different offset in every bar
    // (effect 9).
    Wave rain(24576);
    {
        // The drops draw from a generator of their own, so their places do not depend on how many
        // values the noise has used.
        synth::Noise drops(0x7777);
        double lp = 0;
        for (size_t t = 0; t < rain.size(); ++t) {
            // A one-pole low-pass: each sample moves a quarter of the way towards the new noise
            // value, which takes the hiss off.
            lp += 0.25 * (noise.next() - lp);
            rain[t] = 0.35 * lp;
        }
        for (int d = 0; d < 60; ++d) {
            // A noise value between -1 and 1 is mapped to 0..1, so a drop starts at least 400
            // samples before the end and its 300 samples fit. The frequency below comes out
            // between 0.08 and 0.18 cycles per sample, and the drop has faded to under 1 percent
            // when it stops.
            size_t at = static_cast<size_t>((drops.next() + 1) * 0.5 * (rain.size() - 400));
            double f = 0.08 + 0.05 * (drops.next() + 1);
            for (int t = 0; t < 300; ++t)
                rain[at + t] += 0.5 * std::exp(-t / 60.0) * std::sin(6.2832 * f * t);
        }
    }
    const int rain_s = s.add(synth::crossfaded("rain", rain, 4096, 2048, 0.7, 30));
    std::vector<Partial> piano, soft;
    std::vector<double> piano_decay, soft_decay;
    for (int h = 1; h <= 14; ++h) {
        // The harmonics are stretched like those of stiff strings: the tenth lies at 10.5. The
        // fourteenth reaches about 15.4, still below 16, the most a cycle of 32 samples can hold.
        const double stretch = h * (1 + 0.0005 * h * h);
        piano.push_back({stretch, 1.0 / std::pow(h, 1.3), 0, 0.05 * h});
        piano_decay.push_back(9000.0 / (1 + 0.3 * h));
        // The echo has only the first five harmonics, and they fall faster than the piano's, so it
        // sounds duller. Its decays are shorter as well.
        if (h <= 5) {
            soft.push_back({stretch, 1.0 / (h * h), 0, 0});
            soft_decay.push_back(6000.0 / h);
        }
    }
    const int piano_s = s.add(
        synth::one_shot("piano", synth::decaying(MID_CYCLE, 14000, piano, piano_decay), 0.95, 62));
    const int echo_s = s.add(
        synth::one_shot("piano echo", synth::decaying(MID_CYCLE, 9000, soft, soft_decay), 0.9, 36));
    const auto strings = saw(7, 2.0);
    const int str_maj = s.add(synth::looped(
        "strings major", synth::periodic(MID_CYCLE, 128, spread(strings, {0, 4, 7}, {-9, 9})), 2, 0,
        1, 0.95, 40));
    const int str_min = s.add(synth::looped(
        "strings minor", synth::periodic(MID_CYCLE, 128, spread(strings, {0, 3, 7}, {-9, 9})), 2, 0,
        1, 0.95, 40));
    const int bass_s = s.add(synth::looped(
        "round bass", synth::periodic(BASS_CYCLE, 1, {{1, 1}, {2, 0.35}, {3, 0.15}, {4, 0.05}}), 32,
        0, 1, 0.95, 28));

    const Bars a = {maj("F-"), min("A-"), min("D-"), maj("A#")};
    const Bars b = {min("G-"), maj("C-"), maj("F-"), maj("F-")};
    const Bars c = {maj("A#"), maj("C-"), min("A-"), min("D-")};

    // Strings swell in with volume slides and breathe with a slow vibrato.
    auto strings_bars = [&](Pattern& p, const Bars& bars) {
        // Nine rows of swell lift the strings from 0 to 45 at speed 6. The effects below begin on
        // row 10, right behind it, so a longer swell would be partly overwritten.
        swelling_pads(p, 5, str_maj, str_min, bars, 1, 9);
        for (int bar = 0; bar < 4; ++bar) {
            compose::effect(p, bar * 16 + 10, 5, 0x04, 0x32);
            compose::effect(p, bar * 16 + 11, 5, 0x04, 0x00);
            // The even rows 12 and 14 take off 3 and the odd rows 13 and 15 give back 1, so the
            // volume trembles down from 45 to 41 before the next chord.
            for (int r = 12; r < 16; r += 2) compose::effect(p, bar * 16 + r, 5, 0x0E, 0xB3);
            for (int r = 13; r < 16; r += 2) compose::effect(p, bar * 16 + r, 5, 0x0E, 0xA1);
        }
    };
    // The piano's notes take turns on two channels, so each rings on under the next; each
    // sounds again softly on the next row, three ticks late (note delay).
    auto piano_line = [&](Pattern& p, const std::string& tune) {
        whole_line(p, 6, piano_s, tune);
        bool other = false;
        for (int row = 0; row < music::ROWS_PER_PATTERN; ++row) {
            if (!p.at(row, 6).period) continue;
            // The first note stays on channel 6, the second goes to 4, the third stays, and so on.
            // The swap leaves channel 6 with the empty cell from channel 4, so the older note is
            // not cut off. Channel 4 must hold nothing else in this song.
            if (other) std::swap(p.at(row, 6), p.at(row, 4));
            other = !other;
        }
        // Starting at row 62 keeps row + 1 inside the pattern; a note on row 63 would get no echo.
        for (int row = music::ROWS_PER_PATTERN - 2; row >= 0; --row)
            for (int ch : {4, 6}) {
                const Cell& n = p.at(row, ch);
                // The delay takes the cell's only effect, so no volume can be set here and the
                // echo is as soft as its sample makes it. Both piano channels feed channel 7,
                // where a newer echo ends the one before.
                if (n.period)
                    p.at(row + 1, 7) = {static_cast<uint8_t>(echo_s), n.period, 0x0E, 0xD3};
            }
    };
    auto bass_bars = [&](Pattern& p, const Bars& bars, bool starts = false) {
        // Root and fifth alternate in long notes, and legato then joins them at 0x40 per tick.
        // Only the first verse passes starts, because channel 3 is silent in the intro before it.
        bass(p, 3, bass_s, bars, "r.......5...r...");
        legato(p, 3, 0x40, starts);
    };
    auto rain_fall = [&](Pattern& p) {
        // The offset counts in steps of 256 samples: 0x20 skips 8192 and 0x40 skips 16384. The
        // table gives each bar another stretch of the rain, so the loop is harder to notice.
        static constexpr uint8_t OFFSETS[4] = {0x00, 0x20, 0x40, 0x10};
        for (int bar = 0; bar < 4; ++bar) p.at(bar * 16, 2) = hit(rain_s, 12, 0x09, OFFSETS[bar]);
    };
    auto drums = [&](Pattern& p) {
        lane(p, 0, "x.........x.....", k.kicks());
        lane(p, 1, "....x.......x..g", k.snares());
        // The brush shares channel 2 with the rain and takes over its voice in the middle of the
        // bar. The rain returns with the next bar's first row.
        for (int bar = 0; bar < 4; ++bar) p.at(bar * 16 + 8, 2) = hit(k.hat, CYMBAL_NOTE);
    };

    const std::string tune_a =
        "A-2 . . . . . G-2 . F-2 . . . C-2 . . . "
        "E-2 . . . . . . . . . . . C-2 . D-2 . "
        "F-2 . . . . . . . A-2 . . . G-2 . F-2 . "
        "D-2 . . . . . . . . . . . . . . . ";
    const std::string tune_b =
        "A#2 . . . . . A-2 . G-2 . . . D-2 . . . "
        "E-2 . . . . . . . G-2 . . . . . . . "
        "F-2 . . . . . . . . . . . C-2 . . . "
        "A-1 . . . . . . . . . . . . . . . ";
    const std::string tune_c =
        "F-2 . . . D-2 . . . A#1 . . . D-2 . F-2 . "
        "G-2 . . . . . E-2 . C-2 . . . . . . . "
        "E-2 . . . . . . . A-2 . . . C-3 . . . "
        "A-2 . . . . . . . . . . . F-2 . . . ";

    const int intro = s.pattern([&](Pattern& p) {
        start_tempo(p, 6, 90);
        rain_fall(p);
        strings_bars(p, a);
    });
    const int verse_a = s.pattern([&](Pattern& p) {
        rain_fall(p);
        strings_bars(p, a);
        bass_bars(p, a, true);
        piano_line(p, tune_a);
    });
    const int verse_b = s.pattern([&](Pattern& p) {
        rain_fall(p);
        strings_bars(p, b);
        // The bass glides in from the pattern before, so this pattern should follow one where
        // channel 3 still sounds, as it does throughout the order list.
        bass_bars(p, b);
        drums(p);
        piano_line(p, tune_b);
    });
    const int verse_a2 = s.pattern([&](Pattern& p) {
        rain_fall(p);
        strings_bars(p, a);
        bass_bars(p, a);
        drums(p);
        piano_line(p, tune_a);
    });
    const int middle = s.pattern([&](Pattern& p) {
        rain_fall(p);
        strings_bars(p, c);
        bass_bars(p, c);
        drums(p);
        piano_line(p, tune_c);
    });
    const int last = s.pattern([&](Pattern& p) {
        rain_fall(p);
        strings_bars(p, b);
        bass_bars(p, b);
        piano_line(p, tune_b);
        // There are no drums in this pattern, so channel 1 holds nothing but the jump back to
        // position 1, the first verse.
        compose::effect(p, 63, 1, 0x0B, 0x01);
    });
    return s.finish({uint8_t(intro), uint8_t(verse_a), uint8_t(verse_b), uint8_t(verse_a2),
                     uint8_t(verse_b), uint8_t(middle), uint8_t(middle), uint8_t(verse_a2),
                     uint8_t(verse_b), uint8_t(middle), uint8_t(last)},
                    1);
}

// ---- F7: Last Transmission. Driving techno, 135 BPM, B minor: tone portamento lead, sample
// offset stabs. ----
ComposedSong last_transmission() {
    Song s("Last Transmission", 0.94, 135, "B minor",
           {0x1, 0x2, 0x3, 0x5, 0x9, 0xB, 0xC, 0xD, 0xE9, 0xF});
    Kit k = standard_kit(s, 0x7E7E, 48, 200, 0.25);
    const int bass_s = s.add(synth::looped(
        "rolling bass", synth::periodic(BASS_CYCLE, 1, saw(40, 7)), 8, 700, 2.0, 0.95, 44));
    const int stab_min =
        s.add(synth::one_shot("stab minor", synth::stab(MID_CYCLE, 16384, {0, 3, 7, 12}), 0.9, 44));
    const int stab_maj =
        s.add(synth::one_shot("stab major", synth::stab(MID_CYCLE, 16384, {0, 4, 7, 12}), 0.9, 44));
    const int lead_s = s.add(synth::looped(
        "glide lead", synth::periodic(LEAD_CYCLE, 256, join(saw(7, 6, -8), saw(7, 6, 8, 0.4), 1.0)),
        20, 0, 1, 0.95, 50));

    const Bars prog = {min("B-"), min("B-"), maj("G-"), maj("A-")};
    const Bars lift = {maj("G-"), maj("A-"), min("F#"), min("B-")};
    const char* FOUR = "x...x...x...x...";
    const char* CLAPS = "....c.......c...";
    const char* HATS = "xxoxxxoxxxoxxxox";

    // Offbeat stabs, each starting further into the stab's fading sample (effect 9).
    auto stabs = [&](Pattern& p, const Bars& bars) {
        // Sample offsets in steps of 256: 0x18 skips 6144 samples and 0x28 skips 10240. Adding the
        // bar number turns the order round, so bar 0 begins with 0x00 and bar 1 with 0x18, and
        // neighbouring bars do not sound alike.
        static constexpr uint8_t OFFSETS[4] = {0x00, 0x18, 0x08, 0x28};
        for (int bar = 0; bar < 4; ++bar)
            for (int i = 0; i < 4; ++i)
                p.at(bar * 16 + 4 * i + 2, 4) =
                    hit(bars[bar].minor ? stab_min : stab_maj, bars[bar].root + 12, 0x09,
                        OFFSETS[(bar + i) % 4]);
    };
    auto band = [&](Pattern& p, const Bars& bars) {
        groove(p, k, FOUR, CLAPS, HATS);
        // The bass leaves steps 0, 4, 8 and 12 empty, exactly where the kick falls, so the two
        // drive the beat in turns.
        bass(p, 3, bass_s, bars, ".rr..rr..rr..ro.");
    };
    auto glide = [&](Pattern& p, const std::string& tune) { whole_line(p, 6, lead_s, tune); };
    // Only the first note is struck. Every later one carries effect 3, or 5 at the end, so the
    // voice slides towards it without starting anew; the 5 also lowers the volume by 2 per tick.
    const std::string lead1 =
        "B-1 . . . F#2:310 . . . D-2:310 . . . B-1:310 . C#2:310 . "
        "D-2:310 . . . C#2:308 . B-1:308 . . . . . F#1:310 . A-1:310 . "
        "B-1:310 . . . . . . . D-2:310 . . . G-2:310 . F#2:308 . "
        "E-2:308 . . . . . . . C#2:308 :300 . . A-1:502 :502 :502 :502 ";
    const std::string lead2 =
        "F#2 . . . B-2:310 :300 . . A-2:308 . F#2:308 . D-2:308 . . . "
        "E-2:308 . . . F#2:308 . . . A-2:310 . . . B-2:310 . . . "
        "C#3:308 . . . B-2:308 . A-2:308 . F#2:310 :300 . . D-2:308 . . . "
        "F#2:308 . . . . . . . :502 :502 :502 :502 :502 :502 :502 :502 ";

    const int intro = s.pattern([&](Pattern& p) {
        start_tempo(p, 6, 135);
        lane(p, 0, FOUR, k.kicks());
        lane(p, 2, "..x...x...x...x.", k.hats(), 16, 64);
        // The bass enters in the third bar. The hats have come in on row 16, so the intro grows by
        // one part at a time.
        bass(p, 3, bass_s, prog, ".rr..rr..rr..ro.", 0x20, 2, 4);
    });
    const int groove_a = s.pattern([&](Pattern& p) {
        band(p, prog);
        stabs(p, prog);
    });
    const int lead_a = s.pattern([&](Pattern& p) {
        band(p, prog);
        stabs(p, prog);
        glide(p, lead1);
    });
    const int lead_b = s.pattern([&](Pattern& p) {
        band(p, lift);
        stabs(p, lift);
        glide(p, lead2);
    });
    // The breakdown: stabs and lead over a riser (effect 1) into a fill.
    const int breakdown = s.pattern([&](Pattern& p) {
        stabs(p, lift);
        glide(p, lead2);
        // The crash sample serves as the riser. At C-1 it plays at a quarter of the rate it was
        // made for, which stretches it, and the slide then speeds it up row by row.
        sweep(p, 7, k.crash, 16, compose::note_number("C-1"), 0x01, 0x02);
        lane(p, 1, "c...c...c...c...", k.snares(), 32, 48);
        lane(p, 1, "c.c.c.c.rrrrrrrr", k.snares(), 48, 64);
    });
    // One bar of double-time snare roll at speed 3, broken off into the drop.
    const int fill = s.pattern([&](Pattern& p) {
        // At 3 ticks per row, 32 rows take 96 ticks, as long as one bar of 16 rows at speed 6. The
        // speed stays in force after this pattern, so the order list must follow it with one that
        // sets it back, as drop does.
        compose::effect(p, 0, 7, 0x0F, 0x03);
        lane(p, 1, "x.x.x.x.xxxxxxxxxxxxxxxxxxxxxxxx", k.snares(), 0, 32);
        // The volume climbs from 24 to 55, one step a row. It has to come after the lane, which
        // writes whole cells and would clear the effect at each hit.
        for (int r = 0; r < 32; ++r) compose::effect(p, r, 1, 0x0C, static_cast<uint8_t>(24 + r));
        compose::effect(p, 31, 6, 0x0D, 0x00);
    });
    // The drop: back to speed 6, a falling zap (effect 2) over the full groove.
    const int drop = s.pattern([&](Pattern& p) {
        // Restores the speed that fill halved. It survives the call of band, because the clap line
        // has no hit on row 0.
        compose::effect(p, 0, 1, 0x0F, 0x06);
        band(p, prog);
        stabs(p, prog);
        glide(p, lead1);
        p.at(0, 2) = hit(k.crash, DRUM_NOTE);
        sweep(p, 7, lead_s, 0, compose::note_number("C-3"), 0x02, 0x18, 8);
        // The falling zap uses the looped lead sample and would sound on, so it is silenced on the
        // row after the sweep. The sweep stops before row 8, which leaves this cell free.
        compose::effect(p, 8, 7, 0x0C, 0x00);
    });
    const int last = s.pattern([&](Pattern& p) {
        band(p, lift);
        stabs(p, lift);
        glide(p, lead2);
        compose::effect(p, 63, 7, 0x0B, 0x01);
    });
    // Each fill stands directly before a drop, since only drop brings the speed back to 6. A new
    // order has to keep the two together.
    return s.finish(
        {uint8_t(intro), uint8_t(groove_a), uint8_t(lead_a), uint8_t(lead_b), uint8_t(groove_a),
         uint8_t(breakdown), uint8_t(fill), uint8_t(drop), uint8_t(lead_b), uint8_t(lead_a),
         uint8_t(lead_b), uint8_t(breakdown), uint8_t(fill), uint8_t(drop), uint8_t(lead_a),
         uint8_t(groove_a), uint8_t(last)},
        1);
}

}  // namespace

// The song is composed anew on each call and nothing is cached. An index outside 0..6 throws.
ComposedSong compose_song(int index) {
    switch (index) {
        case 0: return blue_horizon();
        case 1: return night_drive();
        case 2: return chip_parade();
        case 3: return deep_current();
        case 4: return funk_engine();
        case 5: return rain_on_glass();
        case 6: return last_transmission();
        default: throw std::out_of_range("songs are numbered 0..6");
    }
}

std::vector<uint8_t> compose_song_file() {
    std::vector<uint8_t> file;
    for (int i = 0; i < music::SONG_COUNT; ++i) {
        std::vector<uint8_t> bytes = write_module(compose_song(i).module);
        // This check must come before the resize, which would otherwise cut the end off a song
        // that is too long without a word. The message counts songs from 1, so at i = 2 the one
        // that is too long is song 2. Nothing here limits the length of the last song.
        if (file.size() > music::SONG_OFFSETS[i])
            throw std::length_error(
                "song " + std::to_string(i) + " runs into song " + std::to_string(i + 1) + " by " +
                std::to_string(file.size() - music::SONG_OFFSETS[i]) + " bytes");
        // Fills the gap up to the song's fixed offset with zeros, so each module starts exactly
        // where SONG_OFFSETS says. The offsets have to rise from song to song.
        file.resize(music::SONG_OFFSETS[i], 0);
        file.insert(file.end(), bytes.begin(), bytes.end());
    }
    return file;
}

}  // namespace issue::songs
