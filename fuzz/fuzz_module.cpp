// A song module as an author may import it: "kor004.dat" through load_song, then ten emulated
// seconds of playback, the timer interrupt running the player and update_voices writing the
// voices of the sound chip stand-in, which mixes them.
#include <vector>

#include "fuzz/fuzz_pc.h"
#include "music/offline_song.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t SECONDS = 10;
    constexpr size_t CHUNK_FRAMES = platform::AUDIO_RATE / 10;
    fuzz::write_file("kor004.dat", std::span<const uint8_t>(data, size));

    music::OfflineSong song(fuzz::work_dir());
    song.load("kor004.dat");
    song.start();
    std::vector<int16_t> out(2 * CHUNK_FRAMES);
    for (size_t done = 0; done < SECONDS * platform::AUDIO_RATE; done += CHUNK_FRAMES)
        song.render(out.data(), CHUNK_FRAMES);
    return 0;
}
