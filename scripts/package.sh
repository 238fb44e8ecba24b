#!/usr/bin/env bash
# Installs what is missing, builds and makes the Debian package build/quenbrook_<version>_<arch>.deb.
# With --install it then installs the package (apt-get pulls in what it depends on).
set -euo pipefail
cd "$(dirname "$0")/.."
install=false
case "${1:-}" in
  --install) install=true ;;
  "") ;;
  *) echo "usage: scripts/package.sh [--install]" >&2; exit 2 ;;
esac
scripts/install-deps.sh
# The package holds the programs only: no tests or benchmarks need building for it.
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --parallel "$(nproc)" --target quenbrook quenbrook-cli quenbrook-suggestd
(cd build && cpack -G DEB -B "$PWD" >/dev/null)
deb="$(ls -t build/quenbrook_*.deb | head -n 1)"
echo "$deb"
if $install; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "./$deb"
fi
