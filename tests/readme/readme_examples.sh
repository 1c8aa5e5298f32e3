#!/usr/bin/env bash
# The README's shell examples, run as written, so that the README cannot drift from the programs.
#
# With CLONE, first its build commands as a new user runs them: the source tree's files (those
# git tracks or would track, as they are in the work tree) copied into CLONE, which has no build
# folder, and there scripts/build-web.sh and then ./run.sh with the headless host. The web build
# comes first, so that it builds from nothing whatever it needs; the web page's test uses the
# site it makes.
#
# Then every command of the README's sh code blocks, and every inline command that starts one of
# the built programs, in a temporary folder with the headless host of BUILD_DIR. Each must end
# with exit code 0. Left out: ./test.sh (this is part of it), and the install and package
# commands, which the install tests run; the benchmarks, which take minutes.
#   readme_examples.sh SOURCE_DIR BUILD_DIR [CLONE]
set -euo pipefail
src=$(cd "${1:?usage: readme_examples.sh SOURCE_DIR BUILD_DIR}" && pwd)
build=$(cd "${2:?usage: readme_examples.sh SOURCE_DIR BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Through the intro and the menu to the end; the viewers ignore the space and end at Esc.
printf 'frames 10\nkey space\nframes 150\ndown esc\nframes 2\nup esc\nframes 300\n' >"$work/script.txt"

if [ -n "${3:-}" ]; then
    clone=$3
    rm -rf "$clone"
    mkdir -p "$clone"
    # Files deleted in the work tree but not yet in git are left out, as a commit would.
    git -C "$src" ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' f; do [ -e "$src/$f" ] && printf '%s\0' "$f"; done |
        tar -C "$src" --null -T - -cf - | tar -C "$clone" -xf -
    for command in scripts/build-web.sh ./run.sh; do
        grep -qF "$command" "$src/README.md" || { echo "the README no longer says $command"; exit 1; }
        if ! (cd "$clone" && MAGAZINE_HOST=headless MAGAZINE_SCRIPT=$work/script.txt $command) \
            >"$work/out.txt" 2>&1 </dev/null; then
            echo "README build command failed in a clone with no build folder: $command"
            tail -30 "$work/out.txt" | sed 's/^/    /'
            exit 1
        fi
    done
    # ./run.sh runs the magazine in the folder it was started from, not in the build's data: the
    # end screen the run stops at is kept there.
    [ -f "$clone/exit.png" ] && [ ! -e "$clone/build/data/exit.png" ] ||
        { echo "./run.sh did not run the magazine in the folder it was started from"; exit 1; }
    echo "scripts/build-web.sh and ./run.sh built in a clone with no build folder"
fi

# The folder looks like the source tree with its build inside, as the README assumes.
ln -s "$src/issue" "$work/issue"
ln -s "$build" "$work/build"
mkdir -p "$work/tmp"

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
