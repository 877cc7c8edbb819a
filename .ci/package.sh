#!/usr/bin/env bash
# CI: the Debian package as a user meets it. Builds it (./package.sh), checks it with lintian,
# installs it (dpkg -i, then apt-get -f install for what it needs), validates the installed
# menu entry and metadata, starts /usr/bin/morvanta as a fresh user under a virtual display,
# finds the working folder laid out and the window up, hands it a day file from a second start,
# closes it, starts it once more over the existing folder, and removes the package again, which
# must leave the user's folder alone.
# Needs root (it installs packages and adds a user). Leaves the machine as it found it.
set -euo pipefail
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR
cd "$(dirname "$0")/.."
src=$PWD

[ "$(id -u)" -eq 0 ] || { echo "FAIL: .ci/package.sh installs a package and adds a user: run it as root" >&2; exit 1; }

# The packaging tools, and what the check drives the program with.
tools=(lintian appstream desktop-file-utils xvfb xauth xdotool openbox wmctrl x11-utils imagemagick)
missing=()
for p in "${tools[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    apt-get -o DPkg::Lock::Timeout=600 update -q
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
fi

# shellcheck source=../tests/env/e2e.sh
. "$src/tests/env/e2e.sh"
chmod 755 "$tmp"
user="morvantaci$$"
installed=false

# The package and the user go again with the rest.
e2e_cleanup_more() {
    if $installed && dpkg-query -W -f='${Status}' morvanta 2>/dev/null | grep -q "ok installed"; then
        dpkg -r morvanta >/dev/null 2>&1 || true
    fi
    id "$user" >/dev/null 2>&1 && userdel -r "$user" 2>/dev/null
    return 0
}
step() { echo "== $*"; }

step "build the package"
deb=$(./package.sh | tail -n 1)
[ -f "$deb" ] || fail "./package.sh made no package ($deb)"
case "$deb" in build/morvanta_*_amd64.deb) ;; *) fail "unexpected package name: $deb" ;; esac
dpkg-deb -f "$deb" Depends | tee "$tmp/depends"
grep -q 'libqt6widgets6' "$tmp/depends" || fail "the dependencies do not name Qt Widgets"
grep -q 'libcups2' "$tmp/depends" || fail "the dependencies do not name libcups"
grep -q 'libqt6printsupport6' "$tmp/depends" || fail "the dependencies do not name Qt Print Support"
! grep -q -- '-dev' "$tmp/depends" || fail "a development package among the dependencies"

step "the package's programs"
mkdir "$tmp/deb"
dpkg-deb -x "$deb" "$tmp/deb"
lib="$tmp/deb/usr/lib/morvanta"
[ -f "$lib/modules/morvanta-print.so" ] || fail "no print module in /usr/lib/morvanta/modules"
size=$(stat -c %s "$lib/morvanta")
[ "$size" -le $((4 * 1024 * 1024)) ] || fail "the program is $size bytes"
while IFS= read -r -d '' f; do
    kind=$(file -b "$f")
    [[ $kind == ELF* ]] || continue
    [[ $kind == *', stripped'* ]] || fail "${f#"$tmp/deb"} is not stripped"
    readelf -d "$f" | grep -q 'BIND_NOW' || fail "${f#"$tmp/deb"} is not linked with -z now"
    readelf -lW "$f" | grep -q 'GNU_RELRO' || fail "${f#"$tmp/deb"} has no RELRO"
done < <(find "$tmp/deb" -type f -print0)
exported=$(nm -D --defined-only -j "$lib/modules/morvanta-print.so")
[ "$exported" = morvanta_print_stack ] || fail "the print module exports: $exported"

step "lintian"
lintian --fail-on error "$deb" | tee "$tmp/lintian.out"

if dpkg-query -W -f='${Status}' morvanta 2>/dev/null | grep -q "ok installed"; then
    fail "morvanta is installed on this machine already; not touching it"
fi
step "install"
installed=true
dpkg -i "$deb" || DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -f install -y -q
dpkg-query -W -f='${Status}\n' morvanta | grep -q "install ok installed" || fail "the package did not install"
desktop_entry=/usr/share/applications/com.velmoor.morvanta.desktop
desktop-file-validate "$desktop_entry"
appstreamcli validate --no-net /usr/share/metainfo/com.velmoor.morvanta.metainfo.xml
icon=$(sed -n 's/^Icon=//p' "$desktop_entry")
for size in scalable/apps/"$icon".svg 16x16/apps/"$icon".png 48x48/apps/"$icon".png 256x256/apps/"$icon".png; do
    [ -s "/usr/share/icons/hicolor/$size" ] || fail "no icon $size in the hicolor theme"
done
man -l /usr/share/man/man1/morvanta.1.gz >/dev/null || fail "the manual page does not format"

step "first start as a fresh user"
useradd --create-home --shell /bin/bash "$user"
home=$(getent passwd "$user" | cut -d: -f6)
uid=$(id -u "$user")
gid=$(id -g "$user")
runtime="$tmp/runtime"
install -d -m 700 -o "$user" -g "$gid" "$runtime"
xvfb_start "$tmp/x" || fail "no virtual display"

# The user's own plain environment, as a desktop session gives it. Every step execs the next,
# so a command started in the background with `exec` keeps the background job's process id.
as_user=(env -i HOME="$home" USER="$user" LOGNAME="$user" PATH=/usr/local/bin:/usr/bin:/bin
    DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$runtime" LANG=C.UTF-8
    setpriv --reuid="$uid" --regid="$gid" --init-groups --)

