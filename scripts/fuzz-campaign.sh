#!/usr/bin/env bash
# Runs the libFuzzer targets side by side over the machine's cores, and says what they found.
#
#   scripts/fuzz-campaign.sh [--time SECONDS] [--runs N] [--jobs N] [--no-merge] [TARGET...]
#
#   --time S     how long each target fuzzes (default 3600)
#   --runs N     stop a target after N executions, if that comes before the time (default none)
#   --jobs N     the cores to use in all (default: all of them); each target fuzzes with
#                libFuzzer's -fork over its share
#   --no-merge   leave fuzz/corpus as it is (CI); otherwise the inputs of the run that reach new
#                code are merged into fuzz/corpus/TARGET, minimised
#   TARGET...    some of the targets (default: all)
#
# For each target: every checked-in input is run once first (an input that fails is a finding),
# then the target fuzzes from its checked-in corpus and from what earlier campaigns found. A
# crash, leak, timeout or out-of-memory input is kept as a file in
# build-fuzz/campaign/TARGET/findings/, and the campaign goes on. At the end a table gives per
# target the executions, their rate, the coverage and the findings; the exit status is 1 when
# anything was found.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

all_targets=(article pictures screen_file module mixer lbm pcx vote_keys script export)
seconds=3600
runs=""
jobs="$(nproc)"
merge=1
targets=()
while [ $# -gt 0 ]; do
    case "$1" in
        --time) seconds="$2"; shift 2 ;;
        --runs) runs="$2"; shift 2 ;;
        --jobs) jobs="$2"; shift 2 ;;
        --no-merge) merge=0; shift ;;
        -h | --help) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        -*) echo "fuzz-campaign: unknown option $1" >&2; exit 2 ;;
        *)
            if [[ " ${all_targets[*]} " != *" $1 "* ]]; then
                echo "fuzz-campaign: no target $1 (targets: ${all_targets[*]})" >&2
                exit 2
            fi
            targets+=("$1"); shift ;;
    esac
done
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")

# The fuzz build: clang, libFuzzer's coverage and the sanitizers over the whole tree, at -O1 with
# line tables as the CI's sanitizer builds.
build="$root/build-fuzz"
scripts/deps.sh run tests fuzz
if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" \
        -DKORVANE_BENCH=OFF -DKORVANE_FUZZ=ON >/dev/null
fi
cmake --build "$build" -j"$jobs" --target fuzz_targets >/dev/null

# The longest input of a target, where libFuzzer's own choice from the corpus is too short.
max_len() {
    case "$1" in
        pictures | screen_file) echo 4096 ;;
        module) echo 16384 ;;
    esac
}

