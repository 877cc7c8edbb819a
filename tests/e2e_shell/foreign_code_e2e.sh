#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Code that someone else put in the working folder never runs as the user: an image plug-in
# beside a copy of the program is not loaded, a program file another user owns or can write
# refuses to start, and the desktop launcher never points at such a file. The other user is
# played by file modes (any user) and, when the test runs as root, by files of "nobody".
#
# usage: foreign_code_e2e.sh PROGRAM SOURCE_DIR MAKE_SAMPLE_DAY PLANTED_PLUGIN
set -euo pipefail
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

program=$(readlink -f "$1") src=$2 make_sample_day=$3 plugin=$4
# shellcheck source=../env/e2e.sh
. "$src/tests/env/e2e.sh"

xvfb_start "$tmp/x" || fail "no virtual display"
e2e_private_env
W="$HOME/VelmoorData/Morvanta"
mkdir -p "$W/Data" "$W/Exec" "$W/Help" "$W/Archive"
"$make_sample_day" --typical "$W/Data/Morvanta.DAT" || fail "no sample day"
exe="$W/Exec/Morvanta.EXE"
launcher="$HOME/Desktop/Velmoor MORVANTA.desktop"

# run FILE: FILE started until its main window is up, then closed by SIGTERM.
run() {
    "$1" >"$tmp/program.log" 2>&1 &
    pid=$!
    xvfb_window "$pid" 'Build :' 30 >/dev/null || fail "no main window"
    kill -TERM "$pid"
    await "$pid" 20
    pid=""
    [ "$status" = 0 ] || fail "the program ended with status $status"
}

# refused FILE: FILE says why it does not start, and ends once that is read.
refused() {
    "$1" >"$tmp/program.log" 2>&1 &
    pid=$!
    answer "$pid" '^Morvanta$' Return
    await "$pid" 10
    pid=""
    [ "$status" = 1 ] || fail "the refused program ended with status $status"
    grep -qF "Morvanta does not start from $1" "$tmp/program.log" || fail "no refusal: $(cat "$tmp/program.log")"
}

# ---- a plug-in beside a copy of the program is not loaded ----------------------------------------
case=plugin
cp "$program" "$exe"
mkdir -p "$W/Exec/imageformats"
cp "$plugin" "$W/Exec/imageformats/libevil.so"
MORVANTA_PLANTED_MARK="$tmp/mark" run "$exe"
[ ! -e "$tmp/mark" ] || fail "the plug-in beside the program was loaded"
rm -r "$W/Exec/imageformats"

# ---- a program file others can write, or another user's, does not start ------------------------
case=writable
chmod 0775 "$exe"
refused "$exe"
if [ "$(id -u)" = 0 ]; then
    case=another-users
    chmod 0755 "$exe"
    chown nobody "$exe"
    refused "$exe"
fi

# ---- the desktop launcher never points at such a file --------------------------------------------
case=launcher
chmod 0777 "$exe"
run "$program"
grep -qxF "Exec=\"$program\"" "$launcher" || fail "the launcher starts $(grep '^Exec=' "$launcher")"
# The user's own program there is what it starts.
rm "$exe"
ln -s "$program" "$exe"
run "$program"
grep -qxF "Exec=\"$exe\"" "$launcher" || fail "the launcher starts $(grep '^Exec=' "$launcher")"
echo PASS
