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
#   timeout    no answer to round 1: once ten steps' time has passed the due
#              pad lights with the failure sound, once; repeat shows round 1
#              again and arms no new timeout
#   quit       the exit button's question answered by a click on No keeps the
#              game going and writes nothing; after a drag of the level slider
#              and Topmost turned off, Yes writes Level and TopMost as they are
#   scores     the score button's table closes with Enter and, again, with Esc
#   unwritable a working folder where scores.dat cannot be made: the not-found
#              and the access boxes, an empty table, and the board plays on
#   link       a symbolic link in place of scores.dat is refused: the access
#              box twice, an empty table, nothing made where the link points
#   damaged    a damaged scores.dat (junk after the texts, a zero time over a
#              name, a negative time, out of order, junk in the other blocks
#              and past the end) is shown as stored, its lines read by OCR and
#              compared with those of the same entries stored cleanly and in
#              another order, and is left byte for byte
#   tooltip    hovering the level slider shows a tooltip, another than the
#              board's own
#   stalled    the sound server stopped (SIGSTOP) after round 1: round 2 plays
#              and is answered without sound; once it goes on, round 3's
#              answers are heard again
#   vanished   the sound server killed after round 1: rounds 2 and 3 play and
#              are answered without sound
# A case named pipewire-CASE runs CASE on a PipeWire session (e2e_pipewire)
# instead of PulseAudio; stalled and vanished are meant for it.
# Every case ends with the exit button and Yes, and the game's status 0.
set -euo pipefail
case_=$1
server=pulseaudio
if [[ $case_ == pipewire-* ]]; then
  server=pipewire
  case_=${case_#pipewire-}
fi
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
# The slider's handle at level 0, and where level 2's mark is.
slider_low="195 283" slider_level2="249 283"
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

# The buttons' and pads' idle colours, read once the fresh board is on
# screen: a dialog that has just closed can leave its pixels there for a moment.
declare -A idle_colour=()
note_idle_colours() {
  local name sx sy a b
  for name in "${!buttons[@]}" pad0 pad1 pad2 pad3; do
    if [[ $name == pad? ]]; then
      read -r sx sy <<<"$(e2e_at "${pad_x[${name#pad}]}" "${pad_y[${name#pad}]}")"
    else
      read -r sx sy <<<"$(e2e_at ${buttons[$name]})"
    fi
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
  click_at ${buttons[$1]}
  button_up "$1"
}

# button_up NAME: the skin button is drawn up (the quit question, centred on
# the board, covers the exit button until it closes).
button_up() {
  local sx sy now
  read -r sx sy <<<"$(e2e_at ${buttons[$1]})"
  for _ in $(seq 20); do
    sleep 0.1
    now=$(pixel "$sx" "$sy")
    [ "$now" = "${idle_colour[$1]}" ] && return 0
  done
  fail_in "the $1 button stays drawn pressed after a quick click (its release was lost)"
}

# pads_idle: waits until the pads show their idle colours again, as after a
# dialog that covered them has closed.
pads_idle() {
  local p sx sy
  for p in 0 1 2 3; do
    read -r sx sy <<<"$(e2e_at "${pad_x[p]}" "${pad_y[p]}")"
    for _ in $(seq 50); do
      [ "$(pixel "$sx" "$sy")" = "${idle_colour[pad$p]}" ] && continue 2
      sleep 0.1
    done
    fail_in "pad $p does not show its idle colour again"
  done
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

# heard_failure PAD: the last sound played is the failure sound, not the pad's tone.
heard_failure() {
  local fail_match tone_match
  sleep 0.5
  cp "$work/capture.raw" "$work/failed.raw"
  "$xwatch" match "$work/failed.raw" 44100 "$res/sounds/165-failure.wav" "$res/sounds/${tones[$1]}.wav" >"$work/match.txt" ||
    fail_in "nothing captured: $(cat "$work/parec.log")"
  read -r _ fail_match < <(sed -n 1p "$work/match.txt")
  read -r _ tone_match < <(sed -n 2p "$work/match.txt")
  [ "$fail_match" -ge 80 ] && [ "$tone_match" -lt 50 ] ||
    fail_in "the last sound matches the failure wave by $fail_match%, the pad's tone by $tone_match%"
  heard="failure sound $fail_match% (tone $tone_match%)"
}

# heard_tone PAD: the last sound played is that pad's tone. The capture of a
# server that was stopped can lag behind: it gets up to 3 s to show it whole.
heard_tone() {
  local tone_match=0
  for _ in $(seq 10); do
    sleep 0.3
    cp "$work/capture.raw" "$work/heard.raw"
    "$xwatch" match "$work/heard.raw" 44100 "$res/sounds/${tones[$1]}.wav" >"$work/match.txt" || continue
    read -r _ tone_match <"$work/match.txt"
    [ "$tone_match" -ge 80 ] && break
  done
  [ "$tone_match" -ge 80 ] || fail_in "the last sound matches pad $1's tone by $tone_match% ($(cat "$work/parec.log"))"
  heard="pad $1's tone $tone_match%"
}

# file_box TEXT: the next file-error box says exactly TEXT; Enter answers it.
file_box() {
  local box text
  box=$(wait_window '^Quorvel$' 10) || fail_in "no box appeared"
  text=$(box_text "$box")
  [ "$(sed -n 4p <<<"$text")" = "$1" ] || fail_in "the box says: $text"
  press_in "$box" Return "the box"
}

# menu_key KEY: a right click on the board opens its menu, then KEY.
menu_key() {
  local sx sy
  read -r sx sy <<<"$(e2e_at "${pad_x[2]}" "${pad_y[2]}")"
  xdotool mousemove "$sx" "$sy"
  sleep 0.2
  e2e_popup_after "$sx" "$sy" xdotool click 3 || fail_in "no menu showed: $(cat "$work/popup.err")"
  sleep 0.3
  xdotool key "$1"
  sleep 0.5
}

# table_lines ID DIR: pictures of the insides of the five lines of the open
# high-score dialog, once they stay the same, saved as DIR/0.ppm to 4.ppm;
# prints their checksums. The pointer rests on OK meanwhile. The lines'
# boxes are 237 x 21 pixels at 24,23 24,52 24,80 24,109 and 24,138 in the
# dialog (dialog units 16,14 and so on, 158 x 13).
table_lines() {
  local x y a b k tops=(23 52 80 109 138)
  read -r x y < <(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}')
  xdotool mousemove $((x + 140)) $((y + 200))
  mkdir -p "$2"
  b=
  for _ in $(seq 50); do
    sleep 0.2
    a=$b
    b=
    for k in 0 1 2 3 4; do
      import -window root -crop "233x17+$((x + 26))+$((y + tops[k] + 2))" -depth 8 "ppm:$2/$k.ppm" 2>/dev/null
      b+=" $(md5sum <"$2/$k.ppm" | cut -c1-12)"
    done
    [ "$a" = "$b" ] && break
  done
  echo "$b"
}

# read_line PICTURE: the text of a line of the table, enlarged and read by OCR.
read_line() {
  convert "$1" -colorspace Gray -resize 400% png:- | tesseract stdin - --psm 7 2>/dev/null
}

# view_table NAME: the score button's table, shown without any box; sets the
# array $lines to its lines' checksums, keeps their pictures in $work/NAME/
# and closes it with Enter.
view_table() {
  local table
  press_button score
  table=$(wait_window "$scores_title" 10) || fail_in "the table did not appear"
  xdotool search --onlyvisible --name '^Quorvel$' >/dev/null 2>&1 && fail_in "a box showed with the table"
  read -r -a lines <<<"$(table_lines "$table" "$work/$1")"
  press_in "$table" Return "the high-score dialog"
}

# scores_file KIND: the file of the damaged case, its level 0 entries
# written cleanly, or those entries in order of time.
scores_file() {
  perl -e '
    sub entry { pack("a30 a30 l<", @_) }
    my @ann = ("Ann", "05/Dec/2000", 73);
    my @abc = ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcd", "31/Jan/1999", 40);
    my @zed = ("Zed", "x" x 30, 12);
    my @eve = ("Eve", "02/Feb/2002", -7);
    my $none = entry("", "", 0);
    if ($ARGV[0] eq "damaged") {
      print entry("Ann\0\xff\xfeleft over", "05/Dec/2000\0zz", 73), entry(@abc),
        entry("Ghost", "01/Jan/2001", 0), entry(@zed), entry(@eve);
      print map { chr(($_ * 37 + 11) % 256) } 1 .. 960 + 220;
    } elsif ($ARGV[0] eq "clean") {
      print entry(@ann), entry(@abc), $none, entry(@zed), entry(@eve), "\0" x 960;
    } else {
      print entry(@eve), entry(@zed), entry(@abc), entry(@ann), $none, "\0" x 960;
    }' "$1"
}

# hover_tip BX BY: the pointer comes from off the board to rest there; sets
# $tip to the geometry of the tooltip window that shows near it.
hover_tip() {
  local sx sy
  read -r sx sy <<<"$(e2e_at "$1" "$2")"
  xdotool mousemove 20 20
  sleep 1
  e2e_popup_after "$sx" "$sy" xdotool mousemove $((sx - 20)) $((sy - 4)) sleep 0.1 mousemove "$sx" "$sy" || return 1
  tip=$popup
}

scores_title='^Best results in - Beginner - mode$'

# zero_bytes OFFSET COUNT: those bytes of scores.dat are all zero.
zero_bytes() {
  [ -z "$(od -An -v -tx1 -j "$1" -N "$2" "$work/cwd/scores.dat" | tr -d ' \n0')" ]
}

e2e_begin
e2e_x "$wm"
if [ "$server" = pipewire ]; then e2e_pipewire; else e2e_sound; fi
# A keyboard with an e-diaeresis key, as the player's would have: a spare
# keycode gets it before the game starts, so no key is remapped while typing.
xmodmap -pke >"$work/keymap"
spare=$(awk 'NF == 3 && $2 > 8 { print $2; exit }' "$work/keymap")
[ -n "$spare" ] || fail_in "no spare keycode"
xmodmap -e "keycode $spare = ediaeresis Ediaeresis"
if [ "$case_" = wrong-pad ] || [ "$case_" = timeout ] || [ "$case_" = stalled ]; then
  parec -d null.monitor --raw --format=s16le --rate=44100 --channels=1 --latency-msec=20 >"$work/capture.raw" 2>"$work/parec.log" &
  e2e_started $!
fi
scores_path="$(cd "$work/cwd" && pwd -P)/scores.dat"
case "$case_" in
unwritable)
  chmod 555 "$work/cwd"
  # Root writes anywhere; without its right to pass over file modes, the
  # folder's mode holds for it too.
  if [ "$(id -u)" = 0 ]; then e2e_as=(setpriv --bounding-set "-dac_override,-dac_read_search"); fi
  ;;
link)
  mkdir "$work/elsewhere"
  ln -s "$work/elsewhere/scores.dat" "$work/cwd/scores.dat"
  ;;
damaged)
  scores_file damaged >"$work/damaged.dat"
  cp "$work/damaged.dat" "$work/cwd/scores.dat"
  ;;
esac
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
  watch_fanfare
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
  heard_failure "${seq[1]}"
  step="repeat after the failure"
  want=("${seq[@]}")
  press_button repeat
  watch_round 3
  [ "${seq[*]}" = "${want[*]}" ] || fail_in "replayed ${seq[*]}, the failed round was ${want[*]}"
  flash 1 && fail_in "pad $pad lit after the replay"
  echo "round ${want[*]} failed on pad $wrong; $heard; replayed"
  ;;
timeout)
  start_watch
  start_game
  step="round 1 playback"
  watch_round 1
  played=$out_at
  step="no answer to round 1 (${seq[0]})"
  flash 20 || fail_in "no pad lit in the 20 s after the playback"
  [ "$pad" = "${seq[0]}" ] || fail_in "pad $pad lit, not the due pad ${seq[0]}"
  # The limit is ten steps of 300 ms, counted from the end of the playback;
  # the margin leaves room for a timer that fires a little early.
  waited=$((lit_at - played))
  [ "$waited" -ge 2500 ] || fail_in "the failure showed $waited ms after the playback, well inside ten steps' time"
  step="failure sound"
  heard_failure "${seq[0]}"
  step="after the failure"
  flash 4 && fail_in "pad $pad lit again after the failure"
  step="repeat after the failure"
  want=("${seq[@]}")
  press_button repeat
  watch_round 1
  [ "${seq[*]}" = "${want[*]}" ] || fail_in "replayed ${seq[*]}, the failed round was ${want[*]}"
  flash 4 && fail_in "pad $pad lit after the replay (a timeout armed by the replay?)"
  echo "round 1 (${want[*]}) failed after $waited ms unanswered; $heard; replayed"
  ;;
quit)
  ini="$XDG_CONFIG_HOME/Merovix/Quorvel.ini"
  start_watch
  start_game
  play_round 1
  step="round 2 playback"
  watch_round 2
  # After a first correct answer no timer runs, whatever the question takes.
  step="round 2, first answer"
  answer "${seq[0]}"
  step="exit button, answered No by a click"
  click_at ${buttons[exit]}
  box=$(wait_window '^Question$' 10) || fail_in "no quit question"
  text=$(box_text "$box")
  [ "$(sed -n 4p <<<"$text")" = "Do you want to quit Quorvel 1.0.0.1" ] && [ "$(sed -n 6p <<<"$text")" = "Yes   No   " ] ||
    fail_in "the question says: $text"
  # No is the right-hand button at the bottom of the box.
  read -r bx by bw bh < <(xwininfo -id "$box" |
    awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
  xdotool mousemove $((bx + bw - 51)) $((by + bh - 24)) sleep 0.2 click 1
  wait_gone "$box" 5 || fail_in "a click on No did not close the question"
  button_up exit
  sleep 0.5
  e2e_alive || fail_in "No ended the game"
  [ ! -e "$ini" ] || fail_in "No wrote the settings: $(cat "$ini")"
  step="round 2, second answer after No"
  answer "${seq[1]}"
  play_round 3
  step="round 4 playback"
  watch_round 4
  step="round 4, first answer"
  answer "${seq[0]}"
  step="level slider dragged to level 2"
  read -r sx sy <<<"$(e2e_at $slider_low)"
  read -r tx ty <<<"$(e2e_at $slider_level2)"
  xdotool mousemove "$sx" "$sy" sleep 0.2 mousedown 1 sleep 0.2 \
    mousemove $(((sx + tx) / 2)) "$sy" sleep 0.2 mousemove "$tx" "$ty" sleep 0.2 mouseup 1
  sleep 0.5
  step="Topmost turned off"
  menu_key o
  [ ! -e "$ini" ] || fail_in "settings written before the quit: $(cat "$ini")"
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
unwritable | link)
  step="score button"
  press_button score
  if [ "$case_" = unwritable ]; then
    step="first attempt: open"
    file_box "$scores_path was not found."
    step="second attempt: create"
    file_box "Access to $scores_path was denied."
  else
    for attempt in open create; do
      step="$attempt through the link"
      file_box "Access to $scores_path was denied."
    done
  fi
  step="empty table"
  table=$(wait_window "$scores_title" 10) || fail_in "it did not appear after the boxes"
  table_lines "$table" "$work/empty" >/dev/null
  for k in 0 1 2 3 4; do
    [ "$(convert "$work/empty/$k.ppm" -format %k info:)" = 1 ] || fail_in "line $k is not empty"
  done
  press_in "$table" Return "the high-score dialog"
  if [ "$case_" = unwritable ]; then
    [ ! -e "$work/cwd/scores.dat" ] || fail_in "scores.dat made after all"
  else
    [ -L "$work/cwd/scores.dat" ] && [ "$(readlink "$work/cwd/scores.dat")" = "$work/elsewhere/scores.dat" ] ||
      fail_in "the link is gone or changed"
    [ -z "$(ls -A "$work/elsewhere")" ] || fail_in "made $(ls -A "$work/elsewhere") where the link points"
  fi
  step="a pad after the boxes"
  pads_idle
  start_watch
  click_pad 3
  flash 5 || fail_in "pad 3 did not light after its click"
  [ "$pad" = 3 ] || fail_in "a click on pad 3 lit pad $pad"
  ;;
