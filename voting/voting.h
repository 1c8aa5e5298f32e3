// The top-ten vote editor and the sender entry that writes the vote file.
#pragma once

#include "shell/magazine.h"

namespace voting {

shell::Screen run_vote_editor(shell::Magazine& mag);

}  // namespace voting
