// The one kind of failure of the issue builder: a message for the author, naming the file and,
// where there is one, the line and column.
#pragma once

#include <stdexcept>
#include <string>

namespace issue {

class BuildError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace issue