damaged)
  # The damaged file's lines look as those of its entries stored cleanly;
  # these are four texts and an empty line, which follow the stored order.
  step="damaged file viewed"
  view_table damaged
  damaged=("${lines[@]}")
  cmp -s "$work/damaged.dat" "$work/cwd/scores.dat" || fail_in "scores.dat changed by viewing it: $(cmp "$work/damaged.dat" "$work/cwd/scores.dat" 2>&1)"
  step="its entries stored cleanly"
  scores_file clean >"$work/cwd/scores.dat"
  view_table clean
  clean=("${lines[@]}")
  step="those entries in order of time"
  scores_file sorted >"$work/cwd/scores.dat"
  view_table sorted
  step="lines compared"
  [ "${damaged[*]}" = "${clean[*]}" ] || fail_in "the damaged file's lines (${damaged[*]}) differ from its entries' stored cleanly (${clean[*]})"
  [ "$(printf '%s\n' "${clean[@]}" | sort -u | wc -l)" = 5 ] || fail_in "the five lines are not five different pictures: ${clean[*]}"
  # Stored cleanly at places 0 1 2 3 4, in order of time at places 3 2 4 1 0.
  [ "${lines[*]}" = "${clean[4]} ${clean[3]} ${clean[1]} ${clean[0]} ${clean[2]}" ] ||
    fail_in "the lines (${lines[*]}) do not follow the stored order (${clean[*]} reordered)"
  # What the damaged file's lines say; the 30 x of Zed's date are beyond
  # the reader, the end of the second line beyond its box.
  step="damaged file's lines read"
  for k in 0 1 3 4; do text[k]=$(read_line "$work/damaged/$k.ppm"); done
  [ "${text[0]}" = "Ann 05/Dec/2000 73 seconds." ] || fail_in "line 0 reads '${text[0]}'"
  [ "${text[1]}" = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcd 31/Jan/1999" ] || fail_in "line 1 reads '${text[1]}'"
  [ "$(convert "$work/damaged/2.ppm" -format %k info:)" = 1 ] || fail_in "line 2, a zero time, is not empty"
  [[ "${text[3]}" == "Zed "*" 12 seconds." ]] || fail_in "line 3 reads '${text[3]}'"
  [ "${text[4]}" = "Eve 02/Feb/2002 -7 seconds." ] || fail_in "line 4 reads '${text[4]}'"
  ;;
stalled | vanished)
  [ "$server" = pipewire ] || fail "the $case_ case stops a PipeWire session"
  start_watch
  start_game
  play_round 1
  if [ "$case_" = stalled ]; then
    step="server stopped"
    kill -STOP "$pw_pulse" "$pw_graph"
  else
    step="server killed"
    kill -KILL "$pw_graph"
  fi
  play_round 2
  if [ "$case_" = stalled ]; then
    kill -CONT "$pw_graph" "$pw_pulse"
    play_round 3
    step="sound after the server went on"
    heard_tone "${seq[2]}"
  else
    play_round 3
    heard="no sound"
  fi
  echo "rounds 2 and 3 played with the server $case_; $heard"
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
click_at ${buttons[exit]}
box=$(wait_window '^Question$' 10) || fail_in "no quit question"
press_in "$box" Return "the quit question"
for _ in $(seq 300); do e2e_alive || break; sleep 0.05; done
e2e_alive && fail_in "Yes did not end the game"
status=0
wait "$gpid" || status=$?
gpid=
[ "$status" = 0 ] || fail_in "the game exited with $status: $(tail -n 20 "$work/out.log")"
if [ "$case_" = quit ]; then
  step="settings written by Yes"
  [ -f "$ini" ] || fail_in "no settings file"
  grep -q '^\[CQuorvelDlg\]$' "$ini" && grep -q '^TopMost=0$' "$ini" && grep -q '^Level=2$' "$ini" ||
    fail_in "the settings read: $(cat "$ini")"
fi
echo "1 passed, 0 failed"
