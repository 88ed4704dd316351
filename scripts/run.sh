#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it in your home
# folder, where the game started from the desktop menu keeps its scores.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh plain
exe=$PWD/build/plain/app/Quorvel
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "There is no display: start Quorvel from a desktop session, or run it on a virtual X server:"
  echo "  Xvfb :99 -noreset & DISPLAY=:99 $exe"
  exit 1
fi
cd "$HOME"
exec "$exe"
