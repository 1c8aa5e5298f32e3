#include "tools/viewers.h"

namespace tools {

int run_lbmview(platform::Pc&) { return 0; }
int run_pcxview(platform::Pc&) { return 0; }

}  // namespace tools
