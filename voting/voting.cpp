#include "voting/voting.h"

namespace voting {

shell::Screen run_vote_editor(shell::Magazine&) { return shell::Screen::enter_menu; }

}  // namespace voting
