#include "reader/reader.h"

namespace reader {

shell::Screen run_reader(shell::Magazine&) { return shell::Screen::show_menu; }

}  // namespace reader
