#!/usr/bin/env bash
# Photographs the real board on a virtual X server: idle, each pad held
# down, and the start button held down, side by side in one picture.
#   scripts/shoot-board.sh [OUTPUT.png]      (default docs/board.png)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(readlink -f "${1:-docs/board.png}")
scripts/build.sh plain
exe=$PWD/build/plain/app/Quorvel
. tests/e2e/lib.sh
e2e_begin
e2e_x
xsetroot -solid black
e2e_game "$exe"
sleep 1
shot() { import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$work/$1.png"; }
hold() {  # hold NAME BX BY: the picture while the left button is down there
  read -r sx sy <<<"$(e2e_at "$2" "$3")"
  xdotool mousemove "$sx" "$sy" sleep 0.2 mousedown 1 sleep 0.3
  shot "$1"
  xdotool mouseup 1 sleep 0.8 mousemove 0 0 sleep 0.3
}
shot 0-idle
hold 1-top-left 137 137
hold 2-top-right 360 137
hold 3-bottom-left 137 360
hold 4-bottom-right 360 360
hold 5-start 214 119
montage "$work"/[0-5]-*.png -tile 3x2 -geometry +0+0 -background black -resize 50% "$out"
echo "wrote $out"
