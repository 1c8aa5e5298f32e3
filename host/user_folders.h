// The folders of a user's desktop session that the magazine started from the desktop menu
// writes to: the XDG user folders (documents, pictures, music) that ~/.config/user-dirs.dirs
// names, or ~/Documents, ~/Pictures and ~/Music where it names none.
#pragma once

#include <filesystem>
#include <string_view>

namespace host {

struct UserFolders {
    std::filesystem::path documents, pictures, music;
};

// The folder that the line KEY="..." of a user-dirs.dirs file names ($HOME/... or an absolute
// path), else home / fallback.
std::filesystem::path user_folder(std::string_view dirs_file, std::string_view key,
                                  const std::filesystem::path& home, const char* fallback);

// The user's folders, from $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config/) and $HOME.
UserFolders user_folders();

}  // namespace host
