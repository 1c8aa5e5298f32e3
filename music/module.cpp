/*
 * Converts song modules between editable fields and the byte layout of a module file. Writing
 * checks a whole Module against the limits of that layout, then emits header, patterns and sample
 * bytes in that order. Reading walks the same order with a running offset, because the sizes of
 * patterns and samples follow only from header fields. Both directions share one 4-byte cell
 * packing, and malformed input ends in an exception, not a partial result.
 */
#include "music/module.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace music {

namespace {

// Words are stored high byte first, and only the low 16 bits of the value are kept. The buffer
// must already reach at + 1.
void put_word(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    out[at] = static_cast<uint8_t>(value >> 8);
    out[at + 1] = static_cast<uint8_t>(value & 0xFF);
}

uint16_t get_word(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Text longer than the field is cut and no terminator is added, so a shorter text ends only
// because the header buffer starts out zeroed.
void put_text(std::vector<uint8_t>& out, size_t at, const std::string& text, size_t room) {
    std::memcpy(out.data() + at, text.data(), std::min(text.size(), room));
}

// The string is built with an explicit length because a name that fills its field has no zero
// byte; find then gives npos and the whole field is kept.
std::string get_text(const uint8_t* p, size_t room) {
    std::string s(reinterpret_cast<const char*>(p), room);
    return s.substr(0, s.find('\0'));
}

}  // namespace

// Only an exact match in the table's first row counts; a period between two notes gives -1.
int note_of_period(uint16_t period) {
    const music::PeriodRow& notes = music::PERIOD_TABLE[0];
    const auto it = std::find(notes.begin(), notes.end(), period);
    return it == notes.end() ? -1 : static_cast<int>(it - notes.begin());
}

const char* effect_name(int code) {
    static const char* const NAMES[16] = {"arpeggio",
                                          "slide up",
                                          "slide down",
                                          "tone portamento",
                                          "vibrato",
                                          "tone portamento and volume slide",
                                          "vibrato and volume slide",
                                          "tremolo",
                                          "panning",
                                          "sample offset",
                                          "volume slide",
                                          "position jump",
                                          "set volume",
                                          "pattern break",
                                          "extended",
                                          "speed or tempo"};
    static const char* const EXTENDED[16] = {
        "filter",           "fine slide up", "fine slide down", "glissando",
        "vibrato waveform", "finetune",      "pattern loop",    "tremolo waveform",
        "panning",          "retrigger",     "fine volume up",  "fine volume down",
        "note cut",         "note delay",    "pattern delay",   "invert loop"};
    // The low digit picks the sub-effect: EEh gives entry 14, "pattern delay".
    if (code >= 0xE0 && code <= 0xEF) return EXTENDED[code & 0x0F];
    return code >= 0 && code < 16 ? NAMES[code] : "unknown";
}

// The sample number is split over bytes 0 and 2 to make room for a 12-bit period. Sample 11h,
// period 1ACh, effect Ch, parameter 20h become 11 AC 1C 20. Higher bits of period or effect are
// dropped.
std::array<uint8_t, 4> encode_cell(const Cell& c) {
    return {static_cast<uint8_t>((c.sample & 0xF0) | ((c.period >> 8) & 0x0F)),
            static_cast<uint8_t>(c.period & 0xFF),
            static_cast<uint8_t>(((c.sample & 0x0F) << 4) | (c.effect & 0x0F)), c.param};
}

Cell decode_cell(const uint8_t* b) {
    return {static_cast<uint8_t>((b[0] & 0xF0) | (b[2] >> 4)),
            static_cast<uint16_t>((b[0] & 0x0F) << 8 | b[1]), static_cast<uint8_t>(b[2] & 0x0F),
            b[3]};
}

std::vector<uint8_t> write_module(const Module& m) {
    if (m.channel_count != 4 && m.channel_count != 8)
        throw std::invalid_argument("a module has 4 or 8 channels");
    if (m.orders.empty() || m.orders.size() > music::ORDER_ENTRIES)
        throw std::invalid_argument("a module plays 1 to 128 order positions");
    // Needs the non-empty order list checked above. It also decides how many patterns are written.
    int highest = *std::max_element(m.orders.begin(), m.orders.end());
    if (highest >= static_cast<int>(m.patterns.size()))
        throw std::invalid_argument("the order list names a pattern that does not exist");
    std::vector<uint8_t> out(music::MODULE_HEADER_BYTES, 0);
    put_text(out, 0, m.title, music::TITLE_BYTES);
    for (int i = 0; i < music::SAMPLE_SLOTS; ++i) {
        const Sample& s = m.samples[i];
        if (s.data.size() % 2 != 0 || s.data.size() > music::LONGEST_SAMPLE)
            throw std::invalid_argument("sample '" + s.name + "' must be an even length <= " +
                                        std::to_string(music::LONGEST_SAMPLE));
        // The magazine's loader reads no bytes for slots this short, so storing some would shift
        // each later sample.
        if (!s.data.empty() && s.data.size() <= 4)
            throw std::invalid_argument("sample '" + s.name + "' is 1 or 2 words long");
        if (s.loop_start % 2 || s.loop_length % 2 || s.loop_start + s.loop_length > s.data.size())
            throw std::invalid_argument("sample '" + s.name + "' has a loop outside it");
        const size_t at =
            music::SAMPLE_RECORDS_AT + music::SAMPLE_RECORD_BYTES * static_cast<size_t>(i);
        put_text(out, at, s.name, music::SAMPLE_NAME_BYTES);
        put_word(out, at + 22, static_cast<uint32_t>(s.data.size() / 2));
        out[at + 24] = s.finetune;
        out[at + 25] = s.volume;
        // Loops are held in bytes but stored in words, which is why odd values were refused above.
        put_word(out, at + 26, s.loop_start / 2);
        // A filled slot without a loop stores length 1, an empty one 0; a loop of 64 bytes stores
        // 32.
        put_word(out, at + 28, s.loop_length > 2 ? s.loop_length / 2 : (s.data.empty() ? 0 : 1));
    }
    out[music::SONG_LENGTH_AT] = static_cast<uint8_t>(m.orders.size());
    out[music::RESTART_AT] = m.restart_position;
    std::copy(m.orders.begin(), m.orders.end(), out.begin() + music::ORDERS_AT);
    std::memcpy(out.data() + music::SIGNATURE_AT, m.channel_count == 8 ? "8CHN" : "M.K.", 4);
    // Readers derive the count from the highest order entry, so patterns above it are left out;
    // unused order entries stay 0 and cannot raise it.
    const int pattern_count = highest + 1;
    for (int p = 0; p < pattern_count; ++p) {
        const Pattern& pat = m.patterns[p];
        if (pat.channel_count != m.channel_count)
            throw std::invalid_argument("a pattern's channel count differs from the module's");
        for (const Cell& c : pat.cells) {
            auto b = encode_cell(c);
            out.insert(out.end(), b.begin(), b.end());
        }
    }
    // Sample bytes follow in slot order with nothing between them; the header lengths alone tell
    // where each starts.
    for (const Sample& s : m.samples)
        for (int8_t v : s.data) out.push_back(static_cast<uint8_t>(v));
    return out;
}

Cell ModuleFile::cell(int pattern, int row, int channel) const {
    // Cells lie row by row, channels side by side: pattern 1, row 2, channel 3 of 8 is at ((64 +
    // 2) * 8 + 3) * 4 = 2124. Indices must be in range.
    size_t at =
        ((static_cast<size_t>(pattern) * music::ROWS_PER_PATTERN + row) * channel_count + channel) *
        4;
    return decode_cell(pattern_bytes.data() + at);
}

// The caller supplies the channel count; the signature is stored but not compared with it.
ModuleFile read_module_file(const uint8_t* bytes, size_t size, int channel_count, SlotRule rule) {
    if (size < music::MODULE_HEADER_BYTES)
        throw std::runtime_error("the file is shorter than a module header");
    ModuleFile f;
    f.channel_count = channel_count;
    f.title = get_text(bytes, music::TITLE_BYTES);
    for (int i = 0; i < music::SAMPLE_SLOTS; ++i) {
        const uint8_t* p = bytes + music::SAMPLE_RECORDS_AT + music::SAMPLE_RECORD_BYTES * i;
        auto& s = f.slots[i];
        s.name = get_text(p, music::SAMPLE_NAME_BYTES);
        s.length_words = get_word(p + 22);
        s.finetune = p[24];
        s.volume = p[25];
        s.loop_start_words = get_word(p + 26);
        s.loop_length_words = get_word(p + 28);
    }
    f.song_length = bytes[music::SONG_LENGTH_AT];
    f.restart_position = bytes[music::RESTART_AT];
    std::copy(bytes + music::ORDERS_AT, bytes + music::SIGNATURE_AT, f.orders.begin());
    f.signature = std::string(reinterpret_cast<const char*>(bytes + music::SIGNATURE_AT), 4);
    // Entries past the song length count too, since the size of the pattern block depends on them.
    f.pattern_count = *std::max_element(f.orders.begin(), f.orders.end()) + 1;
    size_t at = music::MODULE_HEADER_BYTES;
    size_t pattern_size =
        static_cast<size_t>(f.pattern_count) * music::ROWS_PER_PATTERN * channel_count * 4;
    if (size < at + pattern_size) throw std::runtime_error("the file ends inside the patterns");
    f.pattern_bytes.assign(bytes + at, bytes + at + pattern_size);
    at += pattern_size;
    for (int i = 0; i < music::SAMPLE_SLOTS; ++i) {
        auto& s = f.slots[i];
        size_t n = 2 * static_cast<size_t>(s.length_words);
        // Such a slot keeps its length_words but gets empty data, and the offset stays put for the
        // next slot.
        if (rule == SlotRule::player && s.length_words <= 2) n = 0;
        if (size < at + n)
            throw std::runtime_error("the file ends inside sample " + std::to_string(i + 1));
        s.data.assign(reinterpret_cast<const int8_t*>(bytes + at),
                      reinterpret_cast<const int8_t*>(bytes + at + n));
        at += n;
    }
    // Bytes after the last sample are accepted and not counted here.
    f.total_bytes = at;
    return f;
}

}  // namespace music
