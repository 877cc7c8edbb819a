#!/usr/bin/env bash
# Installs the Debian packages the build, the program and its tests need (only what is missing).
#   tools/install-deps.sh            everything: the build, the tests, the benchmarks
#   tools/install-deps.sh --build    only what building the program and its package needs
set -euo pipefail

build_packages=(
  cmake ninja-build g++ qt6-base-dev libcups2-dev libsqlite3-dev librsvg2-bin dpkg-dev file
)
other_packages=(
  clang libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  cups cups-client cups-bsd
  xvfb xauth xdotool openbox wmctrl x11-utils
  fonts-liberation2 fonts-dejavu-core poppler-utils imagemagick desktop-file-utils appstream
  hyperfine enscript ghostscript
  time python3 libxcb1-dev
  python3-pyatspi at-spi2-core dbus
)

case "${1:-}" in
  --build) packages=("${build_packages[@]}") ;;
  "") packages=("${build_packages[@]}" "${other_packages[@]}") ;;
  *) echo "usage: $0 [--build]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
# sudo resets the environment, so the variable goes through env on its far side.
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