# Each target one fork job; the cores left over go to the targets that need them most, the
# slowest first (the script's parser needs none).
declare -A forks
for name in "${targets[@]}"; do forks[$name]=1; done
spare=$((jobs - ${#targets[@]}))
while [ "$spare" -gt 0 ]; do
    given=0
    for name in module article vote_keys screen_file pictures lbm pcx mixer; do
        [ -n "${forks[$name]:-}" ] && [ "$spare" -gt 0 ] || continue
        forks[$name]=$((forks[$name] + 1))
        spare=$((spare - 1))
        given=1
    done
    [ "$given" = 1 ] || break
done

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
out="$build/campaign"
# The targets' scratch folders (their DOS directories, libFuzzer's fork jobs) in memory where
# the system has a memory file system: the files made and removed for every input cost a disk's
# file system far more. They are removed at the end.
scratch=""
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    scratch="$(mktemp -d /dev/shm/korvane-fuzz.XXXXXX)"
    trap 'rm -rf "$scratch"' EXIT
fi

run_target() {
    local name="$1"
    local dir="$out/$name" program="$build/fuzz/fuzz_$name" seeds="$root/fuzz/corpus/$name"
    mkdir -p "$dir/corpus" "$dir/findings" "$dir/run" "$dir/tmp" "$seeds"
    # Otherwise the scratch folders stay inside the campaign's own.
    export TMPDIR="$dir/tmp"
    [ -z "$scratch" ] || TMPDIR="$scratch/$name"
    mkdir -p "$TMPDIR"
    local options=(-close_fd_mask=1 -timeout=20 -artifact_prefix="$dir/findings/") len
    len=$(max_len "$name")
    [ -z "$len" ] || options+=(-max_len="$len")
    # Findings of earlier campaigns stay; this one counts the files made after this mark.
    touch "$dir/started"
    # Every checked-in input once: the regression inputs of earlier findings among them.
    local replay=ok
    if [ -n "$(ls -A "$seeds")" ] &&
        ! (cd "$dir/run" && "$program" "${options[@]}" "$seeds"/* >"$dir/replay.log" 2>&1); then
        replay=FAILED
    fi
    local limit=() started=$SECONDS
    [ -z "$runs" ] || limit=(-runs="$runs")
    (cd "$dir/run" && "$program" "${options[@]}" -fork="${forks[$name]}" -ignore_crashes=1 \
        -ignore_timeouts=1 -ignore_ooms=1 -max_total_time="$seconds" "${limit[@]}" \
        "$dir/corpus" "$seeds" >"$dir/fuzz.log" 2>&1) || true
    local elapsed=$((SECONDS - started))
    local merged=0
    if [ "$merge" = 1 ]; then
        local before
        before=$(ls "$seeds" | wc -l)
        (cd "$dir/run" && "$program" "${options[@]}" -merge=1 "$seeds" "$dir/corpus" \
            >"$dir/merge.log" 2>&1) || true
        merged=$(($(ls "$seeds" | wc -l) - before))
    fi
    # The last progress line of the fork's parent: "#RUNS: cov: C ft: F corp: N ...".
    local last executions=0 coverage=0 features=0
    last=$(grep -E '^#[0-9]+: cov:' "$dir/fuzz.log" | tail -n 1 || true)
    if [ -n "$last" ]; then
        executions=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$last")
        coverage=$(sed -E 's/.* cov: ([0-9]+).*/\1/' <<<"$last")
        features=$(sed -E 's/.* ft: ([0-9]+).*/\1/' <<<"$last")
    fi
    local findings
    findings=$(find "$dir/findings" -type f -newer "$dir/started" | wc -l)
    [ "$replay" = ok ] || [ "$findings" -gt 0 ] || findings=1
    printf '%s %s %s %s %s %s %s %s %s\n' "$name" "${forks[$name]}" "$executions" "$elapsed" \
        "$coverage" "$features" "$merged" "$findings" "$replay" >"$dir/summary"
}

echo "fuzz-campaign: ${targets[*]} for ${seconds}s${runs:+ or $runs runs} each on $jobs cores"
for name in "${targets[@]}"; do rm -f "$out/$name/summary"; done
pids=()
for name in "${targets[@]}"; do
    run_target "$name" &
    pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done

found=0
printf '\n%-12s %4s %11s %7s %8s %10s %5s %8s %6s %8s\n' target jobs executions seconds \
    "exec/s" "exec/s/job" cov features merged findings
for name in "${targets[@]}"; do
    read -r _ f executions elapsed coverage features merged findings replay <"$out/$name/summary"
    rate=$((executions / (elapsed > 0 ? elapsed : 1)))
    printf '%-12s %4s %11s %7s %8s %10s %5s %8s %6s %8s\n' "$name" "$f" "$executions" \
        "$elapsed" "$rate" "$((rate / f))" "$coverage" "$features" "$merged" "$findings"
    if [ "$findings" != 0 ]; then
        found=1
        [ "$replay" = ok ] || { echo "  a checked-in input fails:"; tail -n 40 "$out/$name/replay.log"; }
        find "$out/$name/findings" -type f -newer "$out/$name/started" | sed 's/^/  /'
    fi
done
exit "$found"
