#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A virtual display with a window manager, for end-to-end tests of the real program.
#
# As a command:
#   tests/env/xvfb.sh start DIR   start Xvfb and openbox, keeping their state in the folder DIR;
#                                 prints "DISPLAY=:N" once the window manager answers
#   tests/env/xvfb.sh stop DIR    stop both
#
# Sourced:
#   . tests/env/xvfb.sh
#   xvfb_start "$dir"             # also exports DISPLAY
#   ...                           # xdotool, wmctrl and the program now use the display
#   xvfb_search ARGUMENTS...             # xdotool search, outlasting transient X errors
#   xvfb_windows PID TITLE               # the visible windows of PID whose title matches TITLE
#   w=$(xvfb_window PID TITLE SECONDS)   # waits for one of them
#   xvfb_window_gone PID TITLE SECONDS   # waits until no such window is left
#   xvfb_activate WINDOW                 # gives WINDOW the focus, for xdotool key and type
#   xvfb_stop "$dir"

xvfb__log() { echo "xvfb.sh: $*" >&2; }

# Window titles and the program's texts are UTF-8 ("Past Day — …"): in a POSIX locale, as a
# login shell without LANG has, xdotool would read them as other bytes and no title would match.
case "${LC_ALL:-${LC_CTYPE:-${LANG:-}}}" in
    *[Uu][Tt][Ff]-8* | *[Uu][Tt][Ff]8*) ;;
    *) export LC_ALL=C.UTF-8 ;;
esac

xvfb__kill() {
    local pidfile=$1 pid i
    [ -e "$pidfile" ] || return 0
    pid=$(cat "$pidfile")
    rm -f "$pidfile"
    kill -TERM "$pid" 2>/dev/null || return 0
    for ((i = 0; i < 300; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.01
    done
    kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 0
}

# One try at a display and its window manager; xvfb_start tries again when it fails.
xvfb__attempt() {
    local dir=$1 i wm
    rm -f "$dir/display"

    # The server writes its display number to descriptor 3 once it accepts clients.
    Xvfb -nolock -nolisten tcp -nolisten unix -screen 0 1280x1024x24 -displayfd 3 \
        3>"$dir/display" </dev/null >>"$dir/xvfb.log" 2>&1 &
    echo $! >"$dir/xvfb.pid"
    for ((i = 0; i < 1000; i++)); do
        [ -s "$dir/display" ] && break
        if ! kill -0 "$(cat "$dir/xvfb.pid")" 2>/dev/null; then
            xvfb__log "Xvfb ended at start; see $dir/xvfb.log"
            return 1
        fi
        sleep 0.01
    done
    if [ ! -s "$dir/display" ]; then
        xvfb__log "Xvfb did not start within 10 s"
        return 1
    fi
    export DISPLAY=":$(tr -d '[:space:]' <"$dir/display")"

    # Its cache and settings go to the display's folder, never to the home of whoever runs the tests.
    HOME="$dir" XDG_CACHE_HOME="$dir/cache" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" \
        openbox --sm-disable </dev/null >>"$dir/openbox.log" 2>&1 &
    echo $! >"$dir/openbox.pid"
    for ((i = 0; i < 1000; i++)); do
        # Up once it has named itself on the display, not merely claimed it. (Read whole: grep -q
        # would end the pipe early, which fails it under pipefail.)
        wm=$(wmctrl -m 2>/dev/null) && grep -q '^Name: Openbox' <<<"$wm" && return 0
        if ! kill -0 "$(cat "$dir/openbox.pid")" 2>/dev/null; then
            xvfb__log "openbox ended at start on $DISPLAY; see $dir/openbox.log"
            return 1
        fi
        sleep 0.01
    done
    xvfb__log "openbox did not answer within 10 s"
    return 1
}

# On a loaded machine openbox now and then cannot reach a server that has just said it is up;
# a fresh server is the cure.
xvfb_start() {
    local dir=${1:?xvfb_start needs a folder} attempt
    mkdir -p "$dir" || return 1
    dir=$(cd "$dir" && pwd) || return 1
    for attempt in 1 2 3; do
        xvfb__attempt "$dir" && return 0
        xvfb_stop "$dir"
        unset DISPLAY
    done
    return 1
}

xvfb_stop() {
    local dir=${1:?xvfb_stop needs a folder}
    xvfb__kill "$dir/openbox.pid"
    xvfb__kill "$dir/xvfb.pid"
}

xvfb__now_ms() { echo $(($(date +%s%N) / 1000000)); }

# xvfb_search ARGUMENTS...: `xdotool search ARGUMENTS...`, the windows found one id a line.
# A window that goes away while xdotool walks the window tree (the splash, a closing box) makes
# it fail with an X error; then the search is made again.
xvfb_search() {
    local out i
    for ((i = 0; i < 20; i++)); do
        out=$(xdotool search "$@" 2>&1) || true
        if ! grep -q 'X Error' <<<"$out"; then
            grep -E '^[0-9]+$' <<<"$out" || true
            return 0
        fi
        sleep 0.05
    done
    xvfb__log "xdotool search keeps failing: $out"
    return 1
}

xvfb_windows() { xvfb_search --all --onlyvisible --pid "$1" --name "$2"; }

# Polls rather than using `xdotool search --sync`, which ends at the first X error.
xvfb_window() {
    local pid=$1 name=$2 deadline=$(($(xvfb__now_ms) + $3 * 1000)) w
    while [ "$(xvfb__now_ms)" -lt "$deadline" ]; do
        w=$(xvfb_windows "$pid" "$name" | head -n 1) || true
        [ -n "$w" ] && { echo "$w"; return 0; }
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}

xvfb_window_gone() {
    local pid=$1 name=$2 deadline=$(($(xvfb__now_ms) + $3 * 1000)) windows
    while :; do
        windows=$(xvfb_windows "$pid" "$name") || return 1
        [ -z "$windows" ] && return 0
        [ "$(xvfb__now_ms)" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# A window that was mapped a moment ago may not be managed yet: until the window manager has
# given it a desktop, xdotool refuses to activate it. So this tries again for a few seconds.
xvfb_activate() {
    local window=$1 i error
    for ((i = 0; i < 50; i++)); do
        error=$(xdotool windowactivate --sync "$window" 2>&1 >/dev/null) && return 0
        sleep 0.1
    done
    xvfb__log "cannot activate window $window: $error"
    return 1
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -u
    case "${1:-}" in
        start)
            xvfb_start "${2:?usage: $0 start DIR}" || exit 1
            echo "DISPLAY=$DISPLAY"
            ;;
        stop) xvfb_stop "${2:?usage: $0 stop DIR}" ;;
        *)
            echo "usage: $0 start|stop DIR" >&2
            exit 2
            ;;
    esac
fi
