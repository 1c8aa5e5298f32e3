#include "host/run.h"
#include "tools/viewers.h"

int main(int argc, char** argv) { return host::run_program("lbmview", argc, argv, &tools::run_lbmview); }
