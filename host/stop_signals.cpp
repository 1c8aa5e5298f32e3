/*
 * The handler stores only the first signal's number in one flag, which the run polls and turns
 * into an exception outside the handler.
 */
#include "host/stop_signals.h"

#include <csignal>

#include "platform/pc.h"

namespace host {

namespace {

volatile std::sig_atomic_t arrived = 0;

void note_stop_signal(int signal) {
    if (arrived == 0) arrived = signal;
}

}  // namespace

void catch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = note_stop_signal;
    // SA_RESTART lets interrupted system calls resume where they can, instead of failing with
    // EINTR.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(signal, &action, nullptr);
}

int stop_signal() { return arrived; }

void end_run_on_stop_signal() {
    if (const int signal = arrived) throw platform::HostStop{128 + signal, ""};
}

}  // namespace host
