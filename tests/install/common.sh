# Shared by the install tests: a scratch folder, failing, the tools the tests need, and a run of
# the magazine as a user makes it, to compare an installed magazine with the build's.
work=$(mktemp -d /tmp/korvane-install.XXXXXX)
trap 'if [ "${keep_work:-0}" = 1 ]; then echo "files kept in $work"; else rm -rf "$work"; fi' EXIT
fail() {
    echo "FAIL: $*"
    keep_work=1
    exit 1
}
need() {
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is not installed (scripts/deps.sh package installs it)"
            exit 77
        fi
    done
}

# The menu, a vote sent as myvote.vts, an article with its pictures, and the end screen; the
# songs are in the sound. The menu reads the mouse every second frame.
moves() { for _ in $(seq "$1"); do printf 'mouse 0 %d\nframes 2\n' "$2"; done; }
{
    printf 'frames 10\nkey space\nframes 150\nshot menu\n'
    moves 9 2
    printf 'button left down\nframes 4\nbutton left up\nframes 80\nshot form\n'
    printf 'type Alpha\nkey enter\ntype Beta\nkey esc\nframes 2\n'
    printf 'type myvote\nkey enter\ntype Handle\nkey enter\ntype Crew\nkey enter\nframes 130\nshot voted\n'
    moves 8 -2
    printf 'button left down\nframes 6\nbutton left up\nframes 240\nshot reader\n'
    printf 'down esc\nframes 2\nup esc\nframes 150\ndown esc\nframes 2\nup esc\nframes 300\n'
} >"$work/user.txt"
shots="menu form voted reader exit"

# user_run MAGAZINE FOLDER NAME: the user's run of MAGAZINE started in FOLDER; the shots and the
# sound go to $work/NAME.
user_run() {
    mkdir -p "$work/$3"
    (cd "$2" && MAGAZINE_HOST=headless MAGAZINE_SCRIPT="$work/user.txt" MAGAZINE_SHOTS="$work/$3" \
        MAGAZINE_WAV="$work/$3/sound.wav" "$1" >"$work/$3/stdout" 2>"$work/$3/stderr")
}

# The build's own run in a folder holding its issue, for the pictures to compare with.
reference_run() {
    mkdir -p "$work/built-folder"
    cp "$1"/data/kor00[1-5].dat "$work/built-folder/"
    user_run "$1/shell/magazine" "$work/built-folder" built || fail "the build's magazine failed"
    [ -f "$work/built-folder/myvote.vts" ] || fail "the build's run wrote no vote file"
}

# same_as_built NAME: the run NAME showed and sounded as the build's run did.
same_as_built() {
    for shot in $shots; do
        cmp -s "$work/built/$shot.png" "$work/$1/$shot.png" || fail "$1: $shot.png is not the build's"
    done
    cmp -s "$work/built/sound.wav" "$work/$1/sound.wav" || fail "$1: the sound is not the build's"
}
