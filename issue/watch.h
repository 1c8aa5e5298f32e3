// Waiting for an author's next save in the source folders, for issue_builder --watch (Linux
// inotify).
#pragma once

#include <filesystem>
#include <vector>

namespace issue {

class SourceWatch {
public:
    // Throws BuildError when the folders cannot be watched.
    explicit SourceWatch(std::vector<std::filesystem::path> folders);
    ~SourceWatch();
    SourceWatch(const SourceWatch&) = delete;
    SourceWatch& operator=(const SourceWatch&) = delete;

    // Blocks until a file of a folder has been written, made, renamed or removed, and the folders
    // have then been quiet for a moment (an editor's save is often several steps). Editors'
    // hidden, swap and backup files do not count. A folder that goes away is watched again when
    // it comes back, which counts as a change.
    void wait_for_change();

private:
    bool add_lost_watches();  // true when one came back
    bool take_events();       // reads what is there; true when a change counts

    int fd_ = -1;
    std::vector<std::filesystem::path> folders_;
    std::vector<int> watches_;  // by folder; -1 while its folder is gone
};

}  // namespace issue
