#!/usr/bin/env bash
# A scripted player on the real executable, through real X input only: it
# watches the pads light, answers with mouse clicks, types with the keyboard
# and reads scores.dat afterwards. Sounds go to a real-time null sink, so a
# pad stays lit as long as its tone.
#   play.sh CASE PATH-TO-QUORVEL PATH-TO-XWATCH [WINDOW-MANAGER]
# Cases:
#   win        wins a Beginner game, enters "Zoë Tester", sees and closes the
#              high-score table, finds the entry in scores.dat
#   wrong-pad  a wrong pad in round 3 shows the expected pad with the failure
#              sound; repeat shows round 3 again
#   scores     the score button's table closes with Enter and, again, with Esc
#   tooltip    hovering the level slider shows a tooltip, another than the
#              board's own
set -euo pipefail
case_=$1
exe=$2
xwatch=$(readlink -f "$3")
wm=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
res=$(cd "$here/../../res" && pwd)
# shellcheck source=lib.sh
. "$here/lib.sh"

# Board points: one pixel inside each pad, the middle of each skin button and of the slider.
pad_x=(137 360 137 360)
pad_y=(137 137 360 360)
declare -A buttons=([repeat]="101 267" [start]="214 119" [score]="224 392" [exit]="376 251")
slider="235 280"
board_centre="250 200"
tones=(157-tone-top-left 156-tone-top-right 154-tone-bottom-left 155-tone-bottom-right)

step=setup
# The step that failed, and what the game said.

# A person moves onto a thing, rests a moment, and clicks.
click_at() {  # click_at BX BY
  read -r sx sy <<<"$(e2e_at "$1" "$2")"
  xdotool mousemove "$sx" "$sy" sleep 0.1 click 1
}
click_pad() { click_at "${pad_x[$1]}" "${pad_y[$1]}"; }

# The buttons' idle colours, read once the fresh board is on screen: a
# dialog that has just closed can leave its pixels there for a moment.
declare -A idle_colour=()
note_idle_colours() {
  local name sx sy a b
  for name in "${!buttons[@]}"; do
    read -r sx sy <<<"$(e2e_at ${buttons[$name]})"
    b=$(pixel "$sx" "$sy")
    for _ in $(seq 50); do
      sleep 0.1
      a=$b
      b=$(pixel "$sx" "$sy")
      [ "$a" = "$b" ] && [ "$b" != "0 255 0" ] && break
    done
    idle_colour[$name]=$b
  done
}

# press_button NAME: a click on a skin button, which must come back up.
press_button() {
  local sx sy now
  read -r sx sy <<<"$(e2e_at ${buttons[$1]})"
  click_at ${buttons[$1]}
  for _ in $(seq 20); do
    sleep 0.1
    now=$(pixel "$sx" "$sy")
    [ "$now" = "${idle_colour[$1]}" ] && return 0
  done
  fail_in "the $1 button stays drawn pressed after a quick click (its release was lost)"
}

start_watch() {
  mkfifo "$work/pads"
  # shellcheck disable=SC2046
  "$xwatch" pads $(e2e_at "${pad_x[0]}" "${pad_y[0]}") $(e2e_at "${pad_x[1]}" "${pad_y[1]}") \
    $(e2e_at "${pad_x[2]}" "${pad_y[2]}") $(e2e_at "${pad_x[3]}" "${pad_y[3]}") >"$work/pads" &
  e2e_started $!
  exec 5<"$work/pads"
  read -r -t 10 -u 5 line && [ "$line" = ready ] || fail_in "the pad watcher did not start"
}

# flash SECONDS: waits for the next pad to light and go out; sets $pad and
# $lit_ms, how long it was lit.
flash() {
  local kind p since until
  read -r -t "$1" -u 5 kind p since || { pad=; return 1; }
  [ "$kind" = lit ] || fail_in "pad $p went out while none was lit"
  pad=$p
  read -r -t 10 -u 5 kind p until || fail_in "pad $pad stayed lit"
  [ "$kind" = unlit ] && [ "$p" = "$pad" ] || fail_in "pad $p changed while pad $pad was lit"
  lit_ms=$((${until%%.*} - ${since%%.*}))
}

# watch_round K: the playback of round K; sets the sequence seen so far in $seq.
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

# answer P: a click on pad P lights that pad for its tone.
answer() {
  click_pad "$1"
  flash 3 || fail_in "pad $1 did not light after its click"
  [ "$pad" = "$1" ] || fail_in "a click on pad $1 lit pad $pad"
}

