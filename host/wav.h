// Writes the PC's sound output as a 16-bit stereo WAV file. The header is brought up to date
// after every second of sound, and is complete when the writer closes: on its destruction, and
// for writers still open when the process exits (a lost display ends it from inside the window
// library).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

class WavWriter {
public:
    // Creates or replaces the file at path.
    WavWriter(const std::string& path, int rate);
    // Writes into a file already open for writing; closes it with the writer.
    WavWriter(int fd, int rate);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    bool ok() const { return file_ != nullptr; }
    void write(const int16_t* stereo, size_t frames);
    // Completes the header and closes the file; nothing is written after.
    void close();

private:
    void opened();

    void* file_ = nullptr;  // SNDFILE
    int fd_ = -1;           // the descriptor given, closed after the file
    int rate_;
    size_t since_header_ = 0;  // frames written since the header was last brought up to date
};

}  // namespace host
