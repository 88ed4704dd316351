#!/usr/bin/env bash
# Builds the game's Debian package and installs it with apt-get, through
# sudo when you are not root.
#   scripts/package.sh [--no-install]
set -euo pipefail
cd "$(dirname "$0")/.."
install=yes
case "${1:-}" in
  "") ;;
  --no-install) install= ;;
  *) echo "usage: scripts/package.sh [--no-install]" >&2; exit 2 ;;
esac
scripts/setup.sh
scripts/build.sh plain
rm -f build/plain/quorvel_*.deb
(cd build/plain && cpack -G DEB >/dev/null)
deb=$(ls build/plain/quorvel_*.deb)
echo "built $deb"
[ -n "$install" ] || exit 0
if [ "$(id -u)" -eq 0 ]; then
  apt-get install -y "./$deb"
elif command -v sudo >/dev/null 2>&1; then
  sudo apt-get install -y "./$deb"
else
  echo "package.sh: installing needs root or sudo; as root run: apt-get install ./$deb" >&2
  exit 1
fi
