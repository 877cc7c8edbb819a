#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The launcher bin/morvanta as installed: one case a block, each from a fresh home folder.
#
# usage: launcher_test.sh BUILD_DIR SOURCE_DIR MAKE_SAMPLE_DAY
set -euo pipefail
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

build=$1 src=$2 make_sample_day=$3
# shellcheck source=../env/e2e.sh
. "$src/tests/env/e2e.sh"

e2e_logs() {
    [ -s "$tmp/launcher.log" ] && { echo "--- launcher output" >&2; cat "$tmp/launcher.log" >&2; }
    return 0
}

prefix="$tmp/usr"
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" || { cat "$tmp/install.log" >&2; exit 1; }
launcher="$prefix/bin/morvanta"
program="$prefix/lib/morvanta/morvanta"
[ -x "$launcher" ] && [ -x "$program" ] && [ -x "$prefix/lib/morvanta/make_sample_day" ] ||
    { echo "FAIL: the installation lacks the launcher or the program" >&2; exit 1; }

# The menu entry and the metadata as installed, checked by the desktop's own validators.
case=metadata
desktop-file-validate "$prefix/share/applications/com.velmoor.morvanta.desktop" || fail "the menu entry is not valid"
appstreamcli validate --no-net "$prefix/share/metainfo/com.velmoor.morvanta.metainfo.xml" >"$tmp/appstream.log" 2>&1 ||
    { cat "$tmp/appstream.log" >&2; fail "the AppStream metadata is not valid"; }
