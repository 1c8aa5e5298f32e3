/*
 * Turns a 4-channel module file into the 8-channel module the player loads, and collects notes on
 * what was altered or will sound different. import_module drives it: the bytes are parsed into a
 * ModuleFile, which stays as read, while a Module is built beside it. Header and samples come
 * first, then the patterns widened to 8 channels, then, for a song with pattern delays or loops, a
 * written-out order of play that replaces those patterns if it fits. Input outside the player's
 * limits ends in an ImportError; smaller differences are adjusted or just noted. The steps share
 * the Module and the notes, so they depend on their order.
 */
#include "music/import.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>

#include "music/module.h"
#include "music/song_flow.h"

namespace music {

namespace {

// The most rows the song's order of play is followed for: more than the player's 128 order
// positions of 64 rows can hold.
constexpr int FLOW_ROW_LIMIT = music::ORDER_ENTRIES * music::ROWS_PER_PATTERN + 1;
constexpr int CONTROL_CHANNEL = 4;  // the first channel the 4-channel song leaves empty

// The effects the player does nothing for, or does otherwise than a tracker, by name. Pattern
// delays and loops are not among them: the note on writing them out counts them, whether they
// could be written out or not.
const char* unplayed_effect(const Cell& c) {
    // Several effects are named for just some values of the low nibble y, so a cell that asks for
    // the player's normal behaviour gives nullptr and causes no note.
    const int y = c.param & 0x0F;
    switch (c.effect) {
        case 0x7: return "7 (tremolo)";
        case 0x8: return "8 (panning)";
        case 0xE:
            switch (c.param >> 4) {
                case 0x0: return "E0 (filter)";
                // E30, E40 and EF0 ask for what the player does: no glissando, a sine vibrato that
                // starts again with each note, no loop inversion.
                case 0x3: return y ? "E3 (glissando)" : nullptr;
                case 0x4: return y ? "E4 (vibrato waveform)" : nullptr;
                case 0x5: return "E5 (finetune)";
                case 0x7: return "E7 (tremolo waveform)";
                case 0x8: return "E8 (panning)";
                // extended_tick carries out the cuts with y above 0, so EC0 is the one named here.
                case 0xC: return y ? nullptr : "EC0 (note cut at once)";
                case 0xF: return y ? "EF (invert loop)" : nullptr;
                default: return nullptr;
            }
        // set_speed_or_tempo returns at once for parameter 0, so F00 leaves the speed as it was.
        case 0xF: return c.param ? nullptr : "F00 (stop)";
        default: return nullptr;
    }
}

// "1 cell", "3 cells".
std::string count_of(int n, const std::string& thing) {
    return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

// "position 3", "positions 3, 4", "positions 3..6, 9".
std::string positions_text(const std::vector<int>& list) {
    // The list must be in ascending order, because a run is found by comparing each entry with the
    // one before it plus 1.
    std::string out = list.size() == 1 ? "position " : "positions ";
    for (size_t i = 0; i < list.size();) {
        size_t j = i;
        while (j + 1 < list.size() && list[j + 1] == list[j] + 1) ++j;
        if (i > 0) out += ", ";
        out += std::to_string(list[i]);
        // A run of two is written "3, 4", a longer one "3..6". For 3, 4, 5, 6, 9 the first round
        // ends with j at the 6, and the next starts at the 9.
        if (j > i) out += (j == i + 1 ? ", " : "..") + std::to_string(list[j]);
        i = j + 1;
    }
    return out;
}

// What write_out hands back: orders holds indices into patterns, and restart_position is a
// position in these orders, not in the original song's. The three fit only each other and have to
// be taken over together.
struct Layout {
    std::vector<Pattern> patterns;
    std::vector<uint8_t> orders;
    uint8_t restart_position = 0;
};

// The song written out as it is played: every visit of an order position from row 0 of a pattern
// of its own (or several, where delays and loops make it longer than 64 rows), a delayed row
// followed by its repeats, a loop by its rounds; a pattern break to row 0 or a position jump on
// the visit's last row leads on where the song goes next. Identical patterns are stored once.
// Nothing when the result takes more than the player's 128 order positions.
std::optional<Layout> write_out(const ModuleFile& f, const SongFlow& flow) {
    constexpr int ROWS = music::ROWS_PER_PATTERN;
    // A page's index is its order position in the result, also after equal pages are merged below,
    // so page numbers can serve as jump targets.
    std::vector<Pattern> pages;  // one per order position of the result
    struct End {
        int first_page, last_page, last_row;
    };
    // Where each visit starts and stops, with the same index as flow.visits; the second pass needs
    // it to link the visits.
    std::vector<End> ends;
    for (const Visit& visit : flow.visits) {
        const int first = static_cast<int>(pages.size());
        // Starting as if a page were full makes the visit's first row open a new one, so no two
        // visits share a page.
        int at = ROWS;
        for (const PlayedRow& played : visit.rows) {
            if (at == ROWS) {
                // Checked before a page is added, so there are never more than 128 and page
                // numbers fit the one-byte jump parameter and order entries.
                if (pages.size() == music::ORDER_ENTRIES) return std::nullopt;
                pages.emplace_back(music::CHANNEL_COUNT);
                at = 0;
            }
            for (int ch = 0; ch < 4; ++ch) {
                const Cell c = f.cell(f.orders[visit.position], played.row, ch);
                Cell& out = pages.back().at(at, WIDENED_CHANNEL[ch]);
                // The first playing of a row keeps the whole cell. A repeat must not start the
                // note again, so it carries neither note nor sample, just the effect if that one
                // acts again during a delay; otherwise the cell stays empty.
                if (played.repeat == 0) out = c;
                else if (repeats_in_delay(c)) out = {0, 0, c.effect, c.param};
                // The order of play is now in the pages themselves. A jump, break or the like left
                // in a cell would steer the song a second time, so it is cleared while the note
                // and sample stay.
                if (steers_the_song(out)) out.effect = out.param = 0;
            }
            ++at;
        }
        // For a visit of 70 rows, 64 fill the first page and 6 go on the second, so last_page is
        // first + 1 and last_row is 5.
        ends.push_back({first, static_cast<int>(pages.size()) - 1, at - 1});
    }
    // A second pass, since a visit may lead on to a later one whose first page is not known until
    // all are laid out.
    for (size_t i = 0; i < ends.size(); ++i) {
        const int next = flow.visits[i].next;
        Cell& control = pages[ends[i].last_page].at(ends[i].last_row, CONTROL_CHANNEL);
        // next counts visits, so it is turned into a page through ends. A visit followed by its
        // neighbour needs no jump: a full last page runs on by itself, and a shorter one gets a
        // break to row 0, which skips its unused rows.
        if (next != static_cast<int>(i) + 1)
            control = {0, 0, 0xB, static_cast<uint8_t>(ends[next].first_page)};
        else if (ends[i].last_row < ROWS - 1) control = {0, 0, 0xD, 0};
    }
    Layout layout;
    for (const Pattern& page : pages) {
        // Pages are compared after their control cells are set, so two with the same notes but
        // different jumps remain separate patterns.
        const auto same = std::find_if(layout.patterns.begin(), layout.patterns.end(),
                                       [&](const Pattern& p) { return p.cells == page.cells; });
        // If no equal pattern is found, the index equals patterns.size(), which is where the next
        // line stores the page. The order must be pushed first, as push_back may invalidate same.
        layout.orders.push_back(static_cast<uint8_t>(same - layout.patterns.begin()));
        if (same == layout.patterns.end()) layout.patterns.push_back(page);
    }
    // The last visit's next is where the song comes round to, given here as a position of the new
    // order list.
    layout.restart_position = static_cast<uint8_t>(ends[flow.visits.back().next].first_page);
    return layout;
}

// Slots are counted from 0 in the code and from 1 in messages: slot 0 is "sample 1".
std::string slot_name(int i) { return "sample " + std::to_string(i + 1); }

}  // namespace

// Compares all four characters, upper and lower case being different. import_module's error
// message lists the same signatures, so a new one belongs in both places.
bool four_channel_signature(const std::string& sig) {
    return sig == "M.K." || sig == "M!K!" || sig == "4CHN" || sig == "FLT4";
}

namespace {

// The header's fields and the samples, each checked and, where nothing is lost, converted.
Module convert_header_and_samples(const ModuleFile& f, std::vector<std::string>& notes) {
    Module m;
    m.title = f.title;
    m.channel_count = music::CHANNEL_COUNT;
    m.restart_position = f.restart_position;
    // Takes just the entries that are played. song_length must already be checked against the 128
    // positions, which import_module does before calling.
    m.orders.assign(f.orders.begin(), f.orders.begin() + f.song_length);
    for (int i = 0; i < music::SAMPLE_SLOTS; ++i) {
        const auto& s = f.slots[i];
        Sample& d = m.samples[i];
        d.name = s.name;
        if (2u * s.length_words > music::LONGEST_SAMPLE)
            throw ImportError(slot_name(i) + " is " + std::to_string(2 * s.length_words) +
                              " bytes long; the player loads samples of at most " +
                              std::to_string(music::LONGEST_SAMPLE) + " bytes");
        if (s.finetune > 15)
            throw ImportError(slot_name(i) + " has finetune byte " + std::to_string(s.finetune) +
                              " (0..15 expected)");
        d.finetune = s.finetune;
        d.volume = s.volume;
        if (s.volume > 64) {
            d.volume = 64;
            notes.push_back(slot_name(i) + ": volume " + std::to_string(s.volume) + " taken as 64");
        }
        if (s.length_words == 1 || s.length_words == 2) {
            // Silence means that each byte is zero; then nothing audible is lost by dropping the
            // data.
            bool silent = std::all_of(s.data.begin(), s.data.end(), [](int8_t v) { return !v; });
            if (!silent)
                throw ImportError(slot_name(i) + " is only " + std::to_string(s.length_words) +
                                  " words long and not silent; the player cannot load samples "
                                  "of 1 or 2 words (make it at least 3 words long)");
            notes.push_back(slot_name(i) + ": a silent sample of " +
                            std::to_string(s.length_words) + " words made empty");
            // Skips the data and the loop, so the slot stays empty but keeps the name, finetune
            // and volume set above.
            continue;
        }
        d.data = s.data;
        uint32_t start = 2u * s.loop_start_words, length = 2u * s.loop_length_words;
        // Modules mark a sample without a loop by a loop length of one word, 2 bytes or less here;
        // start is cleared with it.
        if (length <= 2) start = length = 0;
        // A loop must end inside the data. With 1000 bytes, a start of 800 and a length of 400,
        // the end would be 1200, so the length becomes 200. A start at or past the end leaves 0
        // bytes.
        if (start + length > d.data.size()) {
            const auto size = static_cast<uint32_t>(d.data.size());
            const uint32_t clipped = start < size ? size - start : 0;
            notes.push_back(slot_name(i) + ": its loop ends past the sample and was cut " + "to " +
                            std::to_string(clipped) + " bytes, as players do");
            length = clipped;
            // What is left after the cut may be too short to count as a loop, so the test is made
            // again.
            if (length <= 2) start = length = 0;
        }
        d.loop_start = start;
        d.loop_length = length;
    }
    return m;
}

// What the song's cells use that the player does otherwise than a tracker, counted while the
// patterns are widened.
struct CellCounts {
    // These count cells in the stored patterns, not how often they are played: a pattern used
    // three times counts once.
    int delays = 0, loops = 0, offsets = 0, jumps_past_end = 0;
    std::map<int, int> rounded_tempos;  // tempo parameter -> cells
};

// The patterns as they are, widened to 8 channels, and what plays otherwise than in a tracker.
CellCounts widen_patterns(const ModuleFile& f, int played, Module& m,
                          std::vector<std::string>& notes) {
    CellCounts counts;
    int off_table = 0, breaks_past_63 = 0;
    // The patterns keep their numbers, so the orders copied earlier still point to the right ones.
    for (int p = 0; p < played; ++p) {
        Pattern wide(music::CHANNEL_COUNT);
        for (int row = 0; row < music::ROWS_PER_PATTERN; ++row)
            for (int ch = 0; ch < 4; ++ch) {
                Cell c = f.cell(p, row, ch);
                const std::string where = "pattern " + std::to_string(p) + " row " +
                                          std::to_string(row) + " channel " + std::to_string(ch);
                if (c.sample > music::SAMPLE_SLOTS)
                    throw ImportError(where + " names sample " + std::to_string(c.sample) +
                                      " (1..31)");
                const music::PeriodRow& periods = music::PERIOD_TABLE[0];
                // Period 0 means no note and passes. The table runs from the longest period to the
                // shortest, so its front is the upper limit and its back the lower.
                if (c.period && (c.period < periods.back() || c.period > periods.front()))
                    throw ImportError(where + " has a note of period " + std::to_string(c.period) +
                                      ", outside C-1..B-3 (856..113) that the player plays");
                if (c.period && note_of_period(c.period) < 0) ++off_table;
                const int sub = c.param >> 4, y = c.param & 0x0F;
                // The parameter is read as two decimal digits: D64 means row 64, which is past the
                // pattern. effect_row_start would limit it to row 63, so it is set to 0 here to
                // reach row 0.
                if (c.effect == 0xD && 10 * sub + y > 63) ++breaks_past_63, c.param = 0;
                if (c.effect == 0xB && c.param >= f.song_length) ++counts.jumps_past_end;
                if (c.effect == 0xE && sub == 0xE && y) ++counts.delays;
                // E60 marks a loop's start and repeats nothing by itself, so just E6y with y above
                // 0 is counted.
                if (c.effect == 0xE && sub == 0x6 && y) ++counts.loops;
                if (c.effect == 0x9 && c.param) ++counts.offsets;
                // Parameters from 32 up are tempos, and set_speed_or_tempo runs 2 * tempo / 5
                // whole ticks a second. 125 gives exactly 50, while 126 gives 50 instead of 50.4
                // and is counted.
                if (c.effect == 0xF && c.param >= 32 && 2 * c.param % 5)
                    ++counts.rounded_tempos[c.param];
                wide.at(row, WIDENED_CHANNEL[ch]) = c;
            }
        m.patterns.push_back(std::move(wide));
    }
    if (off_table)
        notes.push_back(count_of(off_table, "note") +
                        " with periods between the table's: the player plays each as the nearest "
                        "note below it");
    if (breaks_past_63)
        notes.push_back(count_of(breaks_past_63, "pattern break") +
                        " to rows past 63 made breaks to row 0, as trackers play them");
    return counts;
}

// Pattern delays and loops, which the player does not do, written out as the rows they play
// where the song has room for them; what the song's order of play leaves out. Whether the
// delays and loops were written out.
bool write_out_delays_and_loops(const ModuleFile& f, const SongFlow& flow, const CellCounts& counts,
                                size_t room, Module& m, std::vector<std::string>& notes) {
    const int delays = counts.delays, loops = counts.loops;
    bool written_out = false;
    if (delays || loops) {
        const std::string what = delays && loops ? count_of(delays, "pattern delay") + " and " +
                                                       count_of(loops, "pattern loop")
                                 : delays ? count_of(delays, "pattern delay")
                                          : count_of(loops, "pattern loop");
        const bool one = delays + loops == 1;
        // A flow that did not end was cut off at the row limit and has no complete order of play
        // to write out.
        const std::optional<Layout> layout = flow.ended ? write_out(f, flow) : std::nullopt;
        size_t sample_bytes = 0;
        for (const Sample& sample : m.samples) sample_bytes += sample.data.size();
        // The size the finished module would have, counting the samples as converted, with silent
        // short ones already emptied.
        const size_t bytes = layout ? music::MODULE_HEADER_BYTES + sample_bytes +
                                          layout->patterns.size() * music::PATTERN_BYTES
                                    : 0;
        // All three limits must hold: order positions, by there being a layout, then patterns,
        // then bytes. Otherwise the module keeps its widened patterns and original orders.
        if (layout && layout->patterns.size() <= MAX_IMPORT_PATTERNS && bytes <= room) {
            m.patterns = layout->patterns;
            m.orders = layout->orders;
            m.restart_position = layout->restart_position;
            written_out = true;
            notes.push_back(
                what +
                (one ? " written out as the rows it plays" : " written out as the rows they play") +
                ": the song has " + std::to_string(m.patterns.size()) + " patterns in " +
                std::to_string(m.orders.size()) +
                " order positions now, in the tracker's order and timing");
        } else {
            // The cases follow the same order as the limits tested above, so the note names the
            // first one that was exceeded. The layout is read only once it is known to exist.
            const std::string need =
                !flow.ended
                    ? "more than " + std::to_string(music::ORDER_ENTRIES) +
                          " order positions (the song plays more than " +
                          std::to_string(FLOW_ROW_LIMIT - 1) + " rows before it comes round again)"
                : !layout ? "more than " + std::to_string(music::ORDER_ENTRIES) + " order positions"
                : layout->patterns.size() > MAX_IMPORT_PATTERNS
                    ? std::to_string(layout->patterns.size()) + " patterns (" +
                          std::to_string(layout->patterns.size() * 2) +
                          " KB; the player has room for " + std::to_string(MAX_IMPORT_PATTERNS) +
                          ")"
                    : std::to_string(bytes) + " bytes, more than the song's room of " +
                          std::to_string(room);
            notes.push_back(what +
                            (one ? " left as it is, as written out it would take "
                                 : " left as they are, as written out they would take ") +
                            need +
                            (one ? "; the player ignores it, " : "; the player ignores them, ") +
                            "so the song runs ahead of its author's timing");
        }
    }
    if (counts.jumps_past_end)
        notes.push_back(count_of(counts.jumps_past_end, "position jump") +
                        " past the song's end (" + std::to_string(f.song_length) +
                        " order positions); the magazine goes on from " + "position " +
                        std::to_string(flow.restart) + " there, as after the last position");
    std::vector<int> unreached;
    for (int pos = 0; pos < f.song_length; ++pos)
        if (!flow.reached[pos]) unreached.push_back(pos);
    // If the flow was cut off, a position not reached so far might still come later, so nothing is
    // said about it.
    if (flow.ended && !unreached.empty()) {
        std::vector<int> reached;
        for (int pos = 0; pos < f.song_length; ++pos)
            if (flow.reached[pos]) reached.push_back(pos);
        // next is an index into visits, and the visit found there gives the order position,
        // counted as in the original song.
        const int again = flow.visits[flow.visits.back().next].position;
        notes.push_back(
            "order " + positions_text(unreached) + (unreached.size() == 1 ? " is" : " are") +
            " never reached from the start (in a " +
            "tracker, a sub-song of their own): the magazine plays " + positions_text(reached) +
            " and then again from position " + std::to_string(again));
    }
    return written_out;
}

// What the player does nothing for, one note per effect; or that the song plays fully.
void note_unplayed_effects(const ModuleFile& f, int played, const CellCounts& counts,
                           bool written_out, std::vector<std::string>& notes) {
    // Keyed by the effect's text, so each effect gets one note however many cells use it, and the
    // notes come out sorted by name.
    std::map<std::string, int> unplayed;
    for (int p = 0; p < played; ++p)
        for (int row = 0; row < music::ROWS_PER_PATTERN; ++row)
            for (int ch = 0; ch < 4; ++ch) {
                const Cell c = f.cell(p, row, ch);
                // Reads the file's cells, not the module's, which may have been written out with
                // rows repeated. 900 asks for the last offset again, so it is counted only if the
                // song sets an offset somewhere.
                if (const char* name = unplayed_effect(c)) ++unplayed[name];
                else if (c.effect == 0x9 && c.param == 0 && counts.offsets)
                    ++unplayed["900 (offset again)"];
            }
    for (const auto& [name, count] : unplayed)
        notes.push_back("effect " + name + " appears in " + count_of(count, "cell") +
                        "; the player does nothing for it");
    for (const auto& [tempo, count] : counts.rounded_tempos) {
        // The same whole-number division as in set_speed_or_tempo, so the note tells the rate
        // really played. Tempo 126 gives 50 ticks instead of 50.4, reported as 0.8% slower.
        const int bpm = tempo, ticks = 2 * bpm / 5;
        char text[160];
        std::snprintf(text, sizeof text,
                      "tempo F%02X (%d BPM) appears in %s; the player runs %d ticks a second "
                      "for it instead of %.1f, %.1f%% slower",
                      tempo, bpm, count_of(count, "cell").c_str(), ticks, bpm / 2.5,
                      100.0 * (1 - ticks / (bpm / 2.5)));
        notes.push_back(text);
    }
    // Delays and loops spoil this only when they could not be written out; once they are, the
    // player plays them as plain rows.
    if (unplayed.empty() && counts.rounded_tempos.empty() &&
        ((!counts.delays && !counts.loops) || written_out))
        notes.push_back("the song plays fully: the player does every effect it uses");
}

}  // namespace

// Throws ImportError for a file that cannot be imported, so a returned result holds a complete
// module. room is the number of bytes the song may take, and is used here to decide whether a
// written-out version fits.
ImportResult import_module(const std::vector<uint8_t>& in, size_t room) {
    if (in.size() < music::MODULE_HEADER_BYTES)
        throw ImportError("the file is too short to be a module");
    // The signature has no terminating zero, hence the explicit length of 4; the size check above
    // makes sure these bytes exist.
    const std::string sig(reinterpret_cast<const char*>(in.data() + music::SIGNATURE_AT), 4);
    if (!four_channel_signature(sig))
        throw ImportError("not a 4-channel module: its signature is '" + sig +
                          "' (M.K., M!K!, 4CHN or FLT4 expected)");
    ModuleFile f;
    try {
        f = read_module_file(in.data(), in.size(), 4, SlotRule::standard);
    } catch (const std::runtime_error& e) {
        throw ImportError(e.what());
    }
    // Must come before the search for the highest pattern below, which needs at least one order
    // and may not run past the list.
    if (f.song_length == 0 || f.song_length > music::ORDER_ENTRIES)
        throw ImportError("the song length is " + std::to_string(f.song_length) +
                          " (1..128 order positions)");
    // Pattern numbers start at 0, so orders 0, 2, 1 give 3. A number below the highest is kept
    // even if no order names it.
    const int played = *std::max_element(f.orders.begin(), f.orders.begin() + f.song_length) + 1;
    if (played > MAX_IMPORT_PATTERNS)
        throw ImportError("the song plays " + std::to_string(played) + " patterns (" +
                          std::to_string(played * 2) +
                          " KB as 8 channels); the player has room for " +
                          std::to_string(MAX_IMPORT_PATTERNS) + " (" +
                          std::to_string(MAX_IMPORT_PATTERNS * 2) + " KB)");
    ImportResult result;
    if (played < f.pattern_count)
        result.notes.push_back("patterns " + std::to_string(played) + ".." +
                               std::to_string(f.pattern_count - 1) +
                               " are named only beyond the song's end and were left out");
    // The samples are converted first because the write-out adds up their bytes, and the patterns
    // are widened before it because it may replace them.
    Module m = convert_header_and_samples(f, result.notes);
    const CellCounts counts = widen_patterns(f, played, m, result.notes);
    const bool written_out = write_out_delays_and_loops(f, follow_song(f, FLOW_ROW_LIMIT), counts,
                                                        room, m, result.notes);
    note_unplayed_effects(f, played, counts, written_out, result.notes);
    try {
        // write_module refuses some modules with invalid_argument, which is passed on as an
        // ImportError so that callers meet one kind of failure.
        result.module = write_module(m);
    } catch (const std::invalid_argument& e) {
        throw ImportError(e.what());
    }
    return result;
}

}  // namespace music
