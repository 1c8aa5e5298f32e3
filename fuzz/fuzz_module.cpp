// A song module as an author may import it: "kor004.dat" through load_song, then ten emulated
// seconds of playback, the timer interrupt running the player and update_voices writing the
// voices of the sound chip stand-in, which mixes them.
#include <vector>

#include "fuzz/fuzz_pc.h"
#include "music/card.h"
#include "music/player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr uint16_t CARD_PORT = 0x240;
    constexpr size_t SECONDS = 10;
    constexpr size_t CHUNK_FRAMES = platform::AUDIO_RATE / 10;
    fuzz::write_file("kor004.dat", std::span<const uint8_t>(data, size));

    fuzz::FuzzPc f(1000);
    platform::Pc& pc = *f.pc;
    pc.resize_program_memory(21250);  // as start-up leaves the memory for the song
    music::Music m(pc);
    m.available = true;
    m.card_port = CARD_PORT;
    music::init_card(m, CARD_PORT);
    music::load_song(m, "kor004.dat", 0);
    music::start_playback(m);
    std::vector<int16_t> out(2 * CHUNK_FRAMES);
    for (size_t done = 0; done < SECONDS * platform::AUDIO_RATE; done += CHUNK_FRAMES) {
        pc.render_audio(out.data(), CHUNK_FRAMES);
    }
    music::stop_playback(m);
    music::free_song(m);
    return 0;
}
