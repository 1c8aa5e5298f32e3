#include "shell/magazine.h"

#include "reader/reader.h"
#include "shell/intro_screen.h"
#include "shell/shell.h"
#include "voting/voting.h"

namespace shell {

Magazine::Magazine(platform::Pc& pc_)
    : pc(pc_), display(pc_), intro_screen(INTRO_SCREEN), vote(voting::make_vote_form()), music(pc_) {}

int run_magazine(platform::Pc& pc) {
    auto mag = std::make_unique<Magazine>(pc);
    // The screens never return to the one that entered them: each gives the next to run.
    Screen next = start_up(*mag);
    for (;;) {
        switch (next) {
            case Screen::enter_menu: next = enter_menu(*mag); break;
            case Screen::show_menu: next = show_menu(*mag); break;
            case Screen::reader:
                reader::run_reader(pc, mag->display, mag->reader, mag->cache, mag->menu.item_index);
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
