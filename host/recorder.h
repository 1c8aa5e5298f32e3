// The sound output into a sound file while a recording runs: any thread adds samples (the audio
// device's callback runs on a thread of its own), and the thread that owns the recorder writes
// them to the file.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace host {

class AudioFileWriter;

class Recorder {
public:
    Recorder();
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Starts recording into the writer's file. False when its file is not open; nothing is
    // recorded then.
    bool start(std::unique_ptr<AudioFileWriter> wav);
    // Writes what is left and closes the file; false when the file could not be written whole
    // (it is then gone, and error() says why). Nothing happens when no recording runs.
    bool stop();
    bool recording() const { return recording_.load(std::memory_order_relaxed); }

    // Any thread: the next stereo frames of the sound output, kept while a recording runs.
    void add(const int16_t* stereo, size_t frames);
    // The owner's thread: moves what was added into the file. False when a write failed: the
    // recording has then ended, its file is gone, and error() says why.
    bool write();
    // "cannot write PATH: why" for the recording that failed last.
    const std::string& error() const { return error_; }

private:
    bool end();  // closes the file without writing what is pending

    std::atomic<bool> recording_{false};
    std::mutex lock_;
    std::vector<int16_t> pending_;  // added, not yet written
    std::vector<int16_t> writing_;  // what write() is writing, kept to reuse its memory
    std::unique_ptr<AudioFileWriter> wav_;
    std::string error_;
};

}  // namespace host
