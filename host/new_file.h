// Files the window host makes for the user (screenshots, recordings): always a file of its own,
// never one that is there already, nor the target of a link planted under the name.
#pragma once

#include <string>

namespace host {

struct NewFile {
    int fd = -1;        // open for writing; -1 when no file could be made
    std::string name;   // the name it was made under, or the name that failed
    std::string error;  // why no file could be made
};

// Creates STEM.EXTENSION in the current folder, or STEM-2.EXTENSION, STEM-3.EXTENSION, ...
// when the name is taken. The caller closes fd.
NewFile create_new_file(const std::string& stem, const std::string& extension);

}  // namespace host
