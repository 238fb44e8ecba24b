#!/usr/bin/env bash
# Installs every Debian package that the build, the program and the tests need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libcurl4-openssl-dev libicu-dev nettle-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth imagemagick xdotool x11-utils
  python3
  # The certificate store that HTTPS lookups are checked against.
  ca-certificates
  # Desktop integration and the Debian package: checking the desktop entry and the
  # metadata, dpkg-shlibdeps and file for the package's dependencies, and Qt's SVG
  # module for drawing the scalable icon.
  desktop-file-utils appstream dpkg-dev file qt6-svg-dev
  # The run history (SQLite's C library and its shell for looking inside), the
  # history charts, and the stemmers that keyword groups are made with. Qt Charts'
  # CMake files also ask for Qt's OpenGL module.
  libsqlite3-dev sqlite3 qt6-charts-dev libqt6opengl6-dev libstemmer-dev
  # libpng, for writing the map's PNG with the filters and compression chosen.
  libpng-dev
  # A private session bus for the test of the desktop notification.
  dbus-daemon
  # xmllint, which checks that the map's SVG is well-formed XML.
  libxml2-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
