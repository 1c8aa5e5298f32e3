#include "voting/vote_form.h"

namespace voting {

VoteForm make_vote_form() { return VoteForm{}; }

}  // namespace voting
