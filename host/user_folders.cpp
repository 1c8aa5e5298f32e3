/*
 * Resolves a user's folders by reading the whole dirs file into memory once, then scanning that
 * text for each key. A file that cannot be opened reads as empty text, so each folder falls back
 * to its default under home.
 */
#include "host/user_folders.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace host {

std::filesystem::path user_folder(std::string_view dirs_file, std::string_view key,
                                  const std::filesystem::path& home, const char* fallback) {
    // Lines of the form XDG_NAME_DIR="VALUE", VALUE $HOME/... or an absolute path; comments and
    // anything else are passed over, and the last line of the key counts.
    std::filesystem::path found;
    std::istringstream lines{std::string(dirs_file)};
    for (std::string line; std::getline(lines, line);) {
        // The 3 is for = and two quotes; in a shorter KEY=" the one quote would pass both tests
        // below and value.size() - 3 would wrap around.
        if (!line.starts_with(key) || line.size() < key.size() + 3) continue;
        std::string_view value = std::string_view(line).substr(key.size());
        if (!value.starts_with("=\"") || !value.ends_with('"')) continue;
        // ="$HOME/Docs" has 13 characters; the 10 between the quotes remain.
        value = value.substr(2, value.size() - 3);
        if (value.starts_with("$HOME")) {
            const std::string_view rest = value.substr(5);
            if (!rest.empty() && rest[0] != '/') continue;
            // relative_path drops the leading slash; joined with it, /Docs would replace home.
            found = home / std::filesystem::path(rest).relative_path();
        } else if (value.starts_with('/')) {
            found = value;
        }
    }
    return found.empty() ? home / fallback : found.lexically_normal();
}

UserFolders user_folders() {
    const char* home_env = std::getenv("HOME");
    // An unset or empty HOME means the current directory.
    const std::filesystem::path home = home_env && *home_env ? home_env : ".";
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::filesystem::path dirs =
        (config && *config ? std::filesystem::path(config) : home / ".config") / "user-dirs.dirs";
    std::ifstream in(dirs);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return {user_folder(text, "XDG_DOCUMENTS_DIR", home, "Documents"),
            user_folder(text, "XDG_PICTURES_DIR", home, "Pictures"),
            user_folder(text, "XDG_MUSIC_DIR", home, "Music")};
}

}  // namespace host
