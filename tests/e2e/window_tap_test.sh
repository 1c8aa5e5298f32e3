#!/usr/bin/env bash
# Clicks of a mouse that is not captured, in a real window under Xvfb: xdotool clicks the
# menu's second item, then the reader's "next" and "leave" buttons, without ever capturing the
# mouse. Each click does what the program's own input does there, so the window must show the
# same pixels as the headless host given `tap` at the same points.
#
#   window_tap_test.sh BUILD_DIR    exit 0 passed, 1 failed, 77 skipped (no Xvfb or xdotool)
set -uo pipefail

build=${1:?usage: window_tap_test.sh BUILD_DIR}
build=$(cd "$build" && pwd)
magazine=$build/shell/magazine
for tool in Xvfb xdotool import compare; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (scripts/deps.sh tests installs it)"
        exit 77
    fi
done

work=$(mktemp -d /tmp/korvane-window-tap.XXXXXX)
. "$(dirname "$0")/x_session.sh"
trap x_cleanup EXIT

mkdir -p "$work/window" "$work/headless"
cp "$build"/data/kor00[1-5].dat "$work/window/"
cp "$build"/data/kor00[1-5].dat "$work/headless/"

# The points clicked, in the 640x480 window at scale 1: the middle of the second item, of the
# "next" button and of the "leave" button.
item2='164 202' next='320 450' leave='501 450'
cat >"$work/headless/script.txt" <<EOF2
frames 10
key space
frames 150
shot menu
tap $item2
frames 260
shot reader
tap $next
frames 150
shot next
tap $leave
frames 150
shot back
EOF2
(cd "$work/headless" && MAGAZINE_HOST=headless MAGAZINE_SCRIPT=script.txt "$magazine" >/dev/null 2>&1)
for shot in menu reader next back; do
    [ -f "$work/headless/$shot.png" ] || fail "the headless run made no $shot.png"
done

x_start || fail "no X server"
x_magazine "$work/window"
x_window || fail "no window"

# same NAME: waits (up to 30 s) until the window shows exactly the headless host's picture NAME.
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
# click X Y: the left button held a tenth of a second at (X, Y) of the window.
click() {
    xdotool mousemove --window "$window" "$1" "$2"
    x_click
}

sleep 0.5
x_press space
same menu
sleep 0.3
click $item2
same reader
click $next
same next
click $leave
same back
case "$(xdotool getwindowname "$window")" in
    *"click in the window to capture"*) echo "ok: the mouse was never captured" ;;
    *) fail "the clicks captured the mouse: $(xdotool getwindowname "$window")" ;;
esac
