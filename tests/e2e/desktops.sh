# shellcheck shell=bash
# Wayland desktops for the end-to-end tests, sourced after lib.sh: GNOME's
# compositor (mutter) or Plasma's (kwin_wayland) runs nested in a window of a
# large Xvfb, with XWayland, a runtime folder and a session bus of its own.
# A person's input is xdotool on that outer Xvfb: the outer server has no
# window manager, so pointer motion, presses, drags and keys all go to the
# compositor's window under the pointer, and the compositor hands them on
# to its own clients as a seat of its own. What a person sees is the outer
# root: the compositor draws its output there, mutter its pointer too.
#   desk_x                    Xvfb 1600x1200x24 with a green root; $outer names it
#   desk_start mutter|kwin    the compositor, one output of 1400x1000 at $OX,$OY
#                             of the outer screen; exports WAYLAND_DISPLAY, and
#                             DISPLAY (and XAUTHORITY) for its XWayland
#   desk_below                a window on XWayland under where the board shows,
#                             which logs the clicks it gets; sets BX BY BW BH
#                             (screen comparisons leave out its title bar)
#   desk_window REGEX SECONDS an X client window of that name, not its frame
#   desk_board_at BACKDROP    finds the board on screen by its pixels against a
#                             screenshot taken before it showed; sets X Y
# Coordinates are the compositor's own (those of its XWayland root); the
# desk_ helpers map them onto the outer screen.

outer=
OX=0 OY=0
desk_w=1400 desk_h=1000
# A copy of each screenshot goes there as well, for a person to look at.
desk_shots=${E2E_SHOTS:-}
desk_title=

# out COMMAND...: COMMAND against the outer display.
out() { DISPLAY=$outer XAUTHORITY= "$@"; }

desk_x() {
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1600x1200x24 3>"$work/display" 2>"$work/xvfb.log" &
  e2e_started $!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  outer=":$(head -n1 "$work/display")"
  export DISPLAY=$outer
  out xsetroot -solid '#00ff00'
}

# desk_start NAME: the compositor nested in the outer display. Its session
# command writes the environment it gives its clients to $work/desk.env and
# stays until it is stopped: mutter ends with that command, kwin does not.
desk_start() {
  local i keeper="$work/desk-session" env="$work/desk.env"
  desk=$1
  export XDG_RUNTIME_DIR="$work/run-$desk"
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  dbus-daemon --session --fork --nopidfile --address="unix:path=$work/bus" --print-pid=1 >"$work/bus.pid" 2>"$work/bus.log" ||
    fail "no session bus: $(cat "$work/bus.log")"
  e2e_started "$(head -n1 "$work/bus.pid")"
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus"
  cat >"$keeper" <<'SCRIPT'
#!/bin/sh
{ echo "WAYLAND_DISPLAY=$WAYLAND_DISPLAY"; echo "DISPLAY=$DISPLAY"; echo "XAUTHORITY=${XAUTHORITY:-}"; echo "KEEPER=$$"; } >"$DESK_ENV.part"
mv "$DESK_ENV.part" "$DESK_ENV"
exec sleep 600
SCRIPT
  chmod +x "$keeper"
  case "$desk" in
  mutter)
    DESK_ENV=$env GSETTINGS_BACKEND=memory MUTTER_DEBUG_DUMMY_MODE_SPECS="${desk_w}x$desk_h" \
      mutter --nested --wayland --wayland-display=wl-e2e -- "$keeper" >"$work/desk.log" 2>&1 &
    ;;
  kwin)
    # The installed binary carries a file capability that this user
    # namespace refuses to grant ("Operation not permitted"); a copy has none.
    mkdir -p "$work/bin"
    cp /usr/bin/kwin_wayland "$work/bin/kwin_wayland"
    DESK_ENV=$env "$work/bin/kwin_wayland" --x11-display "$outer" --xwayland --socket wl-e2e \
      --width "$desk_w" --height "$desk_h" --no-lockscreen --no-global-shortcuts --no-kactivities \
      "$keeper" >"$work/desk.log" 2>&1 &
    ;;
  *) fail "unknown compositor $desk" ;;
  esac
  local pid=$!
  e2e_started $pid
  for i in $(seq 600); do
    [ -s "$env" ] && break
    kill -0 $pid 2>/dev/null || fail "$desk ended at start: $(tail -n 20 "$work/desk.log")"
    sleep 0.05
  done
  [ -s "$env" ] || fail "$desk started no session in 30 s: $(tail -n 20 "$work/desk.log")"
  local line
  while IFS= read -r line; do
    case "$line" in
    WAYLAND_DISPLAY=*) export WAYLAND_DISPLAY=${line#*=} ;;
    DISPLAY=*) export DISPLAY=${line#*=} ;;
    XAUTHORITY=) unset XAUTHORITY ;;
    XAUTHORITY=*) export XAUTHORITY=${line#*=} ;;
    KEEPER=*) e2e_started "${line#*=}" ;;
    esac
  done <"$env"
  [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] || fail "$desk has no socket $WAYLAND_DISPLAY"
  [ "$DISPLAY" != "$outer" ] && xdpyinfo >/dev/null 2>&1 || fail "$desk's XWayland ($DISPLAY) does not answer"
  # The output's window on the outer screen: the child of its root with the output's size.
  read -r OX OY < <(out xwininfo -root -children |
    awk -v size="${desk_w}x$desk_h" '$0 ~ " " size "[+]" { n = split($NF, p, "+"); print p[2], p[3]; exit }')
  [ -n "$OX" ] || fail "no window of ${desk_w}x$desk_h for $desk's output on $outer"
  # A moment for the first frame: wait until two screenshots agree.
  desk_steady "$work/desktop.png" 10 || fail "$desk's output does not settle"
}

