#!/usr/bin/env bash
# Draws the board with the real pads and skin buttons into PNG pictures:
# idle, each pad lit, each button pressed.
#   scripts/render-board.sh [OUTDIR]      (default build/board-pictures)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/board-pictures}
scripts/build.sh plain
QT_QPA_PLATFORM=offscreen build/plain/tests/skin/quorvel-render-board "$out"