icon=$(sed -n 's/^Icon=//p' "$prefix/share/applications/com.velmoor.morvanta.desktop")
[ -s "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] && [ -s "$prefix/share/icons/hicolor/48x48/apps/$icon.png" ] ||
    fail "no icon '$icon' in the theme"

xvfb_start "$tmp/x" || { echo "FAIL: no virtual display" >&2; exit 1; }
# Each case has a home folder of its own (fresh).
e2e_private_env

# fresh NAME: a new home folder for the case NAME.
fresh() {
    case=$1
    export HOME="$tmp/home-$case"
    mkdir -p "$HOME"
    W="$HOME/VelmoorData/Morvanta"
}

# start ARGUMENTS...: the launcher, until the program's main window is up; then it is closed by
# SIGTERM, as a logout closes it.
start() {
    "$launcher" "$@" >"$tmp/launcher.log" 2>&1 &
    pid=$!
    xvfb_window "$pid" 'Build :' 30 >/dev/null || fail "no main window"
    kill -TERM "$pid"
    local status=0
    wait "$pid" || status=$?
    pid=""
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

# listing: the working folder's entries and their kinds, one a line.
listing() { (cd "$W" && find . -mindepth 1 -printf '%y %p\n' | sort); }

# ---- a first start lays the folder out and links the installed program -------------------------
fresh first
start --sample-day
for sub in Data Exec Help Archive; do [ -d "$W/$sub" ] || fail "no $sub folder"; done
[ "$(readlink "$W/Exec/Morvanta.EXE")" = "$(readlink -f "$program")" ] || fail "Exec/Morvanta.EXE: $(ls -l "$W/Exec")"
"$make_sample_day" --typical "$tmp/sample.DAT"
cmp "$tmp/sample.DAT" "$W/Data/Morvanta.DAT" || fail "Data/Morvanta.DAT is not the sample day"
[ -s "$W/Morvanta.TXT" ] || fail "the program did not read the sample day"
[ -z "$(find "$W/Data" -name '.Morvanta.DAT.*')" ] || fail "a temporary file was left in Data"

# ---- --sample-day while a copy runs without a day: the running copy is handed the sample day -----
fresh handed
"$launcher" >"$tmp/running.log" 2>&1 &
pid=$!
xvfb_window "$pid" 'Build :' 30 >/dev/null || fail "no main window"
status=0
"$launcher" --sample-day >"$tmp/launcher.log" 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat "$tmp/launcher.log" >&2; fail "the second start ended with status $status"; }
answer "$pid" '^Open Day File$' alt+y
for ((i = 0; i < 100; i++)); do
    cmp -s "$tmp/sample.DAT" "$W/Data/Morvanta.DAT" && break
    sleep 0.05
done
cmp "$tmp/sample.DAT" "$W/Data/Morvanta.DAT" || fail "the running copy did not take the sample day"
kill -TERM "$pid"
wait "$pid" || fail "the running copy ended with an error"
pid=""

# ---- without --sample-day no day file is written -------------------------------------------------
fresh plain
start
[ -d "$W/Data" ] && [ -L "$W/Exec/Morvanta.EXE" ] || fail "the folder was not laid out"
[ -z "$(ls -A "$W/Data")" ] || fail "Data holds $(ls -A "$W/Data")"

# ---- an existing folder keeps everything, whatever the case of its names --------------------------
fresh existing
mkdir -p "$W/DATA" "$W/exec" "$W/Help"
"$make_sample_day" --typical --day 19100 "$W/DATA/morvanta.dat"
cp "$program" "$W/exec/MORVANTA.EXE"
ln -s "$tmp/nowhere" "$W/Help/kept-link"
before=$(listing)
sums=$(cd "$W" && sha256sum DATA/morvanta.dat exec/MORVANTA.EXE)
start --sample-day
grep -q 'was not written' "$tmp/launcher.log" || fail "--sample-day over a day file said nothing"
[ "$(cd "$W" && sha256sum DATA/morvanta.dat exec/MORVANTA.EXE)" = "$sums" ] || fail "a file was replaced"
# Only what was missing is added: the Archive folder, and what the program itself writes.
added=$(comm -13 <(echo "$before") <(listing) | grep -v -e '^f \./[^/]*$' -e '^f \./Help/' -e '^f \./exec/Morvanta.OPT$' -e '^f \./exec/Morvanta.SRC$' || true)
[ "$added" = "d ./Archive" ] || fail "added besides the Archive folder: $added"
[ -z "$(comm -23 <(echo "$before") <(listing))" ] || fail "removed: $(comm -23 <(echo "$before") <(listing))"

# ---- a link that points nowhere is the user's, and stays -----------------------------------------
fresh dangling
mkdir -p "$W/Exec"
ln -s "$tmp/old/Morvanta.EXE" "$W/Exec/Morvanta.EXE"
start
[ "$(readlink "$W/Exec/Morvanta.EXE")" = "$tmp/old/Morvanta.EXE" ] || fail "the link was replaced"

# ---- a program file others could have put there is replaced by the link ---------------------------
fresh foreign
mkdir -p "$W/Exec"
cp "$program" "$W/Exec/Morvanta.EXE"
chmod 0777 "$W/Exec/Morvanta.EXE"
start
[ "$(readlink "$W/Exec/Morvanta.EXE")" = "$(readlink -f "$program")" ] || fail "Exec/Morvanta.EXE: $(ls -l "$W/Exec")"
grep -q 'replaced by a link' "$tmp/launcher.log" || fail "the replacement was not said"
if [ "$(id -u)" = 0 ]; then
    rm "$W/Exec/Morvanta.EXE"
    cp "$program" "$W/Exec/Morvanta.EXE"
    chown nobody "$W/Exec/Morvanta.EXE"
    start
    [ "$(readlink "$W/Exec/Morvanta.EXE")" = "$(readlink -f "$program")" ] || fail "another user's file stayed"
fi

# ---- USERPROFILE, when set, holds the working folder, as the program has it -----------------------
fresh profile
export USERPROFILE="$tmp/profile"
mkdir -p "$USERPROFILE"
start
unset USERPROFILE
[ -L "$tmp/profile/VelmoorData/Morvanta/Exec/Morvanta.EXE" ] || fail "not laid out under USERPROFILE"
[ ! -e "$W" ] || fail "laid out under HOME as well"

# ---- what the launcher refuses, without starting the program ---------------------------------------
fresh refusals
status=0
env -u HOME -u USERPROFILE "$launcher" >"$tmp/launcher.log" 2>&1 || status=$?
[ "$status" -eq 1 ] && grep -q 'HOME' "$tmp/launcher.log" || fail "no home folder: status $status"
status=0
"$launcher" --no-such-option >"$tmp/launcher.log" 2>&1 || status=$?
[ "$status" -eq 2 ] && grep -q 'unknown option' "$tmp/launcher.log" || fail "unknown option: status $status"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$launcher" >"$tmp/launcher.log" 2>&1 || status=$?
[ "$status" -eq 1 ] && grep -q 'xvfb-run -a morvanta' "$tmp/launcher.log" || fail "no display: status $status"
[ ! -e "$W" ] || fail "a refused start laid out the folder"
version=$("$launcher" --version)
[[ "$version" =~ ^morvanta\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version: $version"

echo "PASS"
