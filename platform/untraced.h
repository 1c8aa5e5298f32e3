// UNTRACED marks a small function made of a fixed-count loop that runs for every pixel, sample
// or byte (drawing a glyph, mixing a voice), or one that runs for every port access and
// compares nothing the input decides (taking a lock, forwarding an access to its device). In
// the fuzzing build the fuzzer's coverage, and with it the tracing of every comparison of the
// loop's counter, is left out of it, and it is kept out of line so that its callers keep
// theirs; the sanitizers still check it. Elsewhere it is nothing.
#pragma once

#if defined(KORVANE_FUZZING)
#define UNTRACED __attribute__((no_sanitize("coverage"), noinline))
#else
#define UNTRACED
#endif
