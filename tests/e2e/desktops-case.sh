#!/usr/bin/env bash
# The real executable on GNOME's and Plasma's Wayland compositors, each
# started here nested in an Xvfb with XWayland (see desktops.sh), qt6-wayland
# installed, through real input on the outer display only.
#   desktops-case.sh CASE PATH-TO-QUORVEL PATH-TO-XWATCH mutter|kwin
# Cases, with WAYLAND_DISPLAY set and no platform chosen unless said:
#   x       DISPLAY (XWayland) set too: the board comes up on X without a word
#           about a missing plugin; shaped (its corners show the window below,
#           a click just outside the sun reaches that window); on top (a click
#           on the window below leaves the sun over it); dragged by a ray, and
#           left in place by a click on one; the about box centred on the
#           screen and, after the drag, the high-score table centred on the
#           board; Esc and Yes end it with 0
#   x-win   the same start: a Beginner game won, the name typed into the name
#           dialog (centred on the board), the table closed, the entry in
#           scores.dat; exit and Yes
#   native  QT_QPA_PLATFORM=wayland: the board natively, transparent around
#           the sun (the window below shows there, and gets a click there),
#           moved by a drag on a ray, not by a click on one, a round played
#           (each clicked pad seen lit), the high-score table over the board;
#           the click outside the sun comes last, as nothing keeps the board
#           above there; Esc and Yes end it with 0 and no crash
#   no-x    DISPLAY unset for the game: the same as native
# E2E_SHOTS=DIR keeps the screenshots, a failure's among them.
set -euo pipefail
case_=$1
exe=$(readlink -f "$2")
xwatch=$(readlink -f "$3")
wm=$4
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
. "$here/lib.sh"
# shellcheck source=desktops.sh
. "$here/desktops.sh"

# Board points: where a person clicks each pad, where its light is watched
# (away from the pointer, which the compositor draws into its output), the
# skin buttons, and points outside the sun: the corners, and 4 pixels past
# the tips of the top, left, bottom and right rays.
pad_x=(137 360 137 360) pad_y=(137 137 360 360)
watch_x=(95 405 95 405) watch_y=(95 95 405 405)
declare -A buttons=([repeat]="101 267" [start]="214 119" [score]="224 392" [exit]="376 251")
corners=("3 3" "490 3" "3 484" "490 484")
past_tips=("250 21" "20 250" "250 479" "478 250")
just_outside=
sun_points=("250 250" "250 60" "137 137" "360 360")
ray="250 60"
scores_title='^Best results in - Beginner - mode$'
step=setup

# A failure shows the screen as it was, and what the compositor said.
fail_in() {
  local log=
  if [ -n "$outer" ] && [ -n "$desk_shots" ]; then desk_shot "$work/failed.png" 2>/dev/null || true; fi
  [ -s "$work/out.log" ] && log+=$'\n'"game output: $(tail -n 5 "$work/out.log")"
  [ -s "$work/desk.log" ] && log+=$'\n'"$wm said: $(tail -n 5 "$work/desk.log")"
  fail "[$case_ under $wm] $step: $*$log"
}

# The board's place from the X server: xdotool would count a frame twice.
board_geometry() {
  read -r X Y < <(xwininfo -id "$wid" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}')
}

near() { [ $(($1 > $2 ? $1 - $2 : $2 - $1)) -le "$3" ]; }

at() { echo "$((X + $1)) $((Y + $2))"; }  # board point -> compositor point
click_board() {  # click_board BX BY [BUTTON]
  local x y
  read -r x y <<<"$(at "$1" "$2")"
  desk_click "$x" "$y" "${3:-1}"
}

# like A B: two colours "R G B" within 48 in each channel, as a shadow
# that the compositor casts round a window keeps what is behind it.
like() {
  local a b i
  read -r -a a <<<"$1"
  read -r -a b <<<"$2"
  for i in 0 1 2; do near "${a[i]}" "${b[i]}" 48 || return 1; done
}

# pick_outside: the first point past a tip that lies on the window below.
pick_outside() {
  local p x y
  for p in "${past_tips[@]}"; do
    read -r x y <<<"$(at $p)"
    if [ "$x" -gt $((BX + 2)) ] && [ "$x" -lt $((BX + BW - 2)) ] && [ "$y" -gt $((BY + 2)) ] && [ "$y" -lt $((BY + BH - 2)) ]; then
      just_outside=$p
      return 0
    fi
  done
  fail_in "the board at $X,$Y has no tip over the window below ($BW x $BH at $BX,$BY)"
}

