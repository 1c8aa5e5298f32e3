/*
 * Stereo 16-bit samples go through libsndfile into a WAV file, given by path or by descriptor.
 * Both constructors end in opened(), which enters a working writer in a mutex-guarded set; close()
 * takes it out again. At exit, a handler closes the writers still in the set.
 */
#include "host/wav.h"

#include <sndfile.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <set>

namespace host {

namespace {

// The writers that are open, closed at exit when nothing else closed them.
struct OpenWriters {
    std::mutex lock;
    std::set<WavWriter*> writers;
};

OpenWriters& open_writers() {
    static OpenWriters* open = [] {
        auto* o = new OpenWriters;  // lives until the very end: the exit handler uses it
        std::atexit([] {
            // The set is emptied under the lock but its writers are closed outside it: close()
            // takes the same non-recursive mutex and would deadlock.
            std::set<WavWriter*> left;
            {
                std::lock_guard<std::mutex> lock(open_writers().lock);
                left.swap(open_writers().writers);
            }
            for (WavWriter* w : left) w->close();
        });
        return o;
    }();
    return *open;
}

SF_INFO wav_format(int rate) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    return info;
}

}  // namespace

WavWriter::WavWriter(const std::string& path, int rate) : rate_(rate) {
    SF_INFO info = wav_format(rate);
    file_ = sf_open(path.c_str(), SFM_WRITE, &info);
    opened();
}

WavWriter::WavWriter(int fd, int rate) : fd_(fd), rate_(rate) {
    SF_INFO info = wav_format(rate);
    // SF_FALSE makes sf_close() leave the descriptor open, so close() alone closes it, even after
    // a failed open.
    file_ = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    opened();
}

void WavWriter::opened() {
    if (!file_) {
        close();
        return;
    }
    std::lock_guard<std::mutex> lock(open_writers().lock);
    open_writers().writers.insert(this);
}

WavWriter::~WavWriter() { close(); }

void WavWriter::write(const int16_t* stereo, size_t frames) {
    if (!file_) return;
    auto* f = static_cast<SNDFILE*>(file_);
    sf_writef_short(f, stereo, static_cast<sf_count_t>(frames));
    since_header_ += frames;
    // At 48000 Hz, writes of 512 frames refresh the header on the 94th, at 48128 frames; the extra
    // 128 are not carried over.
    if (since_header_ >= static_cast<size_t>(rate_)) {
        since_header_ = 0;
        sf_command(f, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    }
}

void WavWriter::close() {
    if (file_) {
        {
            std::lock_guard<std::mutex> lock(open_writers().lock);
            open_writers().writers.erase(this);
        }
        sf_close(static_cast<SNDFILE*>(file_));
        file_ = nullptr;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace host
