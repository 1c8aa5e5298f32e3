#include "host/recorder.h"

#include "host/audio_file.h"

namespace host {

Recorder::Recorder() = default;

Recorder::~Recorder() { stop(); }

bool Recorder::start(std::unique_ptr<AudioFileWriter> wav) {
    stop();
    if (!wav->ok()) return false;
    wav_ = std::move(wav);
    recording_ = true;
    return true;
}

void Recorder::stop() {
    if (!wav_) return;
    {
        std::lock_guard<std::mutex> lock(lock_);
        recording_ = false;  // no add() from here on
    }
    write();
    wav_.reset();
}

void Recorder::add(const int16_t* stereo, size_t frames) {
    if (!recording()) return;
    std::lock_guard<std::mutex> lock(lock_);
    if (!recording_) return;
    pending_.insert(pending_.end(), stereo, stereo + 2 * frames);
}

void Recorder::write() {
    if (!wav_) return;
    writing_.clear();
    {
        std::lock_guard<std::mutex> lock(lock_);
        writing_.swap(pending_);
    }
    wav_->write(writing_.data(), writing_.size() / 2);
}

}  // namespace host
