#!/usr/bin/env bash
# Installs what is needed, builds, prepares the user's working folder and starts the program.
#   ./run.sh                      run on the sample day
#   ./run.sh --subscriber CODE    also set the subscriber code of this installation
set -euo pipefail
cd "$(dirname "$0")"

subscriber=""
while [ $# -gt 0 ]; do
  case "$1" in
    --subscriber) subscriber="${2:?--subscriber needs a code}"; shift 2 ;;
    *) echo "usage: $0 [--subscriber CODE]" >&2; exit 2 ;;
  esac
done

tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build

work="${USERPROFILE:-$HOME}/VelmoorData/Morvanta"
mkdir -p "$work/Data" "$work/Exec" "$work/Help" "$work/Archive"
# A link to the built program: the program finds its print module beside its real file, and the
# working folder holds no code of its own.
ln -sfn -- "$PWD/build/app/morvanta" "$work/Exec/Morvanta.EXE"
if ! ls "$work/Data" | grep -qi '^morvanta\.dat$'; then
  build/tools/make_sample_day --typical "$work/Data/Morvanta.DAT"
fi
# The icon the window and the desktop launcher name, where the desktop looks for the user's own.
install -D -m 0644 resources/icon/morvanta.svg \
  "${XDG_DATA_HOME:-$HOME/.local/share}/icons/hicolor/scalable/apps/morvanta.svg"
if [ -n "$subscriber" ]; then
  printf '%s\r\n' "$subscriber" > "$work/Exec/Morvanta.SUB"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display is available. Run the program under a virtual display:" >&2
  echo "  xvfb-run -a ./run.sh" >&2
  exit 1
fi
exec "$work/Exec/Morvanta.EXE"
