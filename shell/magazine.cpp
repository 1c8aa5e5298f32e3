/*
 * Runs the magazine as a loop in which each of the shell's screens returns the one to show next,
 * all sharing one Magazine. The reader and the vote editor name no successor, so the loop picks
 * it. After the reader comes show_menu, which sets no graphics mode; after the vote editor comes
 * enter_menu, which sets it first.
 */
#include "shell/magazine.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "reader/reader.h"
#include "shell/intro_screen.h"
#include "shell/shell.h"
#include "voting/voting.h"

namespace shell {

Magazine::Magazine(platform::Pc& pc_)
    : pc(pc_),
      display(pc_),
      intro_screen(intro_text_screen()),
      vote(voting::make_vote_form()),
      music(pc_) {}

int run_magazine(platform::Pc& pc) {
    try {
        // Built here first so that broken art is caught; the Magazine constructor calls this
        // outside the try.
        intro_text_screen();
    } catch (const std::invalid_argument& e) {
        // The built-in art is broken: the program stops the way its other start-up checks do.
        pc.print_string(
            ("\r\n\nThe intro screen cannot be built: " + std::string(e.what()) + "\r\n\n$")
                .c_str());
        pc.exit_program(1);
    }
    auto mag = std::make_unique<Magazine>(pc);
    // One screen after another; none returns to the one that entered it.
    Screen next = start_up(*mag);
    for (;;) {
        switch (next) {
            case Screen::enter_menu: next = enter_menu(*mag); break;
            case Screen::show_menu: next = show_menu(*mag); break;
            case Screen::reader:
                // A link to page 3 leaves first_page at 2; the exchange resets it to 0, so
                // articles opened later start at their first page.
                reader::run_reader(pc, mag->display, mag->reader, mag->cache, mag->menu.item_index,
                                   std::exchange(mag->first_page, 0));
                next = Screen::show_menu;
                break;
            case Screen::vote_editor:
                voting::run_vote_editor(pc, mag->display, mag->vote);
                next = Screen::enter_menu;
                break;
            case Screen::shut_down: next = shut_down(*mag); break;
        }
    }
}

}  // namespace shell
