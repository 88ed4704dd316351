#!/usr/bin/env bash
# What a screen reader sees of the real executable, through Qt's AT-SPI
# bridge on an accessibility bus of the test's own (a session bus, the bus
# launcher and the registry), read with pyatspi (a11y.py); the dialogs are
# opened with real X input only.
#   a11y.sh PATH-TO-QUORVEL PATH-TO-XWATCH [WINDOW-MANAGER]
# The board, the about box, the high-score table, the mail question, the
# mail dialog and the quit question are checked against tables of roles and
# names. A listener follows what a screen reader hears meanwhile: each skin
# button's press and release (by click and by key) as checked-state events,
# and the focus, which names only objects of the tree (the board itself while
# its invisible button holds it). Then three rounds are played, and the pads'
# checked-state events must come in the order in which the pads lit on the
# screen (seen by xwatch). A11Y_DUMP=1 prints each tree instead of checking it.
set -euo pipefail
exe=$1
xwatch=$(readlink -f "$2")
wm=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
a11y="/usr/bin/python3 $here/a11y.py"
# shellcheck source=lib.sh
. "$here/lib.sh"

case_=a11y
step=setup
pad_x=(137 360 137 360)
pad_y=(137 137 360 360)
declare -A buttons=([repeat]="101 267" [start]="214 119" [score]="224 392" [exit]="376 251")
site="http://www.merovix.com"

# The session bus of the test's own, with the accessibility bus launcher
# (which starts the registry when the game first asks).
a11y_bus() {
  dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$work/bus.address" 4>"$work/bus.pid" ||
    fail_in "no session bus"
  e2e_started "$(cat "$work/bus.pid")"
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus.address")
  export DBUS_SESSION_BUS_ADDRESS
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/bus-launcher.log" 2>&1 &
  e2e_started $!
  for _ in $(seq 100); do
    dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress 2>/dev/null |
      grep -q unix: && return 0
    sleep 0.05
  done
  fail_in "the accessibility bus did not start: $(cat "$work/bus-launcher.log")"
}

# tree TITLE: the window's tree checked against the table on standard input.
tree() {
  cat >"$work/table"
  if [ -n "${A11Y_DUMP:-}" ]; then
    $a11y tree "$1"
    return
  fi
  $a11y check "$1" "$work/table" >"$work/check.txt" 2>&1 || fail_in "$(cat "$work/check.txt")"
}

click_at() {  # click_at BX BY: a click on that board point
  local sx sy
  read -r sx sy <<<"$(e2e_at "$1" "$2")"
  xdotool mousemove "$sx" "$sy" sleep 0.2 click 1
}

menu_item() {  # menu_item KEYS...: the board's menu over the bottom-left pad
  local sx sy
  read -r sx sy <<<"$(e2e_at 137 360)"
  xdotool mousemove "$sx" "$sy" sleep 0.2 click 3 sleep 0.6 key "$@"
}

# The listener's lines of one kind ("checked" or "focus"), without the kind.
heard() { sed -n "s/^$1 //p" "$work/events"; }
checked_seen=0

