// The files a program has opened, looked at again while it runs, for an author who writes them
// anew (the magazine following an issue that its builder rebuilds).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos_files.h"

namespace platform {

class FollowedFiles {
public:
    // The file the name stands for now is followed from its present bytes on (once per name).
    void add(const std::string& name, const DosFiles& files);
    // The names whose file has other bytes than at the last look, each once; a file written
    // again with the same bytes, or one half gone while a writer puts a new one in its place, is
    // no change yet.
    std::vector<std::string> look(const DosFiles& files);
    void clear() { files_.clear(); }

private:
    struct Seen {
        std::string name;
        std::filesystem::file_time_type time, looked;  // the file's time; when it was read
        uintmax_t size = 0;
        uint64_t digest = 0;
    };
    static bool stamp(const std::filesystem::path& path, Seen& seen);
    std::vector<Seen> files_;
};

}  // namespace platform
