#include "host/run.h"
#include "shell/magazine.h"

int main(int argc, char** argv) { return host::run_program("magazine", argc, argv, &shell::run_magazine); }