# announced WHAT...: the next checked-state events are these ("Start 1" ...).
announced() {
  local got=()
  for _ in $(seq 50); do
    mapfile -t got < <(heard checked | tail -n +$((checked_seen + 1)) | head -n $#)
    [ ${#got[@]} -ge $# ] && break
    sleep 0.1
  done
  [ "${got[*]}" = "$*" ] || fail_in "the events were
$(printf '  %s\n' "${got[@]}")
where the presses were
$(printf '  %s\n' "$@")"
  checked_seen=$((checked_seen + $#))
}

# focused WHAT: the focus is now on that object ("ROLE | NAME").
focused() {
  local last=
  for _ in $(seq 50); do
    last=$(heard focus | grep -v '^gone$' | tail -n1)
    [ "$last" = "$1" ] && return 0
    sleep 0.1
  done
  fail_in "the focus is on '$last', not on '$1'; all focus events:
$(heard focus | sed 's/^/  /')"
}

click_in() {  # click_in ID DX DY: a click at that point of a window's client area
  local x y
  read -r x y < <(xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}')
  xdotool mousemove $((x + $2)) $((y + $3)) sleep 0.2 click 1 sleep 0.2
}

e2e_begin
e2e_x "$wm"
# Before the desktop of the test's own, whose data folders lack GSettings'
# schemas, which the bus launcher needs.
a11y_bus
e2e_desktop
export LANG=en_US.UTF-8
# A mail program, so that the game asks how to send itself.
mkdir -p "$XDG_CONFIG_HOME/Merovix"
printf '[Mail]\nProgram=/bin/true\n' >"$XDG_CONFIG_HOME/Merovix/Quorvel.ini"
# One Beginner result, the rest empty.
/usr/bin/python3 -c '
import struct, sys
entry = b"Anna Tester".ljust(30, b"\0") + b"05/Dec/2000".ljust(30, b"\0") + struct.pack("<i", 42)
sys.stdout.buffer.write(entry + bytes(1280 - 64))' >"$work/cwd/scores.dat"
export QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
step="start-up"
e2e_game "$exe"
sleep 0.5

step="the board"
tree 'Quorvel 1.0.0.2' <<'TABLE'
frame | Quorvel 1.0.0.2
  push button | Yellow
  push button | Orange
  push button | Blue
  push button | Green
  push button | Repeat
  push button | Start
  push button | Score
  push button | Exit
  slider | Level | Beginner
# The invisible push button and the hidden link of the board.
absent Button1
absent http://www.merovix.com
TABLE

step="the listener"
$a11y events 150 >"$work/events" 2>"$work/events.err" &
e2e_started $!
listener=$!
for _ in $(seq 100); do [ -s "$work/events" ] && break; sleep 0.1; done
[ "$(head -n1 "$work/events")" = ready ] || fail_in "the listener did not start: $(cat "$work/events.err")"
sleep 0.5

step="the about box"
menu_item Up Return
about=$(wait_window '^About Quorvel\.\.\.$' 10) || fail_in "the about box did not show"
sleep 0.3
# The credits picture is a link too, though without an address (its
# control has no text to take one from); the pictures are named by what
# they show.
tree 'About Quorvel...' <<'TABLE'
dialog | About Quorvel...
  push button | OK | | focused
  link | Quorvel, a memory game of light and sound; pictures, sounds and code by Merovix |
  label | Quorvel Version 1.0.0.1
  label | (c) 2002 Merovix
  image | Quorvel |
  panel | |
  panel | |
  link | http://www.merovix.com | http://www.merovix.com
  link | http://www.sunforge-graphics.com | http://www.sunforge-graphics.com
  label | Graphics:
  label | Programming:
  label | Lukas Brenner
  label | Idea & programming:
TABLE
focused "push button | OK"
xdotool key Escape
wait_gone "$about" 5 || fail_in "Esc did not close the about box"
# The invisible button has the focus again: the board is named.
focused "frame | Quorvel 1.0.0.2"

step="the repeat key"
# No game yet: the button only shows pressed while the key is down.
xdotool key r
announced "Repeat 1" "Repeat 0"

step="the high-score table"
xdotool key h
announced "Score 1" "Score 0"
table=$(wait_window '^Best results in - Beginner - mode$' 10) || fail_in "the table did not show"
sleep 0.3
tree 'Best results in - Beginner - mode' <<'TABLE'
dialog | Best results in - Beginner - mode
  push button | OK | | focused
  panel | |
  label | Anna Tester 05/Dec/2000 42 seconds.
  label | |
  label | |
  label | |
  label | |
  panel | |
TABLE
xdotool key Return
wait_gone "$table" 5 || fail_in "Enter did not close the table"
focused "frame | Quorvel 1.0.0.2"

step="the mail question"
menu_item s
question=$(wait_window '^Question\.\.\.$' 10) || fail_in "the question did not show"
sleep 0.3
tree 'Question...' <<'TABLE'
dialog | Question...
  push button | OK | | is default
  push button | Abbrechen
  radio button | Use QuorVel's home page (recomended) | | checked
  radio button | Use my mail client | | -checked
  panel | Send QuorVel to a friend :
  check box | Don't ask again | | -checked
  panel | |
TABLE
# "&Use my mail client" at 19, 30 dialog units.
click_in "$question" 34 53
xdotool key Return
wait_gone "$question" 5 || fail_in "OK did not close the question"

step="the mail dialog"
dialog=$(wait_window '^Send mail\.\.\.$' 10) || fail_in "the mail dialog did not show"
sleep 0.3
# The edits are named by their labels; Send waits for an address.
tree 'Send mail...' <<'TABLE'
dialog | Send mail...
  push button | Send | | -enabled
  push button | Cancel
  text | To: | | editable
  label | To:
  text | Subject: | | editable
  label | Separate multiple recipients with a semicolon e.g.: anna@example.com;ben@example.org
  panel | |
  panel | |
  label | Subject:
  label | Text:
  text | Text: | | editable,multi line
    filler | |
    filler | |
      scroll bar | |
    filler | |
      scroll bar | |
TABLE
xdotool key Escape
wait_gone "$dialog" 5 || fail_in "Esc did not close the mail dialog"

step="the quit question"
click_at ${buttons[exit]}
announced "Exit 1" "Exit 0"
box=$(wait_window '^Question$' 10) || fail_in "the quit question did not show"
sleep 0.3
tree 'Question' <<'TABLE'
alert | Question
  image | |
  label | Do you want to quit Quorvel 1.0.0.1
  panel | |
    push button | Yes | | is default
    push button | No
TABLE
xdotool key n
wait_gone "$box" 5 || fail_in "No did not close the quit question"
focused "frame | Quorvel 1.0.0.2"

step="a game"
start_watch

# seen SECONDS: the next pad to light and go out on the screen, kept in $lit.
lit=()
seen() {
  flash "$1" || return 1
  lit+=("$pad")
}
click_at ${buttons[start]}
seq=()
for round in 1 2 3; do
  step="round $round"
  shown=()
  for ((i = 0; i < round; i++)); do
    seen 5 || fail_in "the playback showed ${#shown[@]} of $round pads"
    shown+=("$pad")
  done
  seq=("${shown[@]}")
  for p in "${seq[@]}"; do
    click_at "${pad_x[p]}" "${pad_y[p]}"
    seen 3 || fail_in "pad $p did not light after its click"
  done
done
sleep 1

step="the pads' events"
names=(Yellow Orange Blue Green)
want=("Start 1" "Start 0")
for p in "${lit[@]}"; do want+=("${names[p]} 1" "${names[p]} 0"); done
# The next round's playback may have begun meanwhile.
mapfile -t got < <(heard checked | tail -n +$((checked_seen + 1)) | head -n ${#want[@]})
[ "${got[*]}" = "${want[*]}" ] ||
  fail_in "the events were
$(printf '  %s\n' "${got[@]}")
where the start button and the screen showed
$(printf '  %s\n' "${want[@]}")"

step="the focus throughout"
# Every object that had the focus is in the tree; the invisible button never.
strays=$(heard focus | grep -e 'not in the tree$' -e '| Button1$' || true)
[ -z "$strays" ] || fail_in "the focus went to objects a screen reader cannot find:
$strays"
kill "$listener" 2>/dev/null || true

step="afterwards"
e2e_alive || fail_in "the game ended"
echo "1 passed, 0 failed"
