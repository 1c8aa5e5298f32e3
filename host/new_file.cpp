/*
 * Makes the files a program leaves for its user, so that a failure is reported and an unfinished
 * file is cleared away. An OutputFile opens its file in the constructor, notes its identity in
 * opened(), takes bytes through write() and becomes final in commit(); without a successful commit
 * the destructor discards it. The first failure is kept in why_ and turns away later writes and
 * the commit.
 */
#include "host/new_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <random>

namespace host {

namespace {

// 0 stands for a write that took no bytes and set no errno.
std::string error_text(int error) { return error ? std::strerror(error) : "nothing was written"; }

// A new hidden file beside path, opened exclusively: a name that is taken (by anything, a
// planted link included) is never opened, another random name is tried.
int create_temp(const std::filesystem::path& path, std::filesystem::path& temp) {
    // The same folder normally means the same file system, which the rename in commit() needs. For
    // a.png and process 42 this is .a.png.tmp42-, and eight hex digits follow.
    const std::string prefix =
        "." + path.filename().string() + ".tmp" + std::to_string(::getpid()) + "-";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
        temp = path.parent_path() / (prefix + part);
        const int fd =
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    // The constructor takes its message from errno.
    errno = EEXIST;
    return -1;
}

}  // namespace

void let_writes_fail() {
    // With the two signals ignored, write() fails with EPIPE or EFBIG instead.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

std::string cannot_write(const std::string& path, const std::string& why) {
    return "cannot write " + path + ": " + why;
}

NewFile create_new_file(const std::string& stem, const std::string& extension) {
    constexpr int MAX_TRIES = 1000;
    NewFile file;
    for (int n = 1; n <= MAX_TRIES; ++n) {
        file.name = stem + (n == 1 ? "" : "-" + std::to_string(n)) + "." + extension;
        file.fd =
            ::open(file.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (file.fd >= 0) return file;
        // Another reason, such as a read-only folder, would meet the next name too.
        if (errno != EEXIST) {
            file.error = std::strerror(errno);
            return file;
        }
    }
    file.error = "the names up to " + file.name + " are all taken";
    return file;
}

OutputFile::OutputFile(std::filesystem::path path, Placement placement) : path_(std::move(path)) {
    let_writes_fail();
    // A device or a pipe under the name (/dev/null, a fifo) is written into, at once: a file put
    // in its place would take the name from it.
    struct stat st {};
    // lstat looks at a link itself, not its target, so a link leaves the placement as it was asked
    // for.
    if (::lstat(path_.c_str(), &st) == 0 &&
        (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode)))
        placement = at_once;
    if (placement == when_complete) {
        fd_ = create_temp(path_, temp_);
        if (fd_ < 0) temp_.clear();
    } else {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    }
    if (fd_ < 0) why_ = error_text(errno);
    opened();
}

OutputFile::OutputFile(const NewFile& made) : path_(made.name), fd_(made.fd) {
    let_writes_fail();
    // failed() looks at why_ alone, so a missing file needs some text here.
    if (fd_ < 0) why_ = made.error.empty() ? "it could not be made" : made.error;
    opened();
}

void OutputFile::opened() {
    struct stat st {};
    regular_ = fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    dev_ = st.st_dev;
    ino_ = st.st_ino;
}

OutputFile::~OutputFile() {
    if (!committed_) discard();
}

std::string OutputFile::error() const { return failed() ? cannot_write(path_, why_) : ""; }

bool OutputFile::write(const void* data, size_t n) {
    if (failed() || fd_ < 0) return false;
    const auto* bytes = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t done = ::write(fd_, bytes, n);
        // Interrupted before a byte was taken: the same bytes are tried again.
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            fail(error_text(done < 0 ? errno : 0));
            return false;
        }
        // write() may take less than it was given: of 100 bytes 60, say, and the loop then offers
        // the other 40.
        bytes += done;
        n -= static_cast<size_t>(done);
    }
    return true;
}

void OutputFile::fail(const std::string& why) {
    if (why_.empty()) why_ = why;
}

bool OutputFile::commit() {
    if (committed_ || fd_ < 0) return committed_;
    if (!failed()) {
        const int fd = fd_;
        // Forgotten before the close, so that discard() does not close the same number again.
        // close can still report a write error, so the rename waits for its result.
        fd_ = -1;
        if (::close(fd) != 0) fail(error_text(errno));
        else if (!temp_.empty() && ::rename(temp_.c_str(), path_.c_str()) != 0)
            fail(error_text(errno));
        else committed_ = true;
    }
    if (!committed_) discard();
    return committed_;
}

void OutputFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!regular_) return;
    // The destructor calls discard() again after a failed commit; that second call then returns at
    // the test above.
    regular_ = false;
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        return;
    }
    // A file written at its name is removed only while the name is still that file, not what
    // took the name meanwhile.
    struct stat at_name {};
    if (::lstat(path_.c_str(), &at_name) == 0 && at_name.st_dev == dev_ && at_name.st_ino == ino_)
        ::unlink(path_.c_str());
}

}  // namespace host
