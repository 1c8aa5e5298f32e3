// A song module as an author may import it: "kor004.dat" through load_song, then ten emulated
// seconds of playback, the timer interrupt running the player and update_voices writing the
// voices of a sound chip stand-in. That chip is not mixed here (fuzz_mixer mixes the chip): the
// PC has no card of its own, and the chip is put on the card's ports by hand before the card is
// set up, so emulated time passes without sound.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_pc.h"
#include "music/offline_song.h"
#include "music/song_file.h"
#include "platform/gf1.h"

namespace {

// Every byte of a sample goes to card memory through five port accesses, and the sample records
// may claim up to 1 MB whatever the file holds: a header of random bytes would cost a quarter
// of a second. So each record's length is cut to at most SHORT_SAMPLE_WORDS words, unless the
// song's title starts with LONG_TITLE (found by the fuzzer through its comparison tracing);
// then the lengths are the input's own, up to filling the card and past the longest sample.
constexpr uint16_t SHORT_SAMPLE_WORDS = 512;
constexpr char LONG_TITLE[] = "LONG";

void shorten_samples(std::vector<uint8_t>& file) {
    if (file.size() >= 4 && std::memcmp(file.data(), LONG_TITLE, 4) == 0) return;
    for (int i = 0; i < music::SAMPLE_SLOTS; ++i) {
        const size_t at =
            music::SAMPLE_RECORDS_AT + music::SAMPLE_RECORD_BYTES * i + music::SAMPLE_NAME_BYTES;
        if (at + 2 > file.size()) return;
        const uint16_t words = static_cast<uint16_t>(file[at] << 8 | file[at + 1]);
        const uint16_t cut = words % (SHORT_SAMPLE_WORDS + 1);
        file[at] = static_cast<uint8_t>(cut >> 8);
        file[at + 1] = static_cast<uint8_t>(cut);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t SECONDS = 10;
    constexpr size_t CHUNK_FRAMES = platform::AUDIO_RATE / 10;
    constexpr uint16_t PORT = music::OfflineSong::CARD_PORT;
    std::vector<uint8_t> file(data, data + size);
    shorten_samples(file);
    fuzz::write_file("kor004.dat", file);

    platform::MachineProfile profile;
    profile.gus = false;
    fuzz::FuzzPc& f = fuzz::reset_pc(1000, profile);
    // One chip for the process, as one PC: a new one would cost its 1 MB of card memory anew.
    static platform::Gf1 chip(PORT);
    chip.reset();
    music::OfflineSong song(
        *f.pc, [&](platform::Pc& pc) { pc.ports().attach(PORT, PORT + 0x107, &chip.ports()); });
    song.load("kor004.dat");
    song.start();
    // The PC has no card of its own: its output would be silence, so none is asked for.
    for (size_t done = 0; done < SECONDS * platform::AUDIO_RATE; done += CHUNK_FRAMES)
        song.render(nullptr, CHUNK_FRAMES);
    return 0;
}