work="$home/VelmoorData/Morvanta"
(cd "$home" && exec "${as_user[@]}" /usr/bin/morvanta --sample-day) >"$tmp/first.log" 2>&1 &
pid=$!
w=$(xvfb_window "$pid" 'Build :' 30) || fail "no main window within 30 s"
for sub in Data Exec Help Archive; do
    [ -d "$work/$sub" ] || fail "the working folder has no $sub"
done
[ "$(stat -c %U "$work")" = "$user" ] || fail "the working folder does not belong to the user"
[ -L "$work/Exec/Morvanta.EXE" ] || fail "Exec/Morvanta.EXE is not a link"
[ "$(readlink "$work/Exec/Morvanta.EXE")" = /usr/lib/morvanta/morvanta ] ||
    fail "Exec/Morvanta.EXE points to $(readlink "$work/Exec/Morvanta.EXE")"
[ -s "$work/Data/Morvanta.DAT" ] || fail "--sample-day wrote no day file"
grep -qx 'Exec=morvanta %f' "$desktop_entry" || fail "the menu entry does not pass a file on"
[ -s "$work/Morvanta.TXT" ] || fail "the program did not decode the day"
[ -s "$work/Help/A-Report.HLP" ] || fail "the program did not write the help texts"
title=$(xdotool getwindowname "$w")
case "$title" in /usr/lib/morvanta/morvanta*) ;; *) fail "window title: $title" ;; esac
wm_class=$(xprop -id "$w" WM_CLASS)
grep -qF "\"$(sed -n 's/^StartupWMClass=//p' "$desktop_entry")\"" <<<"$wm_class" ||
    fail "the window's class ($wm_class) is not the menu entry's StartupWMClass"
# Read the whole property first: grep -q would stop at the first line of the icon's pixels and
# leave xprop writing into a closed pipe, which fails the pipeline under pipefail.
icon_property=$(xprop -id "$w" _NET_WM_ICON)
[[ $icon_property == *'Icon ('* ]] || fail "the window shows no icon"
launcher="$home/Desktop/Velmoor MORVANTA.desktop"
[ -f "$launcher" ] || fail "no desktop launcher"
grep -qxF "Icon=$icon" "$launcher" || fail "the desktop launcher does not show the menu entry's icon: $(cat "$launcher")"
grep -qxF "Exec=\"$work/Exec/Morvanta.EXE\"" "$launcher" || fail "launcher: $(cat "$launcher")"
if [ -n "${MORVANTA_PACKAGE_SHOT:-}" ]; then
    sleep 0.5
    import -window root "$MORVANTA_PACKAGE_SHOT"
fi

step "a day file handed to the running program"
"${as_user[@]}" /usr/lib/morvanta/make_sample_day --typical --day 19100 "$home/Sunday.DAT"
status=0
(cd "$home" && exec "${as_user[@]}" /usr/bin/morvanta Sunday.DAT) >"$tmp/handover.log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the hand-over ended with status $status"
box=$(xvfb_window "$pid" '^Open Day File$' 15) || fail "the running program did not ask about the day file"
xvfb_activate "$box" || fail "cannot give the focus to the question"
xdotool key --clearmodifiers alt+y
for ((i = 0; i < 100; i++)); do cmp -s "$home/Sunday.DAT" "$work/Data/Morvanta.DAT" && break; sleep 0.05; done
cmp "$home/Sunday.DAT" "$work/Data/Morvanta.DAT" || fail "the handed-over day file was not taken"
[ -s "$work/Data/Morvanta.DAT.previous" ] || fail "the day before was not kept"

step "close"
wmctrl -i -c "$w"
await "$pid" 10
[ "$status" != running ] || fail "the program did not end after its window was closed"
pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
[ -s "$work/Exec/Morvanta.OPT" ] || fail "the close saved no options"

step "second start over the existing folder"
printf '4321\r\n' >"$work/Exec/Morvanta.SUB"
chown "$uid:$gid" "$work/Exec/Morvanta.SUB"
rm "$work/Exec/Morvanta.EXE"
"${as_user[@]}" cp --no-preserve=all /usr/lib/morvanta/morvanta "$work/Exec/Morvanta.EXE"
before=$(cd "$work" && sha256sum Data/Morvanta.DAT Exec/Morvanta.SUB Exec/Morvanta.EXE Exec/Morvanta.OPT)
(cd "$home" && exec "${as_user[@]}" /usr/bin/morvanta --sample-day) >"$tmp/second.log" 2>&1 &
pid=$!
w=$(xvfb_window "$pid" 'Build :' 30) || fail "no main window on the second start"
grep -q 'was not written' "$tmp/second.log" || fail "--sample-day over an existing day file said nothing"
after=$(cd "$work" && sha256sum Data/Morvanta.DAT Exec/Morvanta.SUB Exec/Morvanta.EXE Exec/Morvanta.OPT)
[ "$before" = "$after" ] || fail "the second start replaced files of the working folder"
[ ! -L "$work/Exec/Morvanta.EXE" ] || fail "the user's own Exec/Morvanta.EXE was replaced by a link"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status after SIGTERM"

step "remove"
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 remove -y -q morvanta >"$tmp/remove.log"
installed=false
! dpkg-query -W -f='${Status}' morvanta 2>/dev/null | grep -q "ok installed" || fail "the package is still installed"
[ ! -e /usr/bin/morvanta ] && [ ! -e /usr/lib/morvanta ] || fail "the program is still there after the removal"
[ -s "$work/Data/Morvanta.DAT" ] && [ -s "$work/Morvanta.TXT" ] && [ -s "$work/Exec/Morvanta.SUB" ] ||
    fail "the removal touched the user's working folder"
echo "PASS: the package builds, passes lintian, installs, runs for a fresh user and removes cleanly"
