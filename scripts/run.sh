#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh plain
exe=build/plain/app/Quorvel
if [ ! -x "$exe" ]; then
  echo "Quorvel is built, but the board window does not exist yet: there is no game to start."
  exit 1
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "There is no display: start Quorvel from a desktop session, or run it on a virtual X server:"
  echo "  Xvfb :99 -noreset & DISPLAY=:99 $exe"
  exit 1
fi
exec "$exe"
