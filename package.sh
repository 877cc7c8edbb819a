#!/usr/bin/env bash
# Builds the Debian package from this source tree: build/morvanta_<version>_amd64.deb.
# Installs the build's Debian packages when missing (with sudo when not root). The program and
# its print module are built in build/package with Debian's hardening flags, stripped, their
# library dependencies found by dpkg-shlibdeps.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh --build

tree=build/package
# Debian's compiler and linker flags, as its own packages are built with.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF -DMORVANTA_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" \
    -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$tree"
(cd "$tree" && cpack -G DEB -B "$PWD/cpack" >/dev/null)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$tree/CMakeCache.txt")
deb="morvanta_${version}_$(dpkg --print-architecture).deb"
mv -f "$tree/cpack/$deb" "build/$deb"
echo "build/$deb"
