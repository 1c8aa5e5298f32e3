# An X server without a screen with the magazine's window on it, for the window tests and the
# measurements. Sourced; the caller sets `work` (a scratch folder) and `build` (the build folder)
# and calls x_stop when it ends (x_cleanup does, for a test).

xvfb_pid='' magazine_pid='' window=''

# x_start: Xvfb on a display number it picks itself; exports DISPLAY. Servers starting at the
# same moment can race for a number, so a server that reports none, or does not answer, is tried
# again.
x_start() {
    local display='' attempt
    for attempt in 1 2 3; do
        display=''
        exec 3<> <(:)
        Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
        xvfb_pid=$!
        for _ in $(seq 25); do
            read -r -t 0.2 display <&3 && break
        done
        exec 3<&-
        if [ -n "$display" ]; then
            export DISPLAY=:$display
            # The server that reported the number takes clients (the loser of a race for a
            # number can report one and then give up).
            for _ in $(seq 25); do
                kill -0 "$xvfb_pid" 2>/dev/null && xdotool getmouselocation >/dev/null 2>&1 && return 0
                sleep 0.2
            done
        fi
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
        xvfb_pid=''
        sleep "0.$((RANDOM % 9 + 1))"
    done
    echo "Xvfb did not start: $(cat "$work/xvfb.log")"
    return 1
}

# x_magazine DIR [WRAPPER...]: the magazine in DIR with the window host at scale 1, no sound
# device; sets magazine_pid (the wrapper's, when there is one).
x_magazine() {
    local dir=$1
    shift
    (cd "$dir" && MAGAZINE_SCALE=1 SDL_AUDIODRIVER=dummy exec "$@" "$build/shell/magazine" \
        >"$work/magazine.log" 2>&1) &
    magazine_pid=$!
}

# x_window: waits for the magazine's window and gives it the keyboard; sets window.
x_window() {
    window=''
    for _ in $(seq 100); do
        window=$(xdotool search --onlyvisible --name '^magazine( - |$)' 2>/dev/null | head -n 1)
        [ -n "$window" ] && break
        sleep 0.05
    done
    [ -n "$window" ] || { echo "no magazine window appeared: $(cat "$work/magazine.log")"; return 1; }
    xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
    xdotool mousemove --window "$window" 320 240
}

# x_press KEY: held a tenth of a second, as a finger does (a press and release within one
# frame would leave only the release code in the keyboard port).
x_press() {
    xdotool keydown "$1"
    sleep 0.1
    xdotool keyup "$1"
}

# x_click: the left button held a tenth of a second.
x_click() {
    xdotool mousedown 1
    sleep 0.1
    xdotool mouseup 1
}

x_stop() {
    [ -n "$magazine_pid" ] && kill "$magazine_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    magazine_pid='' xvfb_pid=''
}

# x_cleanup: the end of a test: x_stop, and the scratch folder removed unless a failure kept it.
x_cleanup() {
    x_stop
    if [ "${keep_work:-0}" = 1 ]; then echo "files kept in $work"; else rm -rf "$work"; fi
}

# fail MESSAGE: the test failed; its scratch folder is kept.
fail() {
    echo "FAIL: $*"
    keep_work=1
    exit 1
}
