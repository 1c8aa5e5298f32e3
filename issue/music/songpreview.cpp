// songpreview SONGS.dat DIR [SECONDS]: renders each song of the song file with the preview
// mixer to DIR/songN.wav (16-bit stereo, 44100 Hz) and prints its peak and RMS level.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "issue/music/preview.h"
#include "issue/music/songs.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: songpreview SONGS.dat DIR [SECONDS]\n");
        return 2;
    }
    const double seconds = argc > 3 ? std::atof(argv[3]) : 60.0;
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    using issue::music::SONG_OFFSETS;
    for (int i = 0; i < issue::music::SONG_COUNT; ++i) {
        // Stops at the first song the file does not reach, so a shorter file, or one that could
        // not be read, renders only what it holds.
        if (file.size() <= SONG_OFFSETS[i]) break;
        // Up to the next song's offset, including the zero bytes that pad the gap; the last song
        // runs to the file's end.
        const size_t end = i + 1 < issue::music::SONG_COUNT ? SONG_OFFSETS[i + 1] : file.size();
        std::vector<float> pcm = issue::music::render_preview(file.data() + SONG_OFFSETS[i],
                                                              end - SONG_OFFSETS[i], seconds);
        double peak = 0, sum = 0;
        for (float v : pcm) {
            peak = std::max(peak, double(std::fabs(v)));
            sum += double(v) * v;
        }
        // Left and right count together, as pcm interleaves them. A peak of 0.5 prints as -6.02
        // dBFS, and values above 0 are possible because the mixer does not clip.
        const double rms = std::sqrt(sum / pcm.size());
        std::printf("song %d: peak %.2f dBFS, RMS %.2f dBFS\n", i + 1, 20 * std::log10(peak),
                    20 * std::log10(rms));
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        const std::string name = std::string(argv[2]) + "/song" + std::to_string(i + 1) + ".wav";
        SNDFILE* wav = sf_open(name.c_str(), SFM_WRITE, &info);
        if (!wav) {
            std::fprintf(stderr, "songpreview: cannot write %s\n", name.c_str());
            return 1;
        }
        // Makes peaks beyond full scale saturate in the 16-bit conversion instead of wrapping
        // round.
        sf_command(wav, SFC_SET_CLIPPING, nullptr, SF_TRUE);
        // sf_writef_float counts frames, a left and right pair each, hence half of pcm.size().
        sf_writef_float(wav, pcm.data(), static_cast<sf_count_t>(pcm.size() / 2));
        sf_close(wav);
    }
    return 0;
}
