#!/usr/bin/env bash
# Installs the Debian packages the build, the program and its tests need (only what is missing).
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev clang-format
  qt6-base-dev libcups2-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
  cups cups-client cups-bsd
  xvfb xauth xdotool openbox wmctrl x11-utils
  fonts-liberation2 fonts-dejavu-core poppler-utils imagemagick desktop-file-utils
  hyperfine enscript ghostscript
  time python3 libxcb1-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
