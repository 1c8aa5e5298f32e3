/*
 * Encodes 16-bit samples as WAV, FLAC or Ogg Vorbis through libsndfile, whose file access is
 * routed to an OutputFile by a table of callbacks. Both constructors end in open(), which puts the
 * writer into a process-wide set once the library handle exists. write() then appends frames, and
 * close() leaves the set, finishes the encoding and commits the output file, in that order.
 * Writers still in the set at exit are closed by a handler, so their last data and header get
 * written.
 */
#include "host/audio_file.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace host {

namespace {

// The writers that are open, closed at exit when nothing else closed them.
struct OpenWriters {
    std::mutex lock;
    std::set<AudioFileWriter*> writers;
};

OpenWriters& open_writers() {
    static OpenWriters* open = [] {
        auto* o = new OpenWriters;  // lives until the very end: the exit handler uses it
        std::atexit([] {
            // The set is emptied under the lock but the writers are closed after it is released:
            // close() takes the same non-recursive mutex and erases from the set, so closing
            // inside would deadlock.
            std::set<AudioFileWriter*> left;
            {
                std::lock_guard<std::mutex> lock(open_writers().lock);
                left.swap(open_writers().writers);
            }
            for (AudioFileWriter* w : left) w->close();
        });
        return o;
    }();
    return *open;
}

SF_INFO sound_format(AudioFormat format, int rate, int channels) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    switch (format) {
        case AudioFormat::wav: info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16; break;
        case AudioFormat::flac: info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16; break;
        case AudioFormat::ogg: info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS; break;
    }
    return info;
}

// libsndfile writes through the output file, which notes any write that fails, the header's at
// close included.
OutputFile& output(void* file) { return *static_cast<OutputFile*>(file); }

sf_count_t file_length(void* file) {
    struct stat st {};
    return ::fstat(output(file).fd(), &st) == 0 ? st.st_size : -1;
}
sf_count_t seek_to(sf_count_t offset, int whence, void* file) {
    return ::lseek(output(file).fd(), offset, whence);
}
sf_count_t read_from(void* to, sf_count_t count, void* file) {
    return ::read(output(file).fd(), to, static_cast<size_t>(count));
}
sf_count_t write_to(const void* from, sf_count_t count, void* file) {
    // All or nothing: a failed write reports 0 items, which libsndfile sees as a short write.
    return output(file).write(from, static_cast<size_t>(count)) ? count : 0;
}
sf_count_t position(void* file) { return ::lseek(output(file).fd(), 0, SEEK_CUR); }

SF_VIRTUAL_IO FILE_IO = {file_length, seek_to, read_from, write_to, position};

}  // namespace

AudioFormat audio_format_for(const std::string& path) {
    // Finds whichever comes last, a dot or a slash, so a dot in a directory name is no extension:
    // "a.flac/song" stops at the slash and gives WAV, "a/song.FLAC" gives FLAC.
    const size_t dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.') return AudioFormat::wav;
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "flac") return AudioFormat::flac;
    if (extension == "ogg" || extension == "oga") return AudioFormat::ogg;
    return AudioFormat::wav;
}

AudioFileWriter::AudioFileWriter(const std::string& path, AudioFormat format, int rate,
                                 OutputFile::Placement placement, int channels)
    : out_(std::make_unique<OutputFile>(path, placement)),
      path_(path),
      format_(format),
      rate_(rate),
      channels_(channels) {
    open();
}

AudioFileWriter::AudioFileWriter(const NewFile& made, AudioFormat format, int rate)
    : out_(std::make_unique<OutputFile>(made)), path_(made.name), format_(format), rate_(rate) {
    open();
}

void AudioFileWriter::open() {
    if (out_->fd() >= 0) {
        SF_INFO info = sound_format(format_, rate_, channels_);
        errno = 0;
        file_ = sf_open_virtual(&FILE_IO, SFM_WRITE, &info, out_.get());
    }
    // Also reached when the output file has no descriptor. The writer is then closed without
    // entering the set, and write() returns false from then on.
    if (!file_) {
        failed(sf_strerror(nullptr));
        close();
        return;
    }
    std::lock_guard<std::mutex> lock(open_writers().lock);
    open_writers().writers.insert(this);
}

AudioFileWriter::~AudioFileWriter() { close(); }

// The system's reason when a call of the file's failed for one (libsndfile says only "internal
// error" for a FLAC or Ogg page the system did not take), else the library's.
void AudioFileWriter::failed(const std::string& library_reason) {
    // A nonzero errno wins over the library's text, so callers clear it just before the library
    // call; a stale value would be reported as the reason.
    out_->fail(errno                    ? std::strerror(errno)
               : library_reason.empty() ? "the file could not be written"
                                        : library_reason);
}

// A frame is one sample for each channel, so samples must hold frames times channels_ values.
bool AudioFileWriter::write(const int16_t* samples, size_t frames) {
    if (!file_) return false;
    auto* f = static_cast<SNDFILE*>(file_);
    errno = 0;
    const sf_count_t written = sf_writef_short(f, samples, static_cast<sf_count_t>(frames));
    if (written != static_cast<sf_count_t>(frames) || sf_error(f) != SF_ERR_NO_ERROR)
        failed(sf_strerror(f));
    since_header_ += frames;
    // Brings the WAV header's lengths up to date about once per second of sound, so a file cut off
    // midway still describes nearly all its data. At a rate of 44100 with 4410 frames a call,
    // every tenth call does it.
    if (format_ == AudioFormat::wav && since_header_ >= static_cast<size_t>(rate_)) {
        since_header_ = 0;
        errno = 0;
        sf_command(f, SFC_UPDATE_HEADER_NOW, nullptr, 0);
        if (sf_error(f) != SF_ERR_NO_ERROR) failed(sf_strerror(f));
    }
    return ok();
}

bool AudioFileWriter::close() {
    // A repeated call, such as the destructor's after an explicit close, only repeats the outcome.
    if (closed_) return error().empty();
    closed_ = true;
    if (file_) {
        {
            std::lock_guard<std::mutex> lock(open_writers().lock);
            open_writers().writers.erase(this);
        }
        auto* f = static_cast<SNDFILE*>(file_);
        errno = 0;
        // The pending error is read first because sf_close frees the handle; its own result is
        // therefore turned into text by number.
        if (sf_error(f) != SF_ERR_NO_ERROR) failed(sf_strerror(f));
        const int closed = sf_close(f);
        if (closed != SF_ERR_NO_ERROR) failed(sf_error_number(closed));
        file_ = nullptr;
        // From here on nothing is open, so ok() is false: the error tells whether it went well.
    }
    // Comes last because sf_close may still write the header or final pages through out_.
    return out_->commit();
}

}  // namespace host
