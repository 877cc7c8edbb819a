#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What the end-to-end scripts of the real program share. Sourced once `src` names the source
# folder:
#   . "$src/tests/env/e2e.sh"
# It makes the temporary folder $tmp, sources xvfb.sh and sets an EXIT trap that kills the
# program copies named in $pid, $first and $second, stops the display kept in $tmp/x, runs
# e2e_cleanup_more when the script defines it, and removes $tmp. Then:
#   fail MESSAGE...              says FAIL (with the case, where the script sets `case`), shows the
#                                logs by e2e_logs and ends the test
#   e2e_logs                     every non-empty $tmp/*.log; a script may define its own
#   now_ms                       the time in milliseconds
#   await PID SECONDS            waits for PID, a child of the shell, to end; `status` is its exit
#                                status, or "running" when it does not end in time
#   answer PID TITLE KEY         the box TITLE of PID is up; KEY answers it and it goes
#   e2e_start [ARGUMENTS...]     starts $program (its output to $tmp/program.log) as `pid` and waits
#                                for its main window, `main`, which it activates
#   e2e_stop                     closes `main` as the user does and checks the program ends with 0
#   e2e_private_env [keep-runtime]
#                                a home folder ($tmp/home), a temporary folder ($tmp/tmp) and,
#                                unless kept, a runtime folder ($tmp/runtime) of the test's own,
#                                and no inherited Qt settings

# shellcheck source=xvfb.sh
. "$src/tests/env/xvfb.sh"

tmp=$(mktemp -d)
pid="" first="" second=""

e2e__cleanup() {
    local p
    for p in $second $first $pid; do
        # Only a process id is signalled: a word of text in one of these names is never a target.
        case $p in '' | 0 | *[!0-9]*) continue ;; esac
        # A copy a test stopped on purpose is woken first, so that it can be reaped.
        kill -CONT "$p" 2>/dev/null || true
        kill -KILL "$p" 2>/dev/null || true
        wait "$p" 2>/dev/null || true
    done
    xvfb_stop "$tmp/x"
    if declare -F e2e_cleanup_more >/dev/null; then e2e_cleanup_more; fi
    rm -rf "$tmp"
}
trap e2e__cleanup EXIT

e2e_logs() {
    local log
    for log in "$tmp"/*.log; do
        [ -s "$log" ] && { echo "--- $log" >&2; cat "$log" >&2; }
    done
    return 0
}

fail() {
    echo "FAIL: ${case:+$case: }$*" >&2
    e2e_logs
    exit 1
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

await() {
    local pid=$1 deadline=$(($(now_ms) + $2 * 1000))
    status=0
    while kill -0 "$pid" 2>/dev/null; do
        [ "$(now_ms)" -lt "$deadline" ] || { status=running; return 0; }
        sleep 0.05
    done
    wait "$pid" || status=$?
}

answer() {
    local box
    box=$(xvfb_window "$1" "$2" 15) || fail "no box '$2'"
    xvfb_activate "$box" || fail "cannot give the focus to the box '$2'"
    xdotool key --clearmodifiers "$3"
    xvfb_window_gone "$1" "$2" 10 || fail "the box '$2' stayed"
}

e2e_private_env() {
    unset QT_QPA_PLATFORM USERPROFILE XDG_CONFIG_HOME
    export HOME="$tmp/home"
    mkdir -p "$HOME"
    # What a copy killed at the end of a failed test leaves among its temporaries (a print
    # file's folder) goes with $tmp.
    export TMPDIR="$tmp/tmp"
    mkdir "$TMPDIR"
    if [ "${1:-}" != keep-runtime ]; then
        export XDG_RUNTIME_DIR="$tmp/runtime"
        mkdir -m 700 "$XDG_RUNTIME_DIR"
    fi
}

e2e_start() {
    "$program" "$@" >>"$tmp/program.log" 2>&1 &
    pid=$!
    main=$(xvfb_window "$pid" "Build" 30) || fail "the main window did not appear"
    xvfb_activate "$main"
}

e2e_stop() {
    xvfb_activate "$main"
    wmctrl -i -c "$main"
    await "$pid" 20
    [ "$status" != running ] || fail "the program did not end at its close"
    pid=""
    [ "$status" = 0 ] || fail "the program ended with an error"
}
