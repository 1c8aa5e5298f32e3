// A song module as an author may import it: "kor004.dat" through load_song, then ten emulated
// seconds of playback, the timer interrupt running the player and update_voices writing the
// voices of a sound chip stand-in. That chip is not mixed here (fuzz_mixer mixes the chip): it
// is put over the card's ports before the card is set up, so the card of the PC itself, which
// the audio clock mixes, is never started and gives silence at the cost of clearing it.
#include <vector>

#include "fuzz/fuzz_pc.h"
#include "music/offline_song.h"
#include "platform/gf1.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t SECONDS = 10;
    constexpr size_t CHUNK_FRAMES = platform::AUDIO_RATE / 10;
    constexpr uint16_t PORT = music::OfflineSong::CARD_PORT;
    fuzz::write_file("kor004.dat", std::span<const uint8_t>(data, size));

    platform::Gf1 chip(PORT);
    music::OfflineSong song(fuzz::work_dir(), [&](platform::Pc& pc) {
        pc.ports().attach(PORT, PORT + 0x107, &chip);
    });
    song.load("kor004.dat");
    song.start();
    std::vector<int16_t> out(2 * CHUNK_FRAMES);
    for (size_t done = 0; done < SECONDS * platform::AUDIO_RATE; done += CHUNK_FRAMES)
        song.render(out.data(), CHUNK_FRAMES);
    return 0;
}
