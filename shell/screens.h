// The screens of the magazine hand over to one another through the dispatch loop: each of the
// shell's own screens runs until it would enter the next one, and returns which; the reader and
// the vote editor just return when they are left, and the loop chooses the menu entry after them.
#pragma once

namespace shell {

enum class Screen { enter_menu, show_menu, reader, vote_editor, shut_down };

}  // namespace shell
