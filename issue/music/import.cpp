/*
 * Converts a 4-channel module in memory into the 8-channel form, refusing what the player cannot
 * handle. import_module checks the header, copies the samples, then the cells of the patterns the
 * song plays, and has write_module build the bytes. Differences the player can live with become
 * lines in the result's notes, whereas the others end the import with an ImportError. The checks
 * run in an order the later steps rely on, such as a song length above zero before the order list
 * is searched.
 */
#include "issue/music/import.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "issue/music/module.h"

namespace issue::songs {

namespace {

// Gives the name of an effect the player ignores, or nullptr. Effect E is split by the high half
// of its parameter: E61 is looked up as 6, the pattern loop, while EC3 gives nullptr.
const char* ignored_effect(const Cell& c) {
    switch (c.effect) {
        case 0x7: return "7 (tremolo)";
        case 0x8: return "8 (panning)";
        case 0xE:
            switch (c.param >> 4) {
                case 0x0: return "E0 (filter)";
                case 0x3: return "E3 (glissando)";
                case 0x4: return "E4 (vibrato waveform)";
                case 0x5: return "E5 (finetune)";
                case 0x6: return "E6 (pattern loop)";
                case 0x7: return "E7 (tremolo waveform)";
                case 0x8: return "E8 (panning)";
                case 0xE: return "EE (pattern delay)";
                case 0xF: return "EF (invert loop)";
                default: return nullptr;
            }
        default: return nullptr;
    }
}

std::string slot_name(int i) { return "sample " + std::to_string(i + 1); }

}  // namespace

ImportResult import_module(const std::vector<uint8_t>& in) {
    // This has to come before the signature is read, which would reach past the end of a short
    // file.
    if (in.size() < music::MODULE_HEADER_BYTES)
        throw ImportError("the file is too short to be a module");
    const std::string sig(reinterpret_cast<const char*>(in.data() + music::SIGNATURE_AT), 4);
    if (sig != "M.K." && sig != "M!K!" && sig != "4CHN" && sig != "FLT4")
        throw ImportError("not a 4-channel module: its signature is '" + sig +
                          "' (M.K., M!K!, 4CHN or FLT4 expected)");
    ModuleFile f;
    try {
        f = read_module_file(in.data(), in.size(), 4, SlotRule::standard);
    } catch (const std::runtime_error& e) {
        // Read errors are turned into ImportError too, so a caller has one type to catch for a
        // module that cannot be used.
        throw ImportError(e.what());
    }
    // A length of 0 must stop here: the order list would be empty, and max_element below would
    // return an end iterator that is then dereferenced.
    if (f.song_length == 0 || f.song_length > music::ORDER_ENTRIES)
        throw ImportError("the song length is " + std::to_string(f.song_length) +
                          " (1..128 order positions)");
    ImportResult result;
    Module m;
    m.title = f.title;
    m.channel_count = music::CHANNEL_COUNT;
    m.restart_position = f.restart_position;
    m.orders.assign(f.orders.begin(), f.orders.begin() + f.song_length);
    // Patterns count from 0, so the orders 0, 3, 1 need four of them. Pattern 2 is kept although
    // the song skips it, which lets the order list stay as it is without renumbering.
    const int played = *std::max_element(m.orders.begin(), m.orders.end()) + 1;
    if (played > MAX_IMPORT_PATTERNS)
        throw ImportError("the song plays " + std::to_string(played) + " patterns (" +
                          std::to_string(played * 2) + " KB as 8 channels); the player has room "
                          "for " + std::to_string(MAX_IMPORT_PATTERNS) + " (" +
                          std::to_string(MAX_IMPORT_PATTERNS * 2) + " KB)");
    if (played < f.pattern_count)
        result.notes.push_back("patterns " + std::to_string(played) + ".." +
                               std::to_string(f.pattern_count - 1) +
                               " are named only beyond the song's end and were left out");

    for (int i = 0; i < music::SAMPLE_SLOTS; ++i) {
        const auto& s = f.slots[i];
        Sample& d = m.samples[i];
        d.name = s.name;
        if (s.length_words >= 32768)
            throw ImportError(slot_name(i) + " is " + std::to_string(2 * s.length_words) +
                              " bytes long; the player loads samples of at most 65534 bytes");
        if (s.finetune > 15)
            throw ImportError(slot_name(i) + " has finetune byte " + std::to_string(s.finetune) +
                              " (0..15 expected)");
        d.finetune = s.finetune;
        d.volume = s.volume;
        // A volume that is too high is capped and noted, unlike a finetune out of range, which
        // ends the import above.
        if (s.volume > 64) {
            d.volume = 64;
            result.notes.push_back(slot_name(i) + ": volume " + std::to_string(s.volume) +
                                   " taken as 64");
        }
        // A sample this short is accepted only when it is silent. The continue then leaves its
        // data and loop as a new Sample has them, while name, finetune and volume are already set.
        if (s.length_words == 1 || s.length_words == 2) {
            bool silent = std::all_of(s.data.begin(), s.data.end(), [](int8_t v) { return !v; });
            if (!silent)
                throw ImportError(slot_name(i) + " is only " + std::to_string(s.length_words) +
                                  " words long and not silent; the player cannot load samples "
                                  "of 1 or 2 words (make it at least 3 words long)");
            result.notes.push_back(slot_name(i) + ": a silent sample of " +
                                   std::to_string(s.length_words) + " words made empty");
            continue;
        }
        d.data = s.data;
        uint32_t start = 2u * s.loop_start_words, length = 2u * s.loop_length_words;
        // A loop length of one word or less is the format's way of saying that there is no loop,
        // so the start is cleared along with it.
        if (length <= 2) start = length = 0;
        // With 1000 bytes of data, a loop from 800 of length 400 is cut to 200. One that starts at
        // or beyond the end is cut to 0, which switches the loop off below.
        if (start + length > d.data.size()) {
            const auto size = static_cast<uint32_t>(d.data.size());
            const uint32_t clipped = start < size ? size - start : 0;
            result.notes.push_back(slot_name(i) + ": its loop ends past the sample and was cut " +
                                   "to " + std::to_string(clipped) + " bytes, as players do");
            length = clipped;
            if (length <= 2) start = length = 0;
        }
        d.loop_start = start;
        d.loop_length = length;
    }

    std::map<std::string, int> ignored;
    int off_table = 0;
    for (int p = 0; p < played; ++p) {
        // Only channels 0 to 3 are filled from the file; the other four stay as a new Pattern has
        // them.
        Pattern wide(music::CHANNEL_COUNT);
        for (int row = 0; row < music::ROWS_PER_PATTERN; ++row)
            for (int ch = 0; ch < 4; ++ch) {
                const Cell c = f.cell(p, row, ch);
                const std::string where = "pattern " + std::to_string(p) + " row " +
                                          std::to_string(row) + " channel " + std::to_string(ch);
                if (c.sample > music::SAMPLE_SLOTS)
                    throw ImportError(where + " names sample " + std::to_string(c.sample) +
                                      " (1..31)");
                const music::PeriodRow& notes = music::PERIOD_TABLE[0];
                // Periods fall as notes rise, so front() is the lowest note at 856 and back() the
                // highest at 113. Period 0 means that the cell has no note, and it passes.
                if (c.period && (c.period < notes.back() || c.period > notes.front()))
                    throw ImportError(where + " has a note of period " + std::to_string(c.period) +
                                      ", outside C-1..B-3 (856..113) that the player plays");
                // An odd period inside the range is counted for the notes, and the cell still goes
                // over with its period unchanged.
                if (c.period && note_of_period(c.period) < 0) ++off_table;
                if (const char* name = ignored_effect(c)) ++ignored[name];
                wide.at(row, ch) = c;
            }
        m.patterns.push_back(std::move(wide));
    }
    if (off_table)
        result.notes.push_back(std::to_string(off_table) +
                               " notes have periods between the table's; the player plays each "
                               "as the nearest note below it");
    // The map is sorted by name, so the same module gives its notes in the same order on every
    // run.
    for (const auto& [name, count] : ignored)
        result.notes.push_back("effect " + name + " appears " + std::to_string(count) +
                               " times; the player does nothing for it");
    try {
        result.module = write_module(m);
    } catch (const std::invalid_argument& e) {
        throw ImportError(e.what());
    }
    return result;
}

}  // namespace issue::songs
