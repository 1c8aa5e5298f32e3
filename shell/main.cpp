/*
 * Starts the magazine on the host: main passes the command line, the program's description and
 * run_magazine to host::run_program and returns its result as the exit code.
 */
#include "host/run.h"
#include "shell/magazine.h"

namespace {

// linked_article counts N and P from 1 and refuses 10 and 18, the vote form and the exit.
constexpr const char* ABOUT =
    "usage: magazine [--open N[:P]] [--desktop]\n"
    "Korvane, a disk magazine: the intro screen (space goes on), a picture menu steered with the\n"
    "mouse, sixteen articles, music on the sound card (F1..F7 in the menu switch songs), a Top 10\n"
    "vote form, and the end screen (Esc in the menu). It reads the issue's files kor001.dat ..\n"
    "kor005.dat from the current directory, else from the issue folder, and writes vote files\n"
    "to the current directory (with --desktop, as its desktop entry starts it, to Korvane in\n"
    "your documents folder).\n";

constexpr host::ProgramInfo MAGAZINE = {
    .name = "magazine", .about = ABOUT, .opens_links = true, .desktop_entry = true};

}  // namespace

int main(int argc, char** argv) {
    return host::run_program(MAGAZINE, argc, argv, &shell::run_magazine);
}
