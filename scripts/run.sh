#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh plain
exe=build/plain/app/Quorvel
if [ -z "${DISPLAY:-}" ]; then
  echo "There is no display: start Quorvel from a desktop session, or run it on a virtual X server:"
  echo "  Xvfb :99 -noreset & DISPLAY=:99 $exe"
  exit 1
fi
exec "$exe"
