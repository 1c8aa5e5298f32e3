#include "host/wav.h"

#include <sndfile.h>

namespace host {

WavWriter::WavWriter(const std::string& path, int rate) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    file_ = sf_open(path.c_str(), SFM_WRITE, &info);
}

WavWriter::~WavWriter() {
    if (file_) sf_close(static_cast<SNDFILE*>(file_));
}

void WavWriter::write(const int16_t* stereo, size_t frames) {
    if (file_) sf_writef_short(static_cast<SNDFILE*>(file_), stereo, static_cast<sf_count_t>(frames));
}

}  // namespace host
