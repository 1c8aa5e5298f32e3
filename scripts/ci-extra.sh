#!/usr/bin/env bash
# The checks of CI beyond ./test.sh:
#  1. the whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer;
#  2. the music and sound card tests built with ThreadSanitizer;
#  3. every fuzz target (clang, libFuzzer) for FUZZ_SECONDS (default 30) on its corpus, by
#     scripts/fuzz-campaign.sh.
# Build folders: build-asan/, build-tsan/, build-fuzz/ beside build/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run tests fuzz
jobs="$(nproc)"
fuzz_seconds="${FUZZ_SECONDS:-30}"
failed=0

# Lighter optimisation and line tables only: the sanitizer builds compile in about half the
# time, and their reports still name file and line.
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1"
       -DKORVANE_BENCH=OFF)

step() { printf '\n== %s (%ds so far)\n' "$1" "$SECONDS"; }

step "AddressSanitizer and UndefinedBehaviorSanitizer: the test suite"
cmake -S . -B build-asan "${flags[@]}" -DKORVANE_WERROR=ON -DKORVANE_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ctest --output-on-failure -j"$jobs" -LE e2e)
# The real window: the X libraries that SDL loads and unloads keep memory the leak checker
# cannot put a name to, so these runs check addressing and undefined behaviour only.
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j"$jobs" -L e2e)

step "ThreadSanitizer: the music and sound card tests"
cmake -S . -B build-tsan "${flags[@]}" -DKORVANE_WERROR=ON -DKORVANE_TSAN=ON >/dev/null
cmake --build build-tsan -j"$jobs" --target test_music test_sound_card
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/test_music
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/test_sound_card

step "Fuzz targets, ${fuzz_seconds}s each"
# The committed corpora are only read; what the short run finds is left in build-fuzz/campaign/.
scripts/fuzz-campaign.sh --time "$fuzz_seconds" --jobs "$jobs" --no-merge || failed=1
step "done"
exit "$failed"
