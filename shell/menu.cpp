#include "shell/shell.h"

namespace shell {

void fill_screen_cache(Magazine&) {}
void copy_menu_screen(Magazine&) {}
Screen enter_menu(Magazine& mag) { return shut_down(mag); }
Screen show_menu(Magazine& mag) { return shut_down(mag); }
Screen shut_down(Magazine& mag) { mag.pc.exit_program(0); }

}  // namespace shell
