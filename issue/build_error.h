// The one kind of failure of the issue builder: a message for the author, naming the file and,
// where there is one, the line and column.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "host/new_file.h"

namespace issue {

class BuildError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes a file of the builder whole or not at all (an older file of the name then stays);
// throws BuildError naming it when it cannot be written.
inline void write_file(const std::filesystem::path& path, const void* bytes, size_t size) {
    host::OutputFile out(path);
    if (!out.write(bytes, size) || !out.commit()) throw BuildError(out.error());
}

}  // namespace issue
