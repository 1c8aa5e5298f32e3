#include "host/run.h"
#include "tools/viewers.h"

int main(int argc, char** argv) { return host::run_program("pcxview", argc, argv, &tools::run_pcxview); }
