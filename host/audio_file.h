// Writes 16-bit sound, stereo or mono, to a file: WAV (16-bit PCM), FLAC (16-bit) or Ogg
// Vorbis, as the caller chooses, by the file's name where it asks for it. A WAV header is brought
// up to date after every second of sound. Every file is complete when the writer closes: on its
// destruction, and for writers still open when the process exits (a lost display ends it from
// inside the window library).
//
// A write that fails or is cut short (a full disk, a file-size limit) is reported: write() and
// close() say false, error() says why, and the file is removed at close (host/new_file.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "host/new_file.h"

namespace host {

enum class AudioFormat { wav, flac, ogg };

// The format for a file name by its extension, in any case: .flac, .ogg or .oga, else WAV.
AudioFormat audio_format_for(const std::string& path);

class AudioFileWriter {
public:
    // Creates or replaces the file at path: at once, so that a run killed outright leaves what
    // was written (a recording), or when_complete, when the file is whole.
    // A file of one channel (channels 1) or two (left and right, interleaved).
    AudioFileWriter(const std::string& path, AudioFormat format, int rate,
                    OutputFile::Placement placement = OutputFile::at_once, int channels = 2);
    // Writes into a file that create_new_file made.
    AudioFileWriter(const NewFile& made, AudioFormat format, int rate);
    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    // Open, and every write so far complete.
    bool ok() const { return file_ != nullptr && !out_->failed(); }
    // Why the file could not be opened or written; empty while none failed.
    const std::string& error() const { return out_->why(); }
    const std::string& path() const { return path_; }
    // False when the file did not take all the frames (a sample for each channel), now or
    // before.
    bool write(const int16_t* samples, size_t frames);
    // Completes the file and closes it; nothing is written after. False when it, or any write
    // before, failed.
    bool close();

private:
    void open();
    void failed(const std::string& why);

    std::unique_ptr<OutputFile> out_;
    std::string path_;
    void* file_ = nullptr;  // SNDFILE, writing through out_
    AudioFormat format_;
    int rate_;
    int channels_ = 2;
    size_t since_header_ = 0;  // frames written since the WAV header was last brought up to date
    bool closed_ = false;
};

}  // namespace host