# desk_steady FILE SECONDS: a screenshot, taken once two in a row agree.
desk_steady() {
  local a b
  desk_shot "$1"
  b=$(md5sum <"$1")
  for _ in $(seq $(($2 * 5))); do
    sleep 0.2
    a=$b
    desk_shot "$1"
    b=$(md5sum <"$1")
    [ "$a" = "$b" ] && return 0
  done
  return 1
}

# desk_shot FILE: the outer screen as PNG.
desk_shot() {
  out import -window root "png:$1" 2>/dev/null || fail "no screenshot of $outer"
  [ -z "$desk_shots" ] || { mkdir -p "$desk_shots" && cp "$1" "$desk_shots/${case_:-}${desk:+-$desk}-$(basename "$1")"; }
}

# Input at the compositor's coordinates.
desk_move() { out xdotool mousemove $((OX + $1)) $((OY + $2)); }
desk_click() {  # desk_click X Y [BUTTON]
  desk_move "$1" "$2"
  sleep 0.15
  out xdotool click "${3:-1}"
}
desk_drag() {  # desk_drag X Y DX DY: a press, moved in steps, released
  desk_move "$1" "$2"
  sleep 0.15
  out xdotool mousedown 1
  sleep 0.2
  local k
  for k in 1 2 3 4; do
    desk_move $(($1 + $3 * k / 4)) $(($2 + $4 * k / 4))
    sleep 0.1
  done
  sleep 0.2
  out xdotool mouseup 1
}
desk_key() { out xdotool key "$@"; }
desk_type() { out xdotool type --delay 60 "$@"; }
# The pointer rests over the bare desktop at the output's far corner.
desk_park() { desk_move $((desk_w - 4)) $((desk_h - 4)); sleep 0.2; }

# desk_pixel X Y [PNG]: "R G B" there, on the screen or in a screenshot.
desk_pixel() {
  local src="${3:-}"
  if [ -n "$src" ]; then
    convert "$src" -crop "1x1+$((OX + $1))+$((OY + $2))" -depth 8 rgb:- 2>/dev/null
  else
    out import -window root -crop "1x1+$((OX + $1))+$((OY + $2))" -depth 8 rgb:- 2>/dev/null
  fi | od -An -tu1 | tr -s ' ' | sed 's/^ //; s/ $//'
}

