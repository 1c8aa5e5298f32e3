// Writes the PC's sound output as a 16-bit stereo WAV file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

class WavWriter {
public:
    WavWriter(const std::string& path, int rate);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    bool ok() const { return file_ != nullptr; }
    void write(const int16_t* stereo, size_t frames);

private:
    void* file_ = nullptr;  // SNDFILE
};

}  // namespace host