play_round() {  # play_round K
  step="round $1 playback"
  watch_round "$1"
  step="round $1 answer (${seq[*]})"
  for p in "${seq[@]}"; do answer "$p"; done
}

start_game() {
  step="start button"
  press_button start
}

# A person looks at a new window before typing: the pointer rests over it.
point_at() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  sleep 0.3
}

# press_in ID KEY WHAT: a key to an open dialog, which must close.
press_in() {
  point_at "$1"
  xdotool key "$2"
  wait_gone "$1" 5 || fail_in "$3 did not close on $2"
}

# The box that says scores.dat was not found, answered with Enter.
answer_not_found() {
  step="'was not found.' box"
  local box
  box=$(wait_window '^Quorvel$' 10) || fail_in "it did not appear"
  press_in "$box" Return "the box"
}

# hover_tip BX BY: the pointer comes from off the board to rest there; sets
# $tip to the geometry of the tooltip window that shows near it.
hover_tip() {
  local sx sy watcher
  read -r sx sy <<<"$(e2e_at "$1" "$2")"
  xdotool mousemove 20 20
  sleep 1
  "$xwatch" popup "$sx" "$sy" 5000 >"$work/popup.txt" 2>"$work/popup.err" &
  watcher=$!
  e2e_started $watcher
  for _ in $(seq 100); do [ -s "$work/popup.txt" ] && break; sleep 0.05; done
  xdotool mousemove $((sx - 20)) $((sy - 4)) sleep 0.1 mousemove "$sx" "$sy"
  wait "$watcher" || return 1
  read -r _ tip _ < <(tail -n1 "$work/popup.txt")
}

scores_title='^Best results in - Beginner - mode$'

# zero_bytes OFFSET COUNT: those bytes of scores.dat are all zero.
zero_bytes() {
  [ -z "$(od -An -v -tx1 -j "$1" -N "$2" "$work/cwd/scores.dat" | tr -d ' \n0')" ]
}

e2e_begin
e2e_x "$wm"
e2e_sound
# A keyboard with an e-diaeresis key, as the player's would have: a spare
# keycode gets it before the game starts, so no key is remapped while typing.
xmodmap -pke >"$work/keymap"
spare=$(awk 'NF == 3 && $2 > 8 { print $2; exit }' "$work/keymap")
[ -n "$spare" ] || fail_in "no spare keycode"
xmodmap -e "keycode $spare = ediaeresis Ediaeresis"
if [ "$case_" = wrong-pad ]; then
  parec -d null.monitor --raw --format=s16le --rate=44100 --channels=1 --latency-msec=20 >"$work/capture.raw" 2>"$work/parec.log" &
  e2e_started $!
fi
step="start-up"
e2e_game "$exe"
sleep 0.5
note_idle_colours

case "$case_" in
win)
  start_watch
  start_game
  begun=$(date +%s)
  for k in 1 2 3 4 5 6 7 8 9; do play_round "$k"; done
  ended=$(date +%s)
  step="fanfare"
  wants=(0 1 3 2 0 1 3 2)
  # When the last answer is pad 0, its light and the fanfare's first run
  # into one: no frame shows the pad out between them.
  if [ "$pad" = 0 ] && [ "$lit_ms" -gt 1500 ]; then wants=("${wants[@]:1}"); fi
  for want in "${wants[@]}"; do
    flash 5 || fail_in "no flash where pad $want was due"
    [ "$pad" = "$want" ] || fail_in "pad $pad lit where pad $want was due"
  done
  exec 5<&-
  answer_not_found
  step="name dialog"
  dlg=$(wait_window '^Input$' 10) || fail_in "it did not appear"
  point_at "$dlg"
  xdotool type --delay 60 "Zo"
  xdotool key ediaeresis
  xdotool type --delay 60 " Tester"
  xdotool key Return
  wait_gone "$dlg" 5 || fail_in "Enter did not confirm the typed name (the dialog stays open)"
  step="high-score dialog"
  table=$(wait_window "$scores_title" 10) || fail_in "it did not appear after the name"
  press_in "$table" Escape "the high-score dialog"
  step="scores.dat"
  f="$work/cwd/scores.dat"
  [ -f "$f" ] || fail_in "no file"
  [ "$(stat -c %s "$f")" = 1280 ] || fail_in "$(stat -c %s "$f") bytes"
  want_name=$(printf 'Zo\xc3\xab Tester' | od -An -tx1 | tr -d ' \n')
  name=$(head -c 30 "$f" | od -An -tx1 | tr -d ' \n' | sed 's/\(00\)*$//')
  [ "$name" = "$want_name" ] || fail_in "name bytes $name, not $want_name"
  date=$(dd if="$f" bs=1 skip=30 count=30 2>/dev/null | tr -d '\0')
  [[ "$date" =~ ^[0-9]{2}/[A-Z][a-z]{2}/[0-9]{4}$ ]] || fail_in "date '$date'"
  secs=$(od -An -tu4 -j 60 -N 4 "$f" | tr -d ' ')
  # The time runs from the start click to the last answer.
  [ "$secs" -ge 1 ] && [ "$secs" -le $((ended - begun + 2)) ] ||
    fail_in "$secs seconds for a game that took $((ended - begun)) seconds"
  zero_bytes 64 1216 || fail_in "more than one entry written"
  echo "won in $secs seconds, entry: Zoë Tester $date"
  ;;