# The sun against the screenshot BACKDROP taken before it showed: every
# corner of its window shows what was there, the point just outside the sun
# that or its shadow, the sun's points neither.
check_cut() {
  local p x y now was
  for p in "${corners[@]}" "$just_outside"; do
    read -r x y <<<"$(at $p)"
    now=$(desk_pixel "$x" "$y") was=$(desk_pixel "$x" "$y" "$1")
    [ "$now" = "$was" ] || { [ "$p" = "$just_outside" ] && like "$now" "$was"; } ||
      fail_in "board point $p shows $now, not what is behind ($was)"
  done
  for p in "${sun_points[@]}"; do
    read -r x y <<<"$(at $p)"
    [ "$(desk_pixel "$x" "$y")" != "$(desk_pixel "$x" "$y" "$1")" ] || fail_in "sun point $p shows what is behind"
  done
}

# A click just outside the sun goes to the window below.
check_click_through() {
  local x y
  read -r x y <<<"$(at $just_outside)"
  : >"$work/below.log"
  desk_click "$x" "$y"
  below_clicked "$x" "$y" || fail_in "a click at $x,$y, just outside the sun, did not reach the window below"
}

# The player: the pads' lights watched on the outer screen.
start_watch() {
  local p args=()
  for p in 0 1 2 3; do args+=($((OX + X + watch_x[p])) $((OY + Y + watch_y[p]))); done
  rm -f "$work/pads"
  mkfifo "$work/pads"
  out "$xwatch" pads "${args[@]}" >"$work/pads" &
  e2e_started $!
  exec 5<"$work/pads"
  read -r -t 10 -u 5 line && [ "$line" = ready ] || fail_in "the pad watcher did not start"
}
stop_watch() { exec 5<&-; }

# flash SECONDS: the next pad lights and goes out; sets $pad and $lit_ms.
# The compositor may copy a frame to its window in pieces, so the next pad
# can show lit a moment before the last one shows out.
next_lit=
flash() {
  local kind p since until
  if [ -n "$next_lit" ]; then
    read -r p since <<<"$next_lit"
    next_lit=
  else
    read -r -t "$1" -u 5 kind p since || { pad=; return 1; }
    [ "$kind" = lit ] || fail_in "pad $p went out while none was lit"
  fi
  pad=$p
  for _ in 1 2; do
    read -r -t 10 -u 5 kind p until || fail_in "pad $pad stayed lit"
    [ "$kind" = lit ] && [ -z "$next_lit" ] && [ "$p" != "$pad" ] || break
    next_lit="$p $until"
  done
  [ "$kind" = unlit ] && [ "$p" = "$pad" ] || fail_in "pad $p changed while pad $pad was lit"
  if [ -n "$next_lit" ] && [ "${next_lit#* }" -lt $((until - 50)) ]; then
    fail_in "pad ${next_lit% *} lit $((until - ${next_lit#* })) ms before pad $pad went out"
  fi
  lit_ms=$((until - since))
}

seq_=()
play_round() {  # play_round K: watches round K's playback and answers it
  local k=$1 i shown=()
  step="round $k playback"
  for ((i = 0; i < k; i++)); do
    flash 5 || fail_in "playback showed ${#shown[@]} of $k pads (${shown[*]})"
    shown+=("$pad")
  done
  for ((i = 0; i < k - 1; i++)); do
    [ "${shown[i]}" = "${seq_[i]}" ] || fail_in "playback ${shown[*]} does not begin with ${seq_[*]}"
  done
  seq_=("${shown[@]}")
  step="round $k answer (${seq_[*]})"
  for p in "${seq_[@]}"; do
    click_board "${pad_x[p]}" "${pad_y[p]}"
    flash 3 || fail_in "pad $p did not light after its click"
    [ "$pad" = "$p" ] || fail_in "a click on pad $p lit pad $pad"
    # A person sees it: lit for a good part of its tone (480 ms), not a frame.
    [ "$lit_ms" -ge 100 ] || fail_in "pad $p showed lit for $lit_ms ms only"
  done
}

