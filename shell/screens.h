// The screens of the magazine hand over to one another through the dispatch loop: each runs
// until it would enter the next one, and returns which.
#pragma once

namespace shell {

enum class Screen { enter_menu, show_menu, reader, vote_editor, shut_down };

}  // namespace shell
