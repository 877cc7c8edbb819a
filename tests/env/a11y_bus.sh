#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A session bus of a test's own, with the accessibility bus and its registry in it, for end-to-end
# scripts that read the real program from outside as a screen reader does. Sourced at the top of
# such a script, before anything else runs:
#   . "$src/tests/env/a11y_bus.sh"
#   a11y_bus_enter "$0" "$@"
# The first call makes a private runtime folder (mode 700), runs the script again inside
# `dbus-run-session` with a bus whose socket lives in that folder, removes the folder and exits
# with the script's status. Inside the bus it returns at once, XDG_RUNTIME_DIR naming that folder
# and Qt's accessibility turned on, so the script goes on.
#
# The bus is kept out of the user's own ~/.cache/at-spi and out of /tmp (where the system's
# session configuration puts its socket, and a killed run would leave it), so concurrent runs
# never replace each other's buses and nothing is left behind.

a11y_bus_enter() {
    local script=$1
    shift
    if [ -n "${MORVANTA_A11Y_BUS:-}" ]; then
        export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
        return 0
    fi
    local runtime status=0
    runtime=$(mktemp -d) || exit 1
    chmod 700 "$runtime"
    cat >"$runtime/session.conf" <<CONF
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:dir=$runtime</listen>
  <auth>EXTERNAL</auth>
  <standard_session_servicedirs/>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
    XDG_RUNTIME_DIR=$runtime MORVANTA_A11Y_BUS=1 \
        dbus-run-session --config-file="$runtime/session.conf" -- bash "$script" "$@" || status=$?
    rm -rf "$runtime"
    exit $status
}

# a11y_shows PATTERN SECONDS: waits until some widget's name or text, read over the bus into
# $tmp/widgets.txt, matches PATTERN (grep -E).
a11y_shows() {
    local deadline=$(($(now_ms) + $2 * 1000))
    while :; do
        /usr/bin/python3 "$src/tests/app_find/read_widgets.py" morvanta >"$tmp/widgets.txt" 2>/dev/null || true
        grep -Eq -- "$1" "$tmp/widgets.txt" && return 0
        [ "$(now_ms)" -lt "$deadline" ] || return 1
        sleep 0.2
    done
}
