// The article reader: loads the article of the menu's item, shows its pages, and hands back
// to the menu.
#pragma once

#include "shell/magazine.h"

namespace reader {

shell::Screen run_reader(shell::Magazine& mag);

}  // namespace reader
