#!/usr/bin/env bash
# The magazine in a real window: an X server without a screen (Xvfb) runs `magazine` with the
# window host; xdotool types the space bar, moves and clicks the mouse into an article and
# presses Esc twice, as a user would. Screenshots of the window in the menu and in the reader
# must be the same pixels as the headless host's shots of the same moments.
#
#   window_test.sh BUILD_DIR        exit 0 passed, 1 failed, 77 skipped (no Xvfb or xdotool)
set -uo pipefail

build=${1:?usage: window_test.sh BUILD_DIR}
build=$(cd "$build" && pwd)
magazine=$build/shell/magazine
for tool in Xvfb xdotool xprop import compare; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (scripts/deps.sh tests installs it)"
        exit 77
    fi
done

work=$(mktemp -d /tmp/korvane-window.XXXXXX)
. "$(dirname "$0")/x_session.sh"
trap x_cleanup EXIT

mkdir -p "$work/window" "$work/headless"
cp "$build"/data/kor00[1-5].dat "$work/window/"
cp "$build"/data/kor00[1-5].dat "$work/headless/"

# --- the headless host's pictures of the moments the window test stops at ---
cat >"$work/headless/script.txt" <<'EOF'
frames 10
key space
frames 150
shot menu
mouse 0 2
frames 6
shot menu_item1
button left down
frames 6
button left up
frames 240
shot reader
EOF
(cd "$work/headless" && MAGAZINE_HOST=headless MAGAZINE_SCRIPT=script.txt "$magazine" >/dev/null 2>&1)
for shot in menu menu_item1 reader; do
    [ -f "$work/headless/$shot.png" ] || fail "the headless run made no $shot.png"
done

# --- the window host under Xvfb ---
x_start || fail "no X server"
x_magazine "$work/window"
x_window || fail "no window"
geometry=$(xdotool getwindowgeometry "$window" | awk '/Geometry:/{print $2}')
[ "$geometry" = 640x480 ] || fail "the window is $geometry, not 640x480 at MAGAZINE_SCALE=1"
# The dock and the task switcher: the window's class is the desktop entry's id, and the window
# has the project's icon.
class=$(xprop -id "$window" WM_CLASS)
[ "$class" = 'WM_CLASS(STRING) = "org.korvane.magazine", "org.korvane.magazine"' ] ||
    fail "the window's class is not the desktop entry's id: $class"
# The icon comes just after the window appears (as a desktop sees it change). xprop's output is
# taken whole: grep -q would stop reading at its match, and xprop, still writing the picture,
# would end on a broken pipe, which pipefail takes for a failure.
has_icon() { [[ $(xprop -id "$window" _NET_WM_ICON) == *'Icon (64 x 64)'* ]]; }
for _ in $(seq 50); do
    has_icon && break
    sleep 0.1
done
has_icon || fail "the window has no 64x64 icon"

# same NAME: waits (up to 30 s: a loaded machine paces the frames late) until the window shows
# exactly the headless host's picture NAME, grabbed as window/NAME.png.
same() {
    local differ=''
    for _ in $(seq 150); do
        import -window "$window" "$work/window/$1.png" 2>/dev/null &&
            differ=$(compare -metric AE "$work/window/$1.png" "$work/headless/$1.png" null: 2>&1) &&
            [ "$differ" = 0 ] && { echo "ok: $1 is the same in the window and in the headless host"; return; }
        sleep 0.2
    done
    fail "$1: the window never showed the headless host's picture (last: ${differ:-no grab} pixels differ)"
}
settle() { sleep 0.3; }  # the frame after a fade, where the screens start reading the mouse
# hold KEY NAME: holds the key down until the window no longer shows picture NAME. (The
# reader's first page is complete a 64-frame fade before the reader reads the keyboard; a
# key let go before then is not seen, as on the PC.)
hold() {
    xdotool keydown "$1"
    for _ in $(seq 150); do
        import -window "$window" "$work/window/held.png" 2>/dev/null &&
            [ "$(compare -metric AE "$work/window/held.png" "$work/headless/$2.png" null: 2>&1)" != 0 ] &&
            break
        sleep 0.1
    done
    xdotool keyup "$1"
}

sleep 0.5
x_press space
same menu          # 50 frames and the 64-frame fade of the menu
settle
xdotool click 1    # the first click takes the mouse into the window; it is not a click
settle
xdotool mousemove_relative -- 0 1
same menu_item1

x_click
same reader        # the menu fades out, the reader fades in and its first page fades in
hold Escape reader # back to the menu, the same item lit
same menu_item1
settle
x_press Escape     # the end screen, which stays until a key is pressed
sleep 1.5
kill -0 "$magazine_pid" 2>/dev/null || fail "the magazine ended before a key left the end screen"
import -window "$window" "$work/window/end.png" 2>/dev/null
x_press space
for _ in $(seq 100); do
    kill -0 "$magazine_pid" 2>/dev/null || break
    sleep 0.1
done
wait "$magazine_pid"
code=$?
magazine_pid=''
[ "$code" = 0 ] || fail "the magazine ended with exit code $code: $(cat "$work/magazine.log")"
echo "ok: Esc twice ended the magazine on the end screen with exit code 0"