# frame_centre ID: the centre of an X window with the frame the compositor gives it.
frame_centre() {
  local x y w h left=0 right=0 top=0 bottom=0
  read -r x y w h < <(xwininfo -id "$1" |
    awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
  if xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q =; then
    read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  fi
  echo $((x - left + (w + left + right) / 2)) $((y - top + (h + top + bottom) / 2))
}

# centred ID CX CY WHAT: the window's frame is centred on that point within
# 2 px, once the compositor has framed it (the frame's size comes a moment
# after the window shows).
centred() {
  local cx cy
  for _ in $(seq 20); do
    read -r cx cy < <(frame_centre "$1")
    near "$cx" "$2" 2 && near "$cy" "$3" 2 && return 0
    sleep 0.1
  done
  fail_in "its frame's centre is at $cx,$cy, not on $4 at $2,$3"
}

# click_stays: a quick click on a ray moves nothing: the board does not
# follow the pointer moved after it with no button held.
click_stays() {
  local x0=$X y0=$Y x y
  step="a click on a ray"
  click_board $ray
  sleep 0.5
  read -r x y <<<"$(at $ray)"
  desk_move $((x + 40)) $((y + 30))
  sleep 0.5
  if [ "$native" = 1 ]; then
    desk_park
    desk_board_at "$work/backdrop.png" 5 || fail_in "the board is not whole on screen (changed: $board_box)"
  else
    board_geometry
  fi
  [ "$X" = "$x0" ] && [ "$Y" = "$y0" ] ||
    fail_in "the board follows the pointer after the click: from $x0,$y0 to $X,$Y"
}

# The quit question natively: Esc on the board shows a box over it; Enter
# answers Yes. Under X the box is the window "Question".
quit_by_esc() {
  step="Esc on the board"
  # A pad, not a ray: a click on a ray is the start of a move.
  click_board "${pad_x[0]}" "${pad_y[0]}"
  sleep 1
  desk_park
  if [ "$native" = 1 ]; then
    desk_steady "$work/before-quit.png" 5 || true
    desk_key Escape
    for _ in $(seq 40); do
      sleep 0.25
      desk_shot "$work/quit.png"
      [ -n "$(desk_changed "$work/before-quit.png" "$work/quit.png")" ] && break
    done
    [ -n "$(desk_changed "$work/before-quit.png" "$work/quit.png")" ] || fail_in "no quit question showed"
  else
    desk_key Escape
    box=$(desk_window '^Question$' 10) || fail_in "no quit question"
  fi
  sleep 0.3
  step="Yes"
  desk_key Return
  ended 0
}

# ended STATUS: the game ends with that status and says nothing of a crash.
ended() {
  for _ in $(seq 200); do e2e_alive || break; sleep 0.05; done
  e2e_alive && fail_in "the game did not end"
  local status=0
  wait "$gpid" || status=$?
  gpid=
  [ "$status" = "$1" ] || fail_in "the game exited with $status"
  ! grep -Ei 'segmentation|aborted|core dumped|sanitizer|runtime error|terminate called|connection (to the wayland display )?(broke|lost)|protocol error' "$work/out.log" ||
    fail_in "its output tells of a crash"
}

e2e_begin
desk_x
desk_start "$wm"
desk_below
e2e_sound
desk_park
desk_steady "$work/backdrop.png" 10 || fail_in "the desktop does not settle"
cd "$work/cwd"
# The table of an earlier game: all places empty, no box about a missing file.
head -c 1280 /dev/zero >"$work/cwd/scores.dat"

native=0
step="start-up"
case "$case_" in
x | x-win)
  env -u QT_QPA_PLATFORM "$exe" >"$work/out.log" 2>&1 &
  gpid=$!
  # The board on XWayland; a board on screen with no X window is native.
  native_since= end=$((SECONDS + 40))
  while [ $SECONDS -le $end ]; do
    wid=$(xdotool search --onlyvisible --name '^Quorvel 1.0.0.2$' 2>/dev/null | head -n1) || true
    [ -n "$wid" ] && break
    e2e_alive || fail_in "the game ended without a board"
    if [ -z "$native_since" ]; then
      desk_board_at "$work/backdrop.png" 0 && native_since=$SECONDS
    elif [ $((SECONDS - native_since)) -ge 3 ]; then
      fail_in "the board came up natively on Wayland, not on X through XWayland"
    fi
    sleep 0.1
  done
  [ -n "$wid" ] || fail_in "no board window"
  board_geometry
  if grep -q 'Could not find the Qt platform plugin' "$work/out.log"; then
    fail_in "it warns of a plugin it did not need: $(cat "$work/out.log")"
  fi
  ;;
