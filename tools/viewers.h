// The two picture test programs: an LBM and a PCX picture in mode 13h until Esc.
#pragma once

#include "platform/pc.h"

namespace tools {

int run_lbmview(platform::Pc& pc);
int run_pcxview(platform::Pc& pc);

}  // namespace tools
