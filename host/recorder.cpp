/*
 * Gathers sound from other threads in pending_ and writes it to the file on the owner's thread.
 * lock_ guards pending_, and the file is written and closed outside it.
 */
#include "host/recorder.h"

#include "host/audio_file.h"

namespace host {

Recorder::Recorder() = default;

Recorder::~Recorder() { stop(); }

bool Recorder::start(std::unique_ptr<AudioFileWriter> wav) {
    stop();
    if (!wav->ok()) {
        error_ = cannot_write(wav->path(), wav->error());
        return false;
    }
    wav_ = std::move(wav);
    recording_ = true;
    return true;
}

bool Recorder::stop() {
    if (!wav_) return true;
    write();
    return end();
}

bool Recorder::end() {
    if (!wav_) return true;
    {
        std::lock_guard<std::mutex> lock(lock_);
        recording_ = false;  // no add() from here on
        pending_.clear();
    }
    const bool whole = wav_->close();
    if (!whole) error_ = cannot_write(wav_->path(), wav_->error());
    wav_.reset();
    return whole;
}

void Recorder::add(const int16_t* stereo, size_t frames) {
    if (!recording()) return;
    std::lock_guard<std::mutex> lock(lock_);
    // Asked again under the lock: end() may have cleared pending_ since the first look, and
    // samples added now would begin the next recording.
    if (!recording_) return;
    pending_.insert(pending_.end(), stereo, stereo + 2 * frames);
}

bool Recorder::write() {
    if (!wav_) return true;
    writing_.clear();
    {
        std::lock_guard<std::mutex> lock(lock_);
        // The swap keeps the lock short, so add() does not wait for the disk.
        writing_.swap(pending_);
    }
    wav_->write(writing_.data(), writing_.size() / 2);
    return wav_->ok() || end();
}

}  // namespace host