native | no-x)
  native=1
  if [ "$case_" = native ]; then
    QT_QPA_PLATFORM=wayland "$exe" >"$work/out.log" 2>&1 &
  else
    env -u DISPLAY -u XAUTHORITY -u QT_QPA_PLATFORM "$exe" >"$work/out.log" 2>&1 &
  fi
  gpid=$!
  desk_board_at "$work/backdrop.png" 60 ||
    fail_in "no board on screen (changed: ${board_box:-nothing}; the game $(e2e_alive && echo 'is still running' || echo 'has ended'))"
  [ -z "$(xdotool search --name '^Quorvel 1.0.0.2$' 2>/dev/null)" ] || fail_in "the board is an X window"
  ;;
*) fail "unknown case $case_" ;;
esac
sleep 0.5
desk_steady "$work/board.png" 10 || true

step="shape"
pick_outside
check_cut "$work/backdrop.png"
# Natively nothing keeps the board above the window below once that has
# been clicked: there the click comes last.
[ "$native" = 1 ] || check_click_through

case "$case_" in
x)
  step="on top"
  above=$(xprop -id "$wid" _NET_WM_STATE)
  [[ $above == *_NET_WM_STATE_ABOVE* ]] || fail_in "the board is not kept above: $above"
  : >"$work/below.log"
  # Its far corner, away from the board and from xev's inner square.
  desk_click $((BX + BW - 30)) $((BY + BH - 30))
  below_clicked $((BX + BW - 30)) $((BY + BH - 30)) || fail_in "the window below got no click"
  desk_park
  sleep 0.5
  desk_shot "$work/after-below.png"
  for p in "${sun_points[@]}"; do
    read -r x y <<<"$(at $p)"
    [ "$(desk_pixel "$x" "$y")" = "$(desk_pixel "$x" "$y" "$work/board.png")" ] ||
      fail_in "after a click on the window below, sun point $p shows $(desk_pixel "$x" "$y")"
  done

  step="about box"
  click_board "${pad_x[2]}" "${pad_y[2]}" 3
  sleep 0.5
  desk_key Up Return
  about=$(desk_window '^About Quorvel\.\.\.$' 10) || fail_in "it did not show"
  sleep 0.5
  centred "$about" $((desk_w / 2)) $((desk_h / 2)) "the screen"
  desk_key Escape
  wait_gone "$about" 5 || fail_in "Esc did not close it"

  step="drag by a ray"
  read -r x0 y0 <<<"$X $Y"
  read -r x y <<<"$(at $ray)"
  desk_drag "$x" "$y" 60 40
  sleep 0.5
  board_geometry
  [ "$X" = $((x0 + 60)) ] && [ "$Y" = $((y0 + 40)) ] || fail_in "the board moved from $x0,$y0 to $X,$Y"
  click_stays

  step="high-score table"
  click_board ${buttons[score]}
  table=$(desk_window "$scores_title" 10) || fail_in "it did not show"
  sleep 0.5
  centred "$table" $((X + board_w / 2)) $((Y + board_h / 2)) "the board"
  desk_key Return
  wait_gone "$table" 5 || fail_in "Enter did not close it"
  quit_by_esc
  ;;
