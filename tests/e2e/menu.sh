#!/usr/bin/env bash
# The board's popup menu and the web on the real executable, through real X
# input only, with a browser stand-in of the test's own registered as the
# desktop's default for web pages (desktop entry and mimeapps.list in the
# test's XDG folders; it records the addresses it is given).
#   menu.sh CASE PATH-TO-QUORVEL PATH-TO-XWATCH [WINDOW-MANAGER]
# Cases:
#   menu        a right click opens the menu at the cursor; Topmost toggles
#               the board's always-on-top state (_NET_WM_STATE_ABOVE under a
#               window manager) and its check mark; a right click outside
#               the open menu closes it
#   web         the web item and a double click open the maker's English page
#   web-de      the same in German for a German locale
#   web-held    a browser that stays in the foreground (as xdg-open runs it
#               on a plain X desktop): while it still runs, a right press on
#               the board gets its menu
#   about       the about box shows centred with its credits; its links open
#   scores      the high-score item shows the table, centred on the board
#   no-browser  a browser that is missing: "Can't open link:" and the reason
set -euo pipefail
case_=$1
exe=$2
xwatch=$(readlink -f "$3")
wm=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
. "$here/lib.sh"

declare -A buttons=([repeat]="101 267" [start]="214 119" [score]="224 392" [exit]="376 251")
pad="137 360"  # bottom-left pad
site="http://www.merovix.com"

step=setup

# open_menu BX BY: a right click there; sets $menu to the geometry WxH+X+Y of
# the popup that shows, which must have its corner at the pointer.
open_menu() {
  local sx sy
  read -r sx sy <<<"$(e2e_at "$1" "$2")"
  xdotool mousemove "$sx" "$sy"
  sleep 0.2
  e2e_popup_after "$sx" "$sy" xdotool click 3 || fail_in "no menu showed: $(cat "$work/popup.err")"
  menu=$popup
  [ "${menu#*+}" = "$sx+$sy" ] || fail_in "the menu ($menu) does not start at the pointer ($sx, $sy)"
  sleep 0.3
}

# choose KEYS...: keys to the open menu, which must close.
choose() {
  xdotool key "$@"
  sleep 0.5
}

# The picture of the menu's left strip, where a check mark shows.
menu_marks() {
  local w h x y
  IFS='x+' read -r w h x y <<<"$menu"
  import -window root -crop "40x${h}+${x}+${y}" -depth 8 rgb:- 2>/dev/null | md5sum
}

# frame_centre ID: the centre of the window with the frame a window manager
# gives it. xwininfo, not xdotool: xdotool counts the frame twice.
frame_centre() {
  local x y w h left=0 right=0 top=0 bottom=0
  read -r x y w h < <(xwininfo -id "$1" |
    awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
  if xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q =; then
    read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  fi
  echo $((x - left + (w + left + right) / 2)) $((y - top + (h + top + bottom) / 2))
}

above() { xprop -id "$wid" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_ABOVE; }

e2e_begin
e2e_x "$wm"
browser="$work/browser"
[ "$case_" = no-browser ] && browser="$work/gone/browser"
if [ "$case_" = web-held ]; then
  # Records the address and stays 1.5 s, less than the opener waits for a
  # launch: a board held by that wait would answer only after it. Its pid
  # file lasts as long as it.
  browser="$work/held"
  cat >"$browser" <<SCRIPT
#!/bin/sh
echo \$\$ >"\$0.pid.part" && mv "\$0.pid.part" "\$0.pid"
"$work/browser" "\$@"
sleep 1.5
rm -f "\$0.pid"
SCRIPT
  chmod +x "$browser"
fi
e2e_desktop "$browser"
[ "$case_" = web-de ] && export LANG=de_DE.UTF-8 || export LANG=en_US.UTF-8
step="start-up"
e2e_game "$exe"
sleep 0.5

case "$case_" in
menu)
  step="menu over a pad"
  open_menu $pad
  checked=$(menu_marks)
  if [ -n "$wm" ]; then above || fail_in "the board does not start above the others"; fi
  step="Topmost off"
  choose Down Down Return
  if [ -n "$wm" ]; then ! above || fail_in "the board stays above the others"; fi
  step="menu over the start button"
  open_menu ${buttons[start]}
  unchecked=$(menu_marks)
  [ "$unchecked" != "$checked" ] || fail_in "the Topmost mark did not change"
  step="Topmost on"
  choose o
  if [ -n "$wm" ]; then above || fail_in "the board is not above the others again"; fi
  open_menu $pad
  [ "$(menu_marks)" = "$checked" ] || fail_in "the Topmost mark did not come back"
  choose Escape
  step="a right click outside the menu closes it"
  IFS='x+' read -r mw mh mx my <<<"$menu"
  region() { import -window root -crop "${mw}x${mh}+${mx}+${my}" -depth 8 rgb:- 2>/dev/null | md5sum; }
  sleep 0.3
  closed=$(region)
  open_menu $pad
  [ "$(region)" != "$closed" ] || fail_in "the open menu does not show"
  xdotool mousemove 5 5 sleep 0.2 click 3
  sleep 0.5
  [ "$(region)" = "$closed" ] || fail_in "the menu stays open after a right click outside it"
  ;;
