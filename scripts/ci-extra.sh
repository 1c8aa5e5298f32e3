#!/usr/bin/env bash
# The checks of CI beyond ./test.sh:
#  1. the whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer;
#  2. the music and sound card tests built with ThreadSanitizer;
#  3. every fuzz target (clang, libFuzzer) for FUZZ_SECONDS (default 30) on its corpus.
# Build folders: build-asan/, build-tsan/, build-fuzz/ beside build/.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
jobs="$(nproc)"
fuzz_seconds="${FUZZ_SECONDS:-30}"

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
CC=clang CXX=clang++ cmake -S . -B build-fuzz "${flags[@]}" -DKORVANE_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$jobs" --target fuzz_targets
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
run_target() {
    local name="$1" max_len=""
    case "$name" in
        pictures | screen_file) max_len="-max_len=4096" ;;
        module) max_len="-max_len=16384" ;;
    esac
    # New inputs go to a scratch folder; the committed corpus is only read.
    mkdir -p "$work/$name/corpus" "$work/$name/run"
    if (cd "$work/$name/run" && "$root/build-fuzz/fuzz/fuzz_$name" -max_total_time="$fuzz_seconds" \
            -close_fd_mask=1 -print_final_stats=1 $max_len "$work/$name/corpus" \
            "$root/fuzz/corpus/$name" >"$work/$name.log" 2>&1); then
        echo "fuzz_$name: $(grep -o 'stat::number_of_executed_units: [0-9]*' "$work/$name.log" |
                            grep -o '[0-9]*$') runs, no findings"
    else
        echo "fuzz_$name: FOUND A FAULT"
        tail -n 60 "$work/$name.log"
        return 1
    fi
}
targets=(article pictures screen_file module lbm pcx vote_keys script)
pids=()
for name in "${targets[@]}"; do
    run_target "$name" &
    pids+=($!)
    # as many targets at once as there are cores
    if [ "${#pids[@]}" -ge "$jobs" ]; then
        wait "${pids[0]}" || failed=1
        pids=("${pids[@]:1}")
    fi
done
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
step "done"
exit "$failed"
