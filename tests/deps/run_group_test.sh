#!/usr/bin/env bash
# ./run.sh asks scripts/deps.sh only for the run group: the build must configure without the
# packages of the other groups, and still offer every program ./run.sh builds.
#   run_group_test.sh SOURCE_DIR
set -euo pipefail
src=$(cd "${1:?usage: run_group_test.sh SOURCE_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# GoogleTest and Google Benchmark (the tests group) as if not installed.
if ! cmake -S "$src" -B "$work" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$work/configure.txt" 2>&1; then
    echo "FAIL: the build does not configure without the tests group's packages"
    tail -20 "$work/configure.txt"
    exit 1
fi
targets=$(cmake --build "$work" --target help)
programs=$(sed -n 's/^scripts\/build.sh //p' "$src/run.sh")
[ -n "$programs" ] || { echo "FAIL: no scripts/build.sh line in run.sh"; exit 1; }
for t in $programs; do
    grep -qx "\.\.\. $t" <<<"$targets" || { echo "FAIL: no target $t without the tests group"; exit 1; }
done
echo "run.sh's targets ($programs) configure with the run group alone"
