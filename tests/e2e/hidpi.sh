#!/usr/bin/env bash
# The game on a 3840x2160 screen scaled by Qt, set each way a desktop sets
# it, on the real executable through real X input only: the board's size, a
# pad lit by a click, the popup menu at the pointer, and the about box, the
# high-score table, the quit question, the mail question and the mail dialog
# each with its frame's centre on the board's centre (within 2 device
# pixels, measured from the X server). The board starts in the middle of
# the screen, where the about box is centred too.
#   hidpi.sh PATH-TO-QUORVEL PATH-TO-XWATCH [WINDOW-MANAGER]
set -euo pipefail
exe=$(readlink -f "$1")
xwatch=$(readlink -f "$2")
wm=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
. "$here/lib.sh"

# name, factor, environment setting (- for none), Xft.dpi (- for none)
setups=(
  "qt-2 2 QT_SCALE_FACTOR=2 -"
  "screen-2 2 QT_SCREEN_SCALE_FACTORS=2 -"
  "xft-192 2 - 192"
  "qt-1.5 1.5 QT_SCALE_FACTOR=1.5 -"
)

step=setup
case_=

# dev N: N of the game's pixels in device pixels, rounded.
dev() { awk -v n="$1" -v s="$factor" 'BEGIN { printf "%d", n * s + 0.5 }'; }
at() { echo "$((X + $(dev "$1"))) $((Y + $(dev "$2")))"; }

# centre2 ID: twice the centre of the window with the frame a window manager
# gives it, so that a centre between two pixels counts as it is.
centre2() {
  local x y w h left=0 right=0 top=0 bottom=0
  read -r x y w h < <(xwininfo -id "$1" 2>/dev/null |
    awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
  if xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q =; then
    read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  fi
  echo $((2 * (x - left) + w + left + right)) $((2 * (y - top) + h + top + bottom))
}

# centred ID WHAT: its frame's centre is the board's, within 2 pixels.
centred() {
  local cx cy bx by
  read -r cx cy < <(centre2 "$1")
  read -r bx by < <(centre2 "$wid")
  [ $((cx > bx ? cx - bx : bx - cx)) -le 4 ] && [ $((cy > by ? cy - by : by - cy)) -le 4 ] ||
    fail_in "$2's frame's centre is at $((cx / 2)).$((cx % 2 * 5)),$((cy / 2)).$((cy % 2 * 5)), the board's at $((bx / 2)).$((bx % 2 * 5)),$((by / 2)).$((by % 2 * 5))"
  # The title bar a window manager adds is on the screen.
  local top
  top=$(xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left Y/ {print $4}')
  [ "$top" -ge 0 ] || fail_in "$2 starts above the screen ($top)"
}

# menu KEYS...: a right click on the bottom-left pad opens the menu with its
# corner at the pointer; the keys choose from it.
# A pointer between two of Qt's pixels (at 1.5) goes to the nearer one.
menu() {
  local sx sy mx my
  step="the menu"
  read -r sx sy <<<"$(at 137 360)"
  xdotool mousemove "$sx" "$sy"
  sleep 0.2
  e2e_popup_after "$sx" "$sy" xdotool click 3 || fail_in "no menu showed: $(cat "$work/popup.err")"
  IFS=+ read -r _ mx my <<<"$popup"
  [ $((mx - sx)) -ge -1 ] && [ $((mx - sx)) -le 1 ] && [ $((my - sy)) -ge -1 ] && [ $((my - sy)) -le 1 ] ||
    fail_in "the menu ($popup) does not start at the pointer ($sx, $sy)"
  sleep 0.3
  xdotool key "$@"
}

# click_in ID BX BY: a click at that point (in the game's pixels) of the
# window's client area.
click_in() {
  local x y
  read -r x y < <(xwininfo -id "$1" 2>/dev/null |
    awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}')
  xdotool mousemove $((x + $(dev "$2"))) $((y + $(dev "$3"))) sleep 0.2 click 1 sleep 0.2
}

# dialog TITLE WHAT [CLICK-BX CLICK-BY] KEYS...: the window of that title
# shows, centred; a click there, when given, and the keys close it.
dialog() {
  local id
  step="$2"
  id=$(wait_window "$1" 10) || fail_in "it did not show"
  sleep 0.5
  centred "$id" "$2"
  shift 2
  if [[ $1 =~ ^[0-9]+$ ]]; then
    click_in "$id" "$1" "$2"
    shift 2
  fi
  xdotool windowfocus --sync "$id" 2>/dev/null || true
  xdotool key "$@"
  wait_gone "$id" 5 || fail_in "it did not close"
}

e2e_begin
e2e_screen=3840x2160x24 e2e_x "$wm"
e2e_desktop
export LANG=en_US.UTF-8
mkdir -p "$XDG_CONFIG_HOME/Merovix"

for setup in "${setups[@]}"; do
  read -r case_ factor assign dpi <<<"$setup"
  xrdb -remove 2>/dev/null || true
  [ "$dpi" = - ] || echo "Xft.dpi: $dpi" | xrdb -merge
  e2e_as=()
  [ "$assign" = - ] || e2e_as=(env "$assign")
  # A mail program that takes everything: the send item asks how to send.
  printf '[Mail]\nProgram=/bin/true\n' >"$XDG_CONFIG_HOME/Merovix/Quorvel.ini"
  head -c 1280 /dev/zero >"$work/cwd/scores.dat"

  step="start-up"
  e2e_game "$exe"
  [ "$WIDTH" = "$(dev 495)" ] && [ "$HEIGHT" = "$(dev 488)" ] ||
    fail_in "the board is ${WIDTH}x${HEIGHT}, not $(dev 495)x$(dev 488)"
  sleep 0.5

  step="a pad click"
  read -r px py <<<"$(at 137 137)"
  idle=$(pixel "$px" "$py")
  xdotool mousemove "$px" "$py" click 1
  lit=
  for _ in $(seq 30); do
    now=$(pixel "$px" "$py")
    if [ "$now" != "$idle" ]; then lit=$now; break; fi
  done
  [ -n "$lit" ] || fail_in "pad 0 did not light (idle $idle)"
  sleep 0.8

  menu Up Return
  dialog '^About Quorvel\.\.\.$' "the about box" Escape
  menu Down Down Down Return
  dialog '^Best results in - Beginner - mode$' "the high-score table" Return
  menu s
  # "&Use my mail client" (at 19, 30 dialog units), then OK: the mail
  # dialog follows.
  dialog '^Question\.\.\.$' "the mail question" 34 53 Return
  dialog '^Send mail\.\.\.$' "the mail dialog" Escape

  step="the quit question"
  xdotool mousemove $((X + $(dev 250))) $((Y + $(dev 60)))
  xdotool windowfocus --sync "$wid" 2>/dev/null || true
  xdotool key Escape
  dialog '^Question$' "the quit question" n
  e2e_alive || fail_in "No ended the game"
  xdotool windowfocus --sync "$wid" 2>/dev/null || true
  xdotool key Escape
  box=$(wait_window '^Question$' 10) || fail_in "no quit question the second time"
  xdotool windowfocus --sync "$box" 2>/dev/null || true
  xdotool key Return
  for _ in $(seq 100); do e2e_alive || break; sleep 0.05; done
  if e2e_alive; then fail_in "Yes did not end the game"; fi
  wait "$gpid" || fail_in "the game exited with $?"
  gpid=
done
echo "1 passed, 0 failed"
