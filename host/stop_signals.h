// The signals that ask a run to end (SIGINT, SIGTERM, SIGHUP, SIGQUIT): the handler only notes
// the signal, and the host ends the run at its next retrace, so that the files it writes are
// finished before the process exits with 128 + the signal's number.
#pragma once

namespace host {

// Catches the four signals for the rest of the process. A second one of a kind ends the process
// at once, for a run that no longer reaches a retrace.
void catch_stop_signals();

// The stop signal that arrived, or 0.
int stop_signal();

// Throws platform::HostStop with code 128 + the signal when one arrived.
void end_run_on_stop_signal();

}  // namespace host