x-win)
  start_watch
  step="start button"
  click_board ${buttons[start]}
  begun=$(date +%s)
  for k in 1 2 3 4 5 6 7 8 9; do play_round "$k"; done
  ended_at=$(date +%s)
  step="fanfare"
  watch_fanfare
  stop_watch
  step="name dialog"
  dlg=$(desk_window '^Input$' 10) || fail_in "it did not show"
  centred "$dlg" $((X + board_w / 2)) $((Y + board_h / 2)) "the board"
  desk_type "Wayland Tester"
  desk_key Return
  wait_gone "$dlg" 5 || fail_in "Enter did not confirm the name"
  step="high-score table"
  table=$(desk_window "$scores_title" 10) || fail_in "it did not show after the name"
  desk_key Escape
  wait_gone "$table" 5 || fail_in "Esc did not close it"
  step="scores.dat"
  name=$(head -c 30 scores.dat | tr -d '\0')
  [ "$name" = "Wayland Tester" ] || fail_in "the first entry's name is '$name'"
  secs=$(od -An -tu4 -j 60 -N 4 scores.dat | tr -d ' ')
  [ "$secs" -ge 1 ] && [ "$secs" -le $((ended_at - begun + 2)) ] || fail_in "$secs seconds for a game of $((ended_at - begun))"
  step="exit button"
  click_board ${buttons[exit]}
  box=$(desk_window '^Question$' 10) || fail_in "no quit question"
  sleep 0.3
  desk_key Return
  ended 0
  echo "won in $secs seconds on $wm through XWayland"
  ;;
native | no-x)
  step="drag by a ray"
  read -r x0 y0 <<<"$X $Y"
  read -r x y <<<"$(at $ray)"
  desk_drag "$x" "$y" 60 40
  desk_park
  sleep 0.5
  desk_board_at "$work/backdrop.png" 5 || fail_in "the board is not whole on screen after the drag (changed: $board_box)"
  [ "$X" = $((x0 + 60)) ] && [ "$Y" = $((y0 + 40)) ] || fail_in "the board moved from $x0,$y0 to $X,$Y"
  click_stays
  desk_steady "$work/board.png" 10 || true
  pick_outside
  check_cut "$work/backdrop.png"

  step="a round"
  start_watch
  click_board ${buttons[start]}
  play_round 1
  # The next round's playback follows; the board is compared with the
  # table only once it is over, as a pad lit in one shot is a change too.
  step="round 2 playback"
  for _ in 1 2; do flash 5 || fail_in "round 2's playback did not show"; done
  stop_watch

  step="high-score table"
  desk_park
  desk_steady "$work/board.png" 10 || true
  click_board ${buttons[score]}
  desk_park
  table_box=
  for _ in $(seq 40); do
    sleep 0.25
    desk_shot "$work/table.png"
    table_box=$(desk_changed "$work/board.png" "$work/table.png")
    # The pressed button alone is a small change.
    [ -n "$table_box" ] && [ "${table_box%%x*}" -gt 100 ] && break
  done
  [ -n "$table_box" ] && [ "${table_box%%x*}" -gt 100 ] || fail_in "no table showed (changed: ${table_box:-nothing})"
  sleep 0.5
  desk_steady "$work/table.png" 5 || true
  table_box=$(desk_changed "$work/board.png" "$work/table.png")
  IFS='x+' read -r tw th tx ty <<<"$table_box"
  # KWin centres a dialog on the window it belongs to; Mutter 48 centres
  # it across and leaves twice as much of the board below it as above.
  # Mutter 43 places a Wayland client's dialog as any new window (at the
  # top left): the game has no way to ask for more there, so it is only
  # seen to show.
  top=
  case "$wm" in
  kwin) top=$((Y + (board_h - th) / 2)) ;;
  mutter) [ "$(mutter --version | awk 'NR == 1 { split($2, v, "."); print v[1] }')" -lt 48 ] || top=$((Y + (board_h - th) / 3)) ;;
  esac
  if [ -n "$top" ]; then
    near $((tx + tw / 2)) $((X + board_w / 2)) 4 && near "$ty" "$top" 4 ||
      fail_in "the table ($table_box) is not where $wm puts a dialog of the board at $X,$Y (its top at $top, centred across)"
  fi
  desk_key Return
  for _ in $(seq 20); do
    sleep 0.25
    desk_shot "$work/closed.png"
    [ -z "$(desk_changed "$work/board.png" "$work/closed.png")" ] && break
  done
  [ -z "$(desk_changed "$work/board.png" "$work/closed.png")" ] || fail_in "Enter did not close the table"

  step="click outside the sun"
  pick_outside
  check_click_through
  # The window below, now over the board, goes out of the way.
  xdotool windowminimize "$below_id"
  sleep 0.5
  quit_by_esc
  ;;
esac
if [ -s "$work/out.log" ]; then echo "the game said: $(head -n 20 "$work/out.log")"; fi
echo "1 passed, 0 failed"
