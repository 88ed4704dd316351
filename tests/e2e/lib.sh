# shellcheck shell=bash
# Shared steps of the end-to-end tests, sourced by them: a throwaway HOME,
# settings and working directory, a virtual X server, an optional window
# manager and sound server, the game, and clean-up of what was started.
#   e2e_begin                 temporary folders; sets $work
#   e2e_x [WINDOW-MANAGER]    Xvfb -noreset (1024x768, or $e2e_screen; green root),
#                             then the manager
#   e2e_sound                 a real-time PulseAudio null sink for the game's sounds
#   e2e_game PATH-TO-QUORVEL  starts it in the working folder (through the command
#                             in the array $e2e_as, when one is set); sets $gpid, $wid, X, Y
# Board coordinates are the window's own: e2e_at BX BY gives screen ones.

e2e_pids=()
e2e_as=()
work=
gpid=
wid=

e2e_cleanup() {
  local rc=$? i
  # The game may still write its settings or caches while it ends: the
  # folders go only once it has gone.
  if [ -n "$gpid" ]; then e2e_stop "$gpid"; fi
  for ((i = ${#e2e_pids[@]} - 1; i >= 0; i--)); do
    e2e_stop "${e2e_pids[i]}"
  done
  if [ -n "$work" ]; then
    # What the game started itself (a browser or mail stand-in) is not
    # waited for and may still be writing its last lines.
    for i in 1 2 3 4 5; do
      rm -rf "$work" 2>/dev/null && break
      sleep 0.2
    done
    [ ! -e "$work" ] || echo "left behind: $work" >&2
  fi
  exit "$rc"
}

# e2e_stop PID: ends a process started by the test, by force after 10 s.
e2e_stop() {
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 200); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.05
  done
  kill -9 "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

fail() { echo "FAIL: $*" >&2; exit 1; }

# A command that ends a script through set -e says which one it was.
e2e_failed_command() {
  local rc=$?
  echo "FAIL: ${BASH_SOURCE[1]##*/}:${BASH_LINENO[0]}: '$BASH_COMMAND' ended with $rc" >&2
}
set -o errtrace
trap e2e_failed_command ERR

# fail_in WHAT: the failure of the current $step of case $case_ (under $wm),
# with the end of the game's output.
fail_in() {
  local log=
  [ -s "$work/out.log" ] && log=$'\n'"game output: $(tail -n 5 "$work/out.log")"
  fail "[$case_${wm:+ under $wm}] $step: $*$log"
}

# wait_window REGEX SECONDS: prints the id of a visible window of that name.
wait_window() {
  local id
  for _ in $(seq $(($2 * 20))); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  return 1
}

shown() { xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'; }

wait_gone() {  # wait_gone ID SECONDS
  for _ in $(seq $(($2 * 20))); do
    shown "$1" || return 0
    sleep 0.05
  done
  return 1
}

# e2e_started PID: stopped again by the clean-up, last started first.
e2e_started() { e2e_pids+=("$1"); }

e2e_begin() {
  work=$(mktemp -d)
  trap e2e_cleanup EXIT
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/cwd"
  chmod 700 "$XDG_RUNTIME_DIR"
  unset ALSA_CONFIG_PATH QT_QPA_PLATFORM WAYLAND_DISPLAY PULSE_SERVER PULSE_RUNTIME_PATH PULSE_COOKIE
  # No session bus: without an address, D-Bus forks a launcher from a
  # threaded process, and under the sanitizers that child can hang for good.
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
}

e2e_x() {
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "${e2e_screen:-1024x768x24}" 3>"$work/display" 2>"$work/xvfb.log" &
  e2e_started $!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -n1 "$work/display")"
  xsetroot -solid '#00ff00'
  if [ -n "${1:-}" ]; then
    "$1" >"$work/wm.log" 2>&1 &
    e2e_started $!
    sleep 1
  fi
}

# Without norewinds=1 the null sink makes every drain about two seconds late.
# ALSA's default reaches the server through the pulse plugin once it runs.
e2e_sound() {
  pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    -L "module-null-sink sink_name=null rate=44100 norewinds=1" \
    -L "module-native-protocol-unix auth-anonymous=1" >"$work/pulseaudio.log" 2>&1 &
  e2e_started $!
  local pid=$!
  for _ in $(seq 200); do
    [ -S "$XDG_RUNTIME_DIR/pulse/native" ] && pactl info >/dev/null 2>&1 && return 0
    kill -0 "$pid" 2>/dev/null || fail "pulseaudio did not start: $(cat "$work/pulseaudio.log")"
    sleep 0.05
  done
  fail "pulseaudio opened no socket: $(cat "$work/pulseaudio.log")"
}

e2e_geometry() { eval "$(xdotool getwindowgeometry --shell "$wid")"; }

e2e_game() {
  local exe
  exe=$(readlink -f "$1")
  cd "$work/cwd" || fail "no working folder"
  "${e2e_as[@]}" "$exe" >"$work/out.log" 2>&1 &
  gpid=$!
  # A sanitizer build on a loaded machine can take long to show its board.
  wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^Quorvel 1.0.0.2$' | head -n1) || true
  if [ -z "$wid" ]; then
    local state="is still running"
    e2e_alive || state="has ended"
    fail "no board window (the game $state; its output: $(tail -n 5 "$work/out.log" 2>/dev/null))"
  fi
  e2e_geometry
}

e2e_alive() { kill -0 "$gpid" 2>/dev/null; }

# e2e_popup_after SX SY COMMAND...: watches (with $xwatch) for a popup window
# near that screen point while COMMAND runs; sets $popup to its geometry
# WxH+X+Y, or fails with the watcher's reason in $work/popup.err.
e2e_popup_after() {
  local sx=$1 sy=$2 watcher
  shift 2
  "$xwatch" popup "$sx" "$sy" 5000 >"$work/popup.txt" 2>"$work/popup.err" &
  watcher=$!
  e2e_started $watcher
  for _ in $(seq 100); do [ -s "$work/popup.txt" ] && break; sleep 0.05; done
  "$@"
  wait "$watcher" || return 1
  read -r _ popup _ < <(tail -n1 "$work/popup.txt")
}

# e2e_desktop [EXEC-PROGRAM]: a desktop with no system folders and no
# well-known browsers, where a stand-in is the default for web pages and
# http(s) addresses; its desktop entry starts EXEC-PROGRAM (by default the
# stand-in $work/browser itself, which writes its arguments to
# $work/browser.args).
e2e_desktop() {
  export XDG_DATA_HOME="$work/data" XDG_DATA_DIRS="$work/none" XDG_CONFIG_DIRS="$work/none"
  export XDG_CURRENT_DESKTOP=X-Generic BROWSER="$work/no-such-browser"
  unset KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID DESKTOP_SESSION LC_ALL LC_MESSAGES
  mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
  cat >"$work/browser" <<'SCRIPT'
#!/bin/sh
for a in "$@"; do printf '%s\n' "$a"; done >>"$0.args"
SCRIPT
  chmod +x "$work/browser"
  printf '[Desktop Entry]\nType=Application\nName=Stand-in\nExec=%s %%u\n' "${1:-$work/browser}" \
    >"$XDG_DATA_HOME/applications/standin.desktop"
  printf '[Default Applications]\ntext/html=standin.desktop\nx-scheme-handler/http=standin.desktop\nx-scheme-handler/https=standin.desktop\n' \
    >"$XDG_CONFIG_HOME/mimeapps.list"
}

# opened URL SECONDS: the browser stand-in, which writes its arguments to
# $work/browser.args, was given exactly that address last.
opened() {
  for _ in $(seq $(($2 * 20))); do
    [ -s "$work/browser.args" ] && break
    sleep 0.05
  done
  [ -s "$work/browser.args" ] || fail_in "the browser was not started"
  [ "$(tail -n1 "$work/browser.args")" = "$1" ] || fail_in "the browser got $(tail -n1 "$work/browser.args"), not $1"
  rm -f "$work/browser.args"
}

e2e_at() { echo "$((X + $1)) $((Y + $2))"; }

# start_watch: the pad watcher ($xwatch pads) on one point of each pad (board
# points in the arrays pad_x and pad_y), its reports on descriptor 5.
start_watch() {
  mkfifo "$work/pads"
  # shellcheck disable=SC2046
  "$xwatch" pads $(e2e_at "${pad_x[0]}" "${pad_y[0]}") $(e2e_at "${pad_x[1]}" "${pad_y[1]}") \
    $(e2e_at "${pad_x[2]}" "${pad_y[2]}") $(e2e_at "${pad_x[3]}" "${pad_y[3]}") >"$work/pads" &
  e2e_started $!
  exec 5<"$work/pads"
  read -r -t 10 -u 5 line && [ "$line" = ready ] || fail_in "the pad watcher did not start"
}

# flash SECONDS: waits for the next pad to light and go out; sets $pad, the
# watcher's times $lit_at and $out_at (ms), and $lit_ms, how long it was lit.
flash() {
  local kind p since until
  read -r -t "$1" -u 5 kind p since || { pad=; return 1; }
  [ "$kind" = lit ] || fail_in "pad $p went out while none was lit"
  pad=$p
  read -r -t 10 -u 5 kind p until || fail_in "pad $pad stayed lit"
  [ "$kind" = unlit ] && [ "$p" = "$pad" ] || fail_in "pad $p changed while pad $pad was lit"
  lit_at=${since%%.*} out_at=${until%%.*}
  lit_ms=$((out_at - lit_at))
}

# watch_round K: the playback of round K, which must begin with the rounds
# before it; the sequence seen so far goes into the array seq.
seq=()
watch_round() {
  local k=$1 i shown=()
  for ((i = 0; i < k; i++)); do
    flash 5 || fail_in "playback showed ${#shown[@]} of $k pads (${shown[*]})"
    shown+=("$pad")
  done
  for ((i = 0; i < k - 1; i++)); do
    [ "${shown[i]}" = "${seq[i]}" ] || fail_in "playback ${shown[*]} does not begin with the earlier rounds' ${seq[*]}"
  done
  seq=("${shown[@]}")
}

# watch_fanfare: a won game's eight flashes, each pad in its turn. When the
# last answer was pad 0, its light and the fanfare's first run into one: no
# frame shows the pad out between them.
watch_fanfare() {
  local wants=(0 1 3 2 0 1 3 2) want
  if [ "$pad" = 0 ] && [ "$lit_ms" -gt 1500 ]; then wants=("${wants[@]:1}"); fi
  for want in "${wants[@]}"; do
    flash 5 || fail_in "no flash where pad $want was due"
    [ "$pad" = "$want" ] || fail_in "pad $pad lit where pad $want was due"
  done
}

# box_text ID: what a message box says, through its copy key.
box_text() {
  xdotool mousemove $(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x + 20, y + 20}')
  sleep 0.3
  xdotool key ctrl+c
  sleep 0.3
  timeout 5 xclip -o -selection clipboard 2>/dev/null || true
}

pixel() {  # pixel X Y -> "R G B" of the root window
  import -window root -crop "1x1+$1+$2" -depth 8 rgb:- 2>/dev/null | od -An -tu1 | tr -s ' ' | sed 's/^ //'
}

# e2e_pipewire: a PipeWire session for the game's sounds instead of e2e_sound,
# as a desktop runs it but without systemd, D-Bus or devices: the graph daemon
# with a null sink "null" at 44100 Hz, WirePlumber as the session manager, and
# the pulse server, which ALSA's default reaches through the pulse plugin. Sets
# $pw_graph, $pw_session and $pw_pulse to their process ids. A process of the
# session left stopped is continued before the clean-up ends it.
e2e_pipewire() {
  local conf=$XDG_CONFIG_HOME name pid
  mkdir -p "$conf/pipewire/pipewire.conf.d" "$conf/wireplumber/main.lua.d" "$conf/wireplumber/bluetooth.lua.d"
  # The graph runs at the sink's rate, so only the player's own sounds are
  # converted; the null sink drives it with its own timer.
  cat >"$conf/pipewire/pipewire.conf.d/50-null-sink.conf" <<'CONF'
context.properties = {
    default.clock.rate = 44100
    default.clock.allowed-rates = [ 44100 ]
}
context.objects = [
    { factory = adapter
        args = {
            factory.name     = support.null-audio-sink
            node.name        = "null"
            node.description = "Null output"
            media.class      = Audio/Sink
            audio.rate       = 44100
            audio.position   = [ FL FR ]
        }
    }
]
CONF
  # No device monitors and no portal: there is no sound card, camera or
  # session bus here.
  printf '%s\n' 'alsa_monitor.enabled = false' 'v4l2_monitor.enabled = false' 'libcamera_monitor.enabled = false' \
    'default_access.properties["enable-flatpak-portal"] = false' >"$conf/wireplumber/main.lua.d/51-no-devices.lua"
  echo 'bluez_monitor.enabled = false' >"$conf/wireplumber/bluetooth.lua.d/51-no-devices.lua"
  # Without errexit: a process of the session may be gone already.
  trap 'e2e_rc=$?; set +e; kill -CONT $pw_graph $pw_session $pw_pulse 2>/dev/null; (exit $e2e_rc); e2e_cleanup' EXIT
  # Made here: pactl below makes it too, as any client does, and
  # pipewire-pulse refuses to start when that comes between its look and its
  # own mkdir.
  mkdir -p -m 700 "$XDG_RUNTIME_DIR/pulse"
  for name in pipewire wireplumber pipewire-pulse; do
    "$name" >"$work/$name.log" 2>&1 &
    pid=$!
    e2e_started $pid
    case $name in
    pipewire)
      pw_graph=$pid
      for _ in $(seq 200); do
        [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break
        kill -0 $pid 2>/dev/null || fail "pipewire did not start: $(cat "$work/pipewire.log")"
        sleep 0.05
      done
      ;;
    wireplumber) pw_session=$pid ;;
    pipewire-pulse) pw_pulse=$pid ;;
    esac
  done
  # Ready once the session manager has made the null sink the default.
  for _ in $(seq 200); do
    [ "$(pactl get-default-sink 2>/dev/null)" = null ] && return 0
    for pid in $pw_graph $pw_session $pw_pulse; do
      kill -0 $pid 2>/dev/null || fail "the PipeWire session ended at start: $(tail -n 5 "$work"/pipewire*.log "$work/wireplumber.log")"
    done
    sleep 0.05
  done
  fail "no default PipeWire sink: $(pactl info 2>&1 | tail -n 3)"
}
