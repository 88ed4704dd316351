#!/usr/bin/env bash
# The game by keyboard alone, on the real executable through real X key
# events (xdotool key and type; no mouse event at all): the pads watched as
# play.sh does, scores.dat, the settings and the browser stand-in read
# afterwards. Sounds go to a real-time null sink, so a pad stays lit as long
# as its tone.
#   keys.sh CASE PATH-TO-QUORVEL PATH-TO-XWATCH [WINDOW-MANAGER]
# Cases:
#   win      Space starts a Beginner game, each answer is a pad's key (1 to 4
#            and the number pad's corners, with and without Num Lock), the
#            not-found box is answered with Enter, the name typed and Enter,
#            the table closed with Esc; the entry is in scores.dat
#   level    Right moves the slider (its pixels change, and Left brings them
#            back), H shows the table of the level the slider shows, closed
#            with Enter; Esc and Enter quit and the settings keep that level
#   menu     Shift+F10 opens the menu at the board, Down to the web item and
#            Enter open the maker's page; the Menu key opens it again and Esc
#            closes it
#   dialogs  the mail question by arrow keys, by Alt+U and by U alone, its
#            check box by Tab and Space; the mail dialog's fields by Tab, Send
#            by Enter once an address is typed, Esc to cancel it; the about
#            box by Enter and Esc; the quit box by Tab and Enter, by N, and
#            by Enter for Yes
set -euo pipefail
case_=$1
exe=$2
xwatch=$(readlink -f "$3")
wm=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
. "$here/lib.sh"

# One pixel inside each pad, in board coordinates.
pad_x=(137 360 137 360)
pad_y=(137 137 360 360)
# Each pad's key of the row, and of the number pad with and without Num Lock.
row_keys=(1 2 3 4)
keypad_keys=(KP_7 KP_9 KP_1 KP_3)
keypad_nav_keys=(KP_Home KP_Prior KP_End KP_Next)
# The level slider in board pixels (dialog units 125,165, 63 x 15).
slider_size=95x24 slider_at="188 268"
site="http://www.merovix.com"
scores_title='^Best results in - Beginner - mode$'
ini=

step=setup

# answer P KEY: that key lights pad P for its tone.
answer() {
  xdotool key "$2"
  flash 3 || fail_in "pad $1 did not light after the key $2"
  [ "$pad" = "$1" ] || fail_in "the key $2 lit pad $pad, not pad $1"
}

# Answers take the pads' keys in turn: the row, the number pad, the number
# pad without Num Lock.
presses=0
answer_round() {
  local p key
  for p in "${seq[@]}"; do
    case $((presses % 3)) in
    0) key=${row_keys[p]} ;;
    1) key=${keypad_keys[p]} ;;
    *) key=${keypad_nav_keys[p]} ;;
    esac
    presses=$((presses + 1))
    answer "$p" "$key"
  done
}

# key_in ID WHAT KEY...: keys to an open window, which must close.
key_in() {
  local id=$1 what=$2
  shift 2
  xdotool key "$@"
  wait_gone "$id" 5 || fail_in "$what did not close on $*"
}

slider_pixels() {
  local sx sy
  # shellcheck disable=SC2086
  read -r sx sy <<<"$(e2e_at $slider_at)"
  import -window root -crop "$slider_size+$sx+$sy" -depth 8 rgb:- 2>/dev/null | md5sum | cut -c1-16
}

# to_board: waits until the keyboard is the board's again, as a person
# waits to see it back after a dialog (the game may still be busy with what
# the dialog asked for).
to_board() {
  for _ in $(seq 100); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$wid" ] && return 0
    sleep 0.05
  done
  fail_in "the board does not get the keyboard back"
}

# menu_by KEY...: those keys open the board's menu near its centre.
menu_by() {
  local sx sy
  to_board
  read -r sx sy <<<"$(e2e_at 247 244)"
  e2e_popup_after "$sx" "$sy" xdotool key "$@" || fail_in "no menu showed: $(cat "$work/popup.err")"
  sleep 0.3
}

setting() {  # setting KEY: the value of KEY in the settings file
  sed -n "s/^$1=//p" "$ini" 2>/dev/null | head -n1
}

