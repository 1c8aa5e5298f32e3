#!/usr/bin/env bash
# The README's shell examples, run as written in a temporary folder with the headless host, so
# that the README cannot drift from the programs: every command of its sh code blocks, and every
# inline command that starts one of the built programs. Each must end with exit code 0.
# Left out: ./run.sh and ./test.sh (this is part of the latter), and the install and package
# commands, which the install tests run; the benchmarks, which take minutes.
#   readme_examples.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$(cd "${1:?usage: readme_examples.sh SOURCE_DIR BUILD_DIR}" && pwd)
build=$(cd "${2:?usage: readme_examples.sh SOURCE_DIR BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The folder looks like the source tree with its build inside, as the README assumes.
ln -s "$src/issue" "$work/issue"
ln -s "$build" "$work/build"
mkdir -p "$work/tmp"
# Through the intro and the menu to the end; the viewers ignore the space and end at Esc.
printf 'frames 10\nkey space\nframes 150\ndown esc\nframes 2\nup esc\nframes 300\n' >"$work/script.txt"

{
    # The code blocks' commands, continued lines joined, comments dropped.
    awk '/^```sh/{f=1; next} /^```/{f=0} f' "$src/README.md" |
        sed -e ':a' -e '/\\$/N; s/\\\n//; ta' -e 's/[[:space:]]#.*$//'
    # The inline commands of the built programs (a path alone names a program, it is no command).
    grep -o '`[^`]*`' "$src/README.md" | tr -d '`' | grep ' ' |
        grep -E '^([A-Z_]+=("[^"]*"|[^ ]*) )*(\./)?build/(shell|tools|issue)/' || true
} | grep -vE '^\./(run|test)\.sh|^cmake --install|cpack|^$' | sort -u >"$work/commands.txt"

count=0
failed=0
while IFS= read -r command; do
    run=${command//\/tmp\//$work/tmp/}  # the examples' /tmp folders inside this one
    count=$((count + 1))
    if ! (cd "$work" && HOME=$work MAGAZINE_HOST=headless MAGAZINE_SCRIPT=$work/script.txt \
        timeout 120 bash -c "$run") >"$work/out.txt" 2>&1 </dev/null; then
        echo "README example failed: $command"
        sed 's/^/    /' "$work/out.txt" | tail -20
        failed=1
    fi
done <"$work/commands.txt"
[ "$count" -ge 4 ] || { echo "only $count README examples found: the extraction has drifted"; exit 1; }
echo "$count README examples ran"
exit "$failed"