# desk_changed A B: the bounding box WxH+X+Y, in the compositor's
# coordinates, of what differs clearly (by 12% in a channel: faint shadows
# aside) between two screenshots; empty when nothing does.
desk_changed() {
  local box w h x y hide=()
  # The title bar of the window below shows whether it has the focus.
  [ -z "$desk_title" ] || hide=(-fill black -draw "rectangle $desk_title")
  box=$(convert "$1" "${hide[@]}" "$2" "${hide[@]}" -compose difference -composite \
    -separate -evaluate-sequence max -threshold 12% -format '%@' info: 2>/dev/null)
  IFS='x+' read -r w h x y <<<"$box"
  [ -n "$w" ] && [ "$w" -gt 0 ] && [ "$h" -gt 0 ] && [ "$w$h" != 11 ] || return 0
  echo "${w}x$h+$((x - OX))+$((y - OY))"
}

# The board: 495 x 488, the sun's extent in it 464 x 464 at 18,18 (bitmap 129).
board_w=495 board_h=488 sun_w=464 sun_h=464 sun_x=18 sun_y=18

# desk_board_at BACKDROP [SECONDS]: waits for the board to show against the
# screenshot BACKDROP, then sets X Y to its window's corner from what
# changed: the sun's extent where the surface around the sun is transparent,
# the whole window where it is not. Sets $board_box to what changed.
desk_board_at() {
  local end=$((SECONDS + ${2:-30})) now="$work/board-now.png" w h x y
  board_box=
  while [ $SECONDS -le $end ]; do
    [ -z "$gpid" ] || e2e_alive || return 1
    desk_shot "$now"
    board_box=$(desk_changed "$1" "$now")
    IFS='x+' read -r w h x y <<<"$board_box"
    if [ "$w" = $sun_w ] && [ "$h" = $sun_h ]; then
      X=$((x - sun_x)) Y=$((y - sun_y))
      return 0
    fi
    if [ "$w" = $board_w ] && [ "$h" = $board_h ]; then
      X=$x Y=$y
      return 0
    fi
    sleep 0.2
  done
  return 1
}

# desk_window REGEX SECONDS: prints the id of a visible client window of
# that name on XWayland: the one the window manager manages (it has
# WM_STATE). Mutter 48 draws X frames in a client of its own, and each frame
# window there carries the name of the window it frames, without the frame
# extents, and larger by invisible borders.
desk_window() {
  local id
  for _ in $(seq $(($2 * 10))); do
    for id in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
      xprop -id "$id" WM_STATE 2>/dev/null | grep -q 'window state' && { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

# desk_below: xev on XWayland, 1000 x 800 at 200,100 as asked (the
# compositor places it), under where the board shows; it logs its events to
# $work/below.log. Sets BX BY BW BH to its inside.
desk_below() {
  xev -geometry 1000x800+200+100 -name below -event button >>"$work/below.log" 2>&1 &
  e2e_started $!
  local id
  id=$(desk_window '^below$' 20) || fail "the window below did not show on $desk"
  read -r BX BY BW BH < <(xwininfo -id "$id" |
    awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
  below_id=$id
  local left=0 right=0 top=0 bottom=0
  if xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | grep -q =; then
    read -r left right top bottom < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  fi
  if [ "$top" -gt 0 ]; then
    desk_title="$((OX + BX - left)),$((OY + BY - top)) $((OX + BX + BW + right)),$((OY + BY - 1))"
  fi
}

# below_clicked X Y: the window below got a button press at that point of
# the screen since the last look.
below_clicked() {
  local seen
  for _ in $(seq 20); do
    seen=$(awk -v at="root:($1,$2)," '/^ButtonPress/ {p = 1; next} p && index($0, at) {print "yes"} {p = 0}' "$work/below.log")
    [ -n "$seen" ] && break
    sleep 0.1
  done
  : >"$work/below.log"
  [ -n "$seen" ]
}