# quit_by_keys: Esc asks, Enter answers Yes; the game ends with status 0.
quit_by_keys() {
  step="Esc, then Enter for Yes"
  to_board
  xdotool key Escape
  box=$(wait_window '^Question$' 10) || fail_in "no quit question"
  sleep 0.3
  xdotool key Return
  timeout 10 tail --pid="$gpid" -f /dev/null || fail_in "Enter did not end the game"
  local rc=0
  wait "$gpid" || rc=$?
  gpid=
  [ "$rc" -eq 0 ] || fail_in "the game ended with status $rc"
}

e2e_begin
e2e_x "$wm"
e2e_sound
e2e_desktop
export LANG=C
ini="$XDG_CONFIG_HOME/Merovix/Quorvel.ini"
if [ "$case_" = dialogs ]; then
  # A mail program of the test's own: it keeps what it is given.
  cat >"$work/sendmail" <<'SCRIPT'
#!/bin/sh
printf '%s\n' "$*" >"$0.args"
cat >"$0.mail"
SCRIPT
  chmod +x "$work/sendmail"
  mkdir -p "$XDG_CONFIG_HOME/Merovix"
  printf '[Mail]\nProgram=%s\n' "$work/sendmail" >"$ini"
fi
# A table to show at once, without the box that says it was not found.
[ "$case_" = level ] && head -c 1280 /dev/zero >"$work/cwd/scores.dat"
step="start-up"
e2e_game "$exe"
sleep 0.5

case "$case_" in
win)
  start_watch
  step="Space"
  xdotool key space
  begun=$(date +%s)
  for k in 1 2 3 4 5 6 7 8 9; do
    step="round $k playback"
    watch_round "$k"
    step="round $k answer (${seq[*]})"
    answer_round
  done
  ended=$(date +%s)
  step="fanfare"
  watch_fanfare
  exec 5<&-
  step="'was not found.' box, by Enter"
  box=$(wait_window '^Quorvel$' 10) || fail_in "it did not appear"
  sleep 0.3
  key_in "$box" "the box" Return
  step="name dialog"
  dlg=$(wait_window '^Input$' 10) || fail_in "it did not appear"
  sleep 0.3
  xdotool type --delay 60 "Kim Keys"
  key_in "$dlg" "the name dialog" Return
  step="high-score dialog, by Esc"
  table=$(wait_window "$scores_title" 10) || fail_in "it did not appear after the name"
  sleep 0.3
  key_in "$table" "the high-score dialog" Escape
  step="scores.dat"
  f="$work/cwd/scores.dat"
  [ "$(stat -c %s "$f" 2>/dev/null)" = 1280 ] || fail_in "no 1280-byte file"
  name=$(head -c 30 "$f" | tr -d '\0')
  [ "$name" = "Kim Keys" ] || fail_in "the entry's name is '$name'"
  secs=$(od -An -tu4 -j 60 -N 4 "$f" | tr -d ' ')
  [ "$secs" -ge 1 ] && [ "$secs" -le $((ended - begun + 2)) ] ||
    fail_in "$secs seconds for a game that took $((ended - begun)) seconds"
  quit_by_keys
  echo "won by keys in $secs seconds ($presses answers), entry: $name"
  ;;
level)
  step="Right moves the slider"
  before=$(slider_pixels)
  xdotool key Right
  sleep 0.5
  after=$(slider_pixels)
  [ "$after" != "$before" ] || fail_in "the slider's pixels stay the same"
  step="Left moves it back"
  xdotool key Left
  sleep 0.5
  [ "$(slider_pixels)" = "$before" ] || fail_in "the slider does not look as at level 0 again"
  step="Up, then a held Right moves one step"
  xdotool key Up
  sleep 0.3
  xdotool keydown Right sleep 1 keyup Right
  sleep 0.5
  step="H shows the table of the slider's level"
  xdotool key h
  table=$(wait_window '^Best results in - ' 10) || fail_in "no table"
  title=$(xdotool getwindowname "$table")
  [ "$title" = "Best results in - Expert - mode" ] || fail_in "the table is '$title'"
  sleep 0.3
  key_in "$table" "the table" Return
  step="Left"
  xdotool key Left
  sleep 0.3
  quit_by_keys
  [ "$(setting Level)" = 1 ] || fail_in "Level is '$(setting Level)', not 1: $(cat "$ini")"
  echo "slider moved by the arrows; the table and the settings followed"
  ;;
menu)
  step="Shift+F10, the web item by Down and Enter"
  menu_by shift+F10
  xdotool key Down Down Down Down Down Return
  opened "$site/en/serapplets.html" 10
  step="the Menu key, Esc"
  menu_by Menu
  xdotool key Escape
  sleep 0.5
  e2e_alive || fail_in "the game ended"
  quit_by_keys
  echo "the menu by Shift+F10 and the Menu key"
  ;;
