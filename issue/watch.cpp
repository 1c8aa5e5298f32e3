#include "issue/watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "issue/build_error.h"

namespace issue {
namespace {

constexpr uint32_t CHANGES = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE |
                             IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// After a change, how long the folders must stay quiet before the build starts.
constexpr int QUIET_MS = 50;
// How often a folder that went away is looked for again.
constexpr int LOOK_AGAIN_MS = 500;

// Editors' temporary files: hidden ones (.x.swp, .#x), backups (x~) and swap files.
bool counts(std::string_view name) {
    if (name.empty()) return true;  // the folder itself
    return !(name.starts_with(".") || name.starts_with("#") || name.ends_with("~") ||
             name.ends_with(".swp") || name.ends_with(".swx"));
}

}  // namespace

SourceWatch::SourceWatch(std::vector<std::filesystem::path> folders)
    : folders_(std::move(folders)), watches_(folders_.size(), -1) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0)
        throw BuildError(std::string("--watch: cannot watch the folders (") + std::strerror(errno) +
                         ")");
    add_lost_watches();
    for (size_t i = 0; i < folders_.size(); ++i)
        if (watches_[i] < 0)
            throw BuildError("--watch: cannot watch " + folders_[i].string() + " (" +
                             std::strerror(errno) + ")");
}

SourceWatch::~SourceWatch() { close(fd_); }

bool SourceWatch::add_lost_watches() {
    bool added = false;
    for (size_t i = 0; i < folders_.size(); ++i) {
        if (watches_[i] >= 0) continue;
        watches_[i] = inotify_add_watch(fd_, folders_[i].c_str(), CHANGES | IN_ONLYDIR);
        added = added || watches_[i] >= 0;
    }
    return added;
}

bool SourceWatch::take_events() {
    bool change = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n <= 0) return change;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            if (e->mask & IN_IGNORED) {  // the folder went away: look for it again later
                for (int& w : watches_)
                    if (w == e->wd) w = -1;
                change = true;
                continue;
            }
            const std::string_view name = e->len ? std::string_view(e->name) : std::string_view();
            change = change || counts(name);
        }
    }
}

void SourceWatch::wait_for_change() {
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        const int ready = poll(&p, 1, LOOK_AGAIN_MS);
        if ((ready > 0 && take_events()) || add_lost_watches()) break;
    }
    // the rest of the save: wait until nothing more happens for a moment (a second at most)
    pollfd p{fd_, POLLIN, 0};
    for (int k = 0; k < 1000 / QUIET_MS && poll(&p, 1, QUIET_MS) > 0; ++k) take_events();
    add_lost_watches();
}

}  // namespace issue