web | web-de)
  lang=en
  [ "$case_" = web-de ] && lang=de
  step="web item"
  open_menu $pad
  choose Down Down Down Down Down Return
  opened "$site/$lang/serapplets.html" 10
  step="double click"
  read -r sx sy <<<"$(e2e_at $pad)"
  xdotool mousemove "$sx" "$sy" sleep 0.2 click --repeat 2 --delay 80 1
  opened "$site/$lang/serapplets.html" 10
  ;;
web-held)
  step="web item"
  open_menu $pad
  xdotool key Down Down Down Down Down Return
  for _ in $(seq 200); do [ -s "$work/held.pid" ] && break; sleep 0.02; done
  [ -s "$work/held.pid" ] || fail_in "the browser was not started"
  held=$(cat "$work/held.pid")
  step="right press while the browser runs"
  read -r sx sy <<<"$(e2e_at $pad)"
  e2e_popup_after "$sx" "$sy" xdotool click 3 || fail_in "no menu showed: $(cat "$work/popup.err")"
  [ -e "$work/held.pid" ] && kill -0 "$held" 2>/dev/null ||
    fail_in "the menu showed only after the browser had ended"
  xdotool key Escape
  opened "$site/en/serapplets.html" 10
  step="after the browser"
  for _ in $(seq 200); do [ -e "$work/held.pid" ] || break; sleep 0.05; done
  [ ! -e "$work/held.pid" ] || fail_in "the browser did not end"
  open_menu $pad
  choose Escape
  ;;
about)
  step="about item"
  open_menu $pad
  choose Up Return
  about=$(wait_window '^About Quorvel\.\.\.$' 10) || fail_in "the about box did not show"
  sleep 0.5
  step="about box centred"
  read -r cx cy < <(frame_centre "$about")
  [ $((cx > 512 ? cx - 512 : 512 - cx)) -le 2 ] && [ $((cy > 384 ? cy - 384 : 384 - cy)) -le 2 ] ||
    fail_in "its frame's centre is at $cx,$cy, not the screen's"
  read -r A_X A_Y < <(xwininfo -id "$about" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}')
  step="the maker's link"
  # Control 1014 at 108, 151 dialog units: 162, 245 pixels.
  xdotool mousemove $((A_X + 166)) $((A_Y + 248)) sleep 0.2 click 1
  opened "$site" 10
  step="the graphics link"
  # Control 1015 at 108, 140 dialog units: 162, 227 pixels.
  xdotool mousemove $((A_X + 166)) $((A_Y + 230)) sleep 0.2 click 1
  opened "http://www.sunforge-graphics.com" 10
  step="closing"
  xdotool key Escape
  wait_gone "$about" 5 || fail_in "Esc did not close it"
  ;;
scores)
  step="high-score item"
  head -c 1280 /dev/zero >"$work/cwd/scores.dat"
  open_menu $pad
  choose Down Down Down Return
  table=$(wait_window '^Best results in - Beginner - mode$' 10) || fail_in "the table did not show"
  sleep 0.5
  step="table centred on the board"
  read -r cx cy < <(frame_centre "$table")
  read -r bx by < <(frame_centre "$wid")
  [ $((cx > bx ? cx - bx : bx - cx)) -le 2 ] && [ $((cy > by ? cy - by : by - cy)) -le 2 ] ||
    fail_in "its frame's centre is at $cx,$cy, the board's at $bx,$by"
  xdotool key Return
  wait_gone "$table" 5 || fail_in "Enter did not close it"
  ;;
no-browser)
  step="web item"
  open_menu $pad
  choose Down Down Down Down Down Return
  box=$(wait_window '^Quorvel$' 10) || fail_in "no box showed"
  text=$(box_text "$box")
  grep -q "Can't open link:" <<<"$text" || fail_in "the box says: $text"
  # The browser's folder is gone with it.
  grep -q "The specified path was not found." <<<"$text" || fail_in "the box gives another reason: $text"
  xdotool key Return
  wait_gone "$box" 5 || fail_in "the box did not close"
  ;;
*)
  fail "unknown case $case_"
  ;;
esac

step="afterwards"
e2e_alive || fail_in "the game ended"
echo "1 passed, 0 failed"