wrong-pad)
  start_watch
  start_game
  play_round 1
  play_round 2
  step="round 3 playback"
  watch_round 3
  step="round 3 answer"
  answer "${seq[0]}"
  wrong=$(( (seq[1] + 1) % 4 ))
  step="wrong pad $wrong where ${seq[1]} was due"
  click_pad "$wrong"
  flash 3 || fail_in "no pad lit"
  [ "$pad" = "${seq[1]}" ] || fail_in "pad $pad lit, not the expected pad ${seq[1]}"
  step="failure sound"
  sleep 0.5
  cp "$work/capture.raw" "$work/failed.raw"
  "$xwatch" match "$work/failed.raw" 44100 "$res/sounds/165-failure.wav" "$res/sounds/${tones[${seq[1]}]}.wav" >"$work/match.txt" ||
    fail_in "nothing captured: $(cat "$work/parec.log")"
  read -r _ fail_match < <(sed -n 1p "$work/match.txt")
  read -r _ tone_match < <(sed -n 2p "$work/match.txt")
  [ "$fail_match" -ge 80 ] && [ "$tone_match" -lt 50 ] ||
    fail_in "the last sound matches the failure wave by $fail_match%, the pad's tone by $tone_match%"
  step="repeat after the failure"
  want=("${seq[@]}")
  press_button repeat
  watch_round 3
  [ "${seq[*]}" = "${want[*]}" ] || fail_in "replayed ${seq[*]}, the failed round was ${want[*]}"
  flash 1 && fail_in "pad $pad lit after the replay"
  echo "round ${want[*]} failed on pad $wrong; failure sound $fail_match% (tone $tone_match%); replayed"
  ;;
scores)
  step="score button"
  press_button score
  answer_not_found
  step="score dialog, first"
  table=$(wait_window "$scores_title" 10) || fail_in "it did not appear"
  press_in "$table" Return "the high-score dialog"
  step="score dialog, again"
  press_button score
  table=$(wait_window "$scores_title" 10) || fail_in "it did not appear"
  press_in "$table" Escape "the high-score dialog"
  step="scores.dat"
  [ "$(stat -c %s "$work/cwd/scores.dat" 2>/dev/null)" = 1280 ] && zero_bytes 0 1280 ||
    fail_in "not 1280 zero bytes after viewing"
  ;;
tooltip)
  step="slider tooltip"
  hover_tip $slider || fail_in "no tooltip appeared: $(cat "$work/popup.err")"
  slider_tip=$tip
  step="board tooltip"
  hover_tip $board_centre || fail_in "no tooltip appeared: $(cat "$work/popup.err")"
  # The two texts differ in length, so their windows differ in width.
  [ "${tip%%x*}" != "${slider_tip%%x*}" ] || fail_in "the slider and the board show tooltips of one size ($tip, $slider_tip)"
  echo "slider tooltip $slider_tip, board tooltip $tip"
  ;;
*)
  fail "unknown case $case_"
  ;;
esac

# The exit button and Yes end the game cleanly.
step="quit"
e2e_alive || fail_in "the game ended before"
press_button exit
box=$(wait_window '^Question$' 10) || fail_in "no quit question"
press_in "$box" Return "the quit question"
for _ in $(seq 300); do e2e_alive || break; sleep 0.05; done
e2e_alive && fail_in "Yes did not end the game"
status=0
wait "$gpid" || status=$?
gpid=
[ "$status" = 0 ] || fail_in "the game exited with $status: $(tail -n 20 "$work/out.log")"
echo "1 passed, 0 failed"