dialogs)
  # The menu's own mnemonic S chooses "&Send the game to a friend...".
  send_item() { menu_by shift+F10; xdotool key s; }
  question() {
    send_item
    q=$(wait_window '^Question\.\.\.$' 10) || fail_in "the question did not show"
    sleep 0.3
  }
  step="the question: Alt+U, then Down to the mail client, Enter"
  question
  xdotool key alt+u Down Return
  wait_gone "$q" 5 || fail_in "Enter did not close the question"
  [ "$(setting bMapi)" = 1 ] || fail_in "bMapi is '$(setting bMapi)': the mail client was not chosen"
  step="the mail dialog, Esc"
  m=$(wait_window '^Send mail\.\.\.$' 10) || fail_in "the mail dialog did not show"
  sleep 0.3
  key_in "$m" "the mail dialog" Escape
  [ ! -e "$work/sendmail.mail" ] || fail_in "a mail went out"

  step="the question: Alt+U to the home page, Enter"
  question
  xdotool key alt+u Return
  wait_gone "$q" 5 || fail_in "Enter did not close the question"
  opened "$site/en/merovixfriendquorvelmate.html" 10
  [ "$(setting bMapi)" = 0 ] || fail_in "bMapi is '$(setting bMapi)': the home page was not chosen"

  step="the question: U twice, Tab to the check box, Space, Enter"
  question
  xdotool key u u Tab space Return
  wait_gone "$q" 5 || fail_in "Enter did not close the question"
  [ "$(setting bMapi)" = 1 ] && [ "$(setting CMailQuestionDlg)" = 1 ] ||
    fail_in "the settings after U, U, Tab, Space: $(cat "$ini")"
  step="the mail dialog: Tab, the fields, Enter sends"
  m=$(wait_window '^Send mail\.\.\.$' 10) || fail_in "the mail dialog did not show"
  sleep 0.3
  # Send waits for an address; the focus starts on Cancel.
  xdotool key Tab
  xdotool type --delay 30 "anna@example.com"
  xdotool key Tab End
  xdotool type --delay 30 " by keys"
  xdotool key Tab
  xdotool type --delay 30 "Hello"
  xdotool key Return
  xdotool type --delay 30 "from the keyboard"
  xdotool key shift+Tab Return
  wait_gone "$m" 10 || fail_in "Enter did not send"
  for _ in $(seq 100); do [ -s "$work/sendmail.mail" ] && break; sleep 0.05; done
  [ -s "$work/sendmail.mail" ] || fail_in "the mail program got nothing"
  grep -q '^To: anna@example.com' "$work/sendmail.mail" || fail_in "no recipient: $(head -n 20 "$work/sendmail.mail")"
  grep -q '^Subject: QuorVel 1.0.0.1 by keys' "$work/sendmail.mail" || fail_in "the subject: $(grep -i '^subject' "$work/sendmail.mail")"
  grep -q '^Hello' "$work/sendmail.mail" && grep -q '^from the keyboard' "$work/sendmail.mail" ||
    fail_in "the text is not in the mail"

  step="the about box by Enter, and by Esc"
  for close in Return Escape; do
    menu_by shift+F10
    xdotool key Down Down Down Down Down Down Return
    a=$(wait_window '^About Quorvel\.\.\.$' 10) || fail_in "the about box did not show"
    sleep 0.3
    xdotool key Tab
    key_in "$a" "the about box" "$close"
  done

  step="the quit box: Tab to No, Enter"
  xdotool key Escape
  box=$(wait_window '^Question$' 10) || fail_in "no quit question"
  sleep 0.3
  key_in "$box" "the quit box" Tab Return
  sleep 0.3
  e2e_alive || fail_in "No ended the game"
  step="the quit box: N"
  xdotool key Escape
  box=$(wait_window '^Question$' 10) || fail_in "no quit question"
  sleep 0.3
  key_in "$box" "the quit box" n
  sleep 0.3
  e2e_alive || fail_in "N ended the game"
  [ -z "$(setting Level)" ] || fail_in "No wrote the settings"
  quit_by_keys
  [ "$(setting Level)" = 0 ] && [ "$(setting TopMost)" = 1 ] || fail_in "the settings: $(cat "$ini")"
  echo "every dialog by keyboard"
  ;;
*) fail "unknown case $case_" ;;
esac
echo "1 passed, 0 failed"
