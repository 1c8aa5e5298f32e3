/*
 * Makes an output file under the first free name, and lets open() itself find out whether a name
 * is taken, so that no other process can slip in between a test and the creation.
 */
#include "host/new_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

namespace host {

NewFile create_new_file(const std::string& stem, const std::string& extension) {
    constexpr int MAX_TRIES = 1000;
    NewFile file;
    for (int n = 1; n <= MAX_TRIES; ++n) {
        file.name = stem + (n == 1 ? "" : "-" + std::to_string(n)) + "." + extension;
        file.fd =
            ::open(file.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (file.fd >= 0) return file;
        // Only a taken name is worth another number; other errors are reported at once.
        if (errno != EEXIST) {
            file.error = std::strerror(errno);
            return file;
        }
    }
    file.error = "the names up to " + file.name + " are all taken";
    return file;
}

}  // namespace host
