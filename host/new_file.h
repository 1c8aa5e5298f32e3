// The files the programs write for the user: screenshots, recordings, shots, rendered songs, an
// issue's files. A write that fails or is cut short (a full disk, a file-size limit) is found
// and said, and leaves no part of the file under its name.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace host {

// A closed pipe or a file-size limit makes a write fail (and the writer say so) instead of
// ending the process: a closed stdout or stderr then never ends a run before its files are
// complete.
void let_writes_fail();

// The one line that says a file could not be written: "cannot write PATH: why".
std::string cannot_write(const std::string& path, const std::string& why);

struct NewFile {
    int fd = -1;        // open for writing; -1 when no file could be made
    std::string name;   // the name it was made under, or the name that failed
    std::string error;  // why no file could be made
};

// Creates STEM.EXTENSION in the current folder, or STEM-2.EXTENSION, STEM-3.EXTENSION, ...
// when the name is taken. Never one that is there already, nor the target of a link planted
// under the name. The caller closes fd.
NewFile create_new_file(const std::string& stem, const std::string& extension);

// A file written whole or not at all. Its bytes go to a hidden temporary file beside it
// (".NAME.tmpPID-RANDOM", made only where nothing stands), which commit() puts under the name
// once every byte is on the disk, in place of an older file of the name (or of a link: nothing
// is followed). When a write fails, nothing of the new file is left, and the older file stays.
//
// A recording (at_once) is written under its name from the start instead, so that a run killed
// outright leaves what it had written; a failed write removes it. So is a device or a pipe that
// stands under the name (/dev/null, a fifo), which is never replaced nor removed.
class OutputFile {
public:
    enum Placement { when_complete, at_once };
    explicit OutputFile(std::filesystem::path path, Placement placement = when_complete);
    // Takes a file that create_new_file made (at once, under its name).
    explicit OutputFile(const NewFile& made);
    ~OutputFile();  // a file not committed is removed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Open for writing; -1 when no file could be made or it was closed.
    int fd() const { return fd_; }
    bool failed() const { return !why_.empty(); }
    // "cannot write PATH: why" once something failed, else "".
    std::string error() const;
    // Only why: "File too large", say.
    const std::string& why() const { return why_; }
    const std::filesystem::path& path() const { return path_; }

    // Writes all n bytes; false when they could not all be written (the file has failed).
    bool write(const void* data, size_t n);
    // For a writer that uses fd itself: the file has failed, for this reason.
    void fail(const std::string& why);
    // Puts the file under its name and closes it; false, with the file removed, when anything
    // failed on the way.
    bool commit();

private:
    void opened();
    void discard();

    std::filesystem::path path_;  // the name the file goes under
    std::filesystem::path temp_;  // where it is written meanwhile; empty when at its name
    int fd_ = -1;
    std::string why_;  // why it failed; empty while it has not
    bool committed_ = false;
    // What was opened: only a plain file is removed (never a device such as /dev/full), and
    // only while the name still is that file.
    bool regular_ = false;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
};

}  // namespace host
