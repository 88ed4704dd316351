#!/usr/bin/env bash
# The real executable on a virtual X server: the sun-shaped window, a pad lit
# by a click, a drag by a ray, Esc answered No and then Yes, the settings
# written and the process ended.
#   board.sh PATH-TO-QUORVEL [WINDOW-MANAGER]
# With a window manager (openbox) the drag is the window manager's move;
# without one it is the game's own move loop.
set -euo pipefail
wm=${2:-}
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
is_green() { [ "$1" = "0 255 0" ]; }

e2e_begin
# No sound device here: every sound becomes its beep, which waits its length.
e2e_x "$wm"
e2e_game "$1"
[ "$WIDTH" = 495 ] && [ "$HEIGHT" = 488 ] || fail "board is ${WIDTH}x${HEIGHT}"
[ "$X" = 265 ] && [ "$Y" = 140 ] || fail "board is not centred: $X,$Y"
sleep 0.5

# The shape: the corners show the desktop behind, the sun does not.
for p in "3 3" "490 3" "3 484" "490 484"; do
  set -- $p
  is_green "$(pixel $((X + $1)) $((Y + $2)))" || fail "corner $p is not cut away"
done
for p in "250 250" "250 60" "137 137" "360 360"; do
  set -- $p
  is_green "$(pixel $((X + $1)) $((Y + $2)))" && fail "sun point $p is cut away"
done

# A click on pad 0 lights it for as long as its tone (the beep) lasts.
px=$((X + 137)) py=$((Y + 137))
idle=$(pixel $px $py)
xdotool mousemove $px $py click 1
lit=
for _ in $(seq 30); do
  now=$(pixel $px $py)
  if [ "$now" != "$idle" ]; then lit=$now; break; fi
done
[ -n "$lit" ] || fail "pad 0 did not light (idle $idle)"
sleep 0.8
[ "$(pixel $px $py)" = "$idle" ] || fail "pad 0 stayed lit"

# drag FROM-X FROM-Y DX DY: a press on the board, moved in two steps, released.
drag() {
  xdotool mousemove $((X + $1)) $((Y + $2)) mousedown 1
  sleep 0.2
  xdotool mousemove $((X + $1 + $3 / 2)) $((Y + $2 + $4 / 2))
  sleep 0.2
  xdotool mousemove $((X + $1 + $3)) $((Y + $2 + $4))
  sleep 0.2
  xdotool mouseup 1
  sleep 0.3
  e2e_geometry
}

# Dragging the sun by its top ray moves the window.
drag 250 60 60 40
[ "$X" = 325 ] && [ "$Y" = 180 ] || fail "drag moved the board to $X,$Y"

# The centre is no drag region: its press hands the move on by a posted message.
drag 250 205 -40 -20
[ "$X" = 285 ] && [ "$Y" = 160 ] || fail "drag by the centre moved the board to $X,$Y"

ask_quit() {
  xdotool mousemove $((X + 250)) $((Y + 60))
  xdotool windowfocus --sync "$wid" 2>/dev/null || true
  xdotool key Escape
  box=$(timeout 10 xdotool search --sync --onlyvisible --name '^Question$' | head -n1) || fail "no quit question"
  sleep 0.3
  xdotool windowfocus --sync "$box" 2>/dev/null || true
}

ask_quit
xdotool key n
sleep 0.5
kill -0 "$gpid" 2>/dev/null || fail "No ended the game"
[ ! -e "$XDG_CONFIG_HOME/Merovix/Quorvel.ini" ] || fail "No wrote the settings"

ask_quit
xdotool key Return
for _ in $(seq 100); do kill -0 "$gpid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$gpid" 2>/dev/null && fail "Yes did not end the game"
wait "$gpid" || fail "the game exited with $?"
gpid=
ini="$XDG_CONFIG_HOME/Merovix/Quorvel.ini"
[ -f "$ini" ] || fail "no settings file"
grep -q '^TopMost=1$' "$ini" || fail "TopMost not written: $(cat "$ini")"
grep -q '^Level=0$' "$ini" || fail "Level not written: $(cat "$ini")"
grep -q '^\[CQuorvelDlg\]$' "$ini" || fail "section missing: $(cat "$ini")"
echo "1 passed, 0 failed"
