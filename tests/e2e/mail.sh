#!/usr/bin/env bash
# Sending the game to a friend, on the real executable through real X input
# only. The mail program is Debian's msmtp, set in the game's settings and
# configured in the test's HOME to deliver to an SMTP sink on 127.0.0.1
# (aiosmtpd keeping a maildir); the browser is a stand-in of the test's own,
# the desktop's default for web pages, which records the addresses it gets.
#   mail.sh CASE PATH-TO-QUORVEL [WINDOW-MANAGER]
# Cases:
#   mail     the menu item asks how; "Use my mail client" and "Don't ask
#            again", then the mail dialog: the game goes to the two
#            recipients typed, with the executable attached, from the
#            player's own address alone; nothing typed in the other boxes
#            adds a recipient or a header field, and a long subject and name
#            arrive folded and whole; the next time the mail dialog comes
#            at once
#   home     the home-page option opens the friend page
#   no-mail  without a mail program: the mail system's message, then the
#            download page
set -euo pipefail
case_=$1
exe=$(readlink -f "$2")
wm=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
read_mail="$here/../platform/mail/read_mail.py"
# shellcheck source=lib.sh
. "$here/lib.sh"

pad="137 360"  # bottom-left pad
site="http://www.merovix.com"

step=setup

# The SMTP sink and msmtp's configuration for it.
sink() {
  local port
  port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  mkdir -p "$work/box/tmp" "$work/box/new" "$work/box/cur"
  /usr/bin/python3 -m aiosmtpd -n -l "127.0.0.1:$port" -c aiosmtpd.handlers.Mailbox "$work/box" \
    >"$work/sink.log" 2>&1 &
  e2e_started $!
  for _ in $(seq 200); do
    (echo >"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.05
  done
  (echo >"/dev/tcp/127.0.0.1/$port") 2>/dev/null || fail_in "the SMTP sink did not start: $(cat "$work/sink.log")"
  mkdir -p "$XDG_CONFIG_HOME/msmtp"
  printf 'account default\nhost 127.0.0.1\nport %s\nfrom player@example.net\ntls off\nauth off\ntimeout 20\n' "$port" \
    >"$XDG_CONFIG_HOME/msmtp/config"
  chmod 600 "$XDG_CONFIG_HOME/msmtp/config"
}

settings() {  # settings PROGRAM: the game's settings file with the mail program
  mkdir -p "$XDG_CONFIG_HOME/Merovix"
  printf '[Mail]\nProgram=%s\n' "$1" >"$XDG_CONFIG_HOME/Merovix/Quorvel.ini"
}

send_item() {  # a right click on a pad and the menu's "&Send the game to a friend..."
  local sx sy
  read -r sx sy <<<"$(e2e_at $pad)"
  xdotool mousemove "$sx" "$sy" sleep 0.2 click 3 sleep 0.6 key s
}

# click_in ID DX DY: a click at that point of a window's client area (where
# xwininfo puts it; xdotool's geometry of a framed window is off by the
# title bar).
click_in() {
  local x y
  read -r x y < <(xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}')
  xdotool mousemove $((x + $2)) $((y + $3)) sleep 0.2 click 1 sleep 0.2
}

box_text() {  # box_text ID: what a message box says, through its copy key
  click_in "$1" 20 20
  xdotool key ctrl+c
  sleep 0.3
  timeout 5 xclip -o -selection clipboard 2>/dev/null || true
}

# The mail dialog's boxes, in pixels of its client area (dialog units x 6/4,
# y 13/8), a few pixels inside each.
to_box="105 70"
text_box="105 125"
send_button="180 240"

e2e_begin
e2e_x "$wm"
e2e_desktop
export LANG=en_US.UTF-8
case "$case_" in
mail)
  command -v msmtp >/dev/null || fail_in "msmtp is missing (scripts/setup.sh installs it)"
  sink
  settings "$(command -v msmtp)"
  ;;
home) settings /bin/true ;;
no-mail) settings "$work/no-sendmail" ;;
*) fail "unknown case $case_" ;;
esac
step="start-up"
e2e_game "$exe"
sleep 0.5

case "$case_" in
mail)
  step="the question"
  send_item
  question=$(wait_window '^Question\.\.\.$' 10) || fail_in "the question did not show"
  sleep 0.3
  # "&Use my mail client" at 19, 30 and "Don't ask again" at 60, 49 dialog units.
  click_in "$question" 34 53
  click_in "$question" 96 84
  xdotool key Return
  wait_gone "$question" 5 || fail_in "OK did not close the question"
  grep -q '^bMapi=1' "$XDG_CONFIG_HOME/Merovix/Quorvel.ini" || fail_in "the way was not kept"

  step="the mail dialog"
  # Both take more than a line of the header.
  name="Anna Maria Example the friend from the chess club"
  subject_added=" Bcc: eve@evil.example and a greeting long enough to be folded"
  dialog=$(wait_window '^Send mail\.\.\.$' 10) || fail_in "the mail dialog did not show"
  sleep 0.3
  click_in "$dialog" $to_box
  xdotool type --delay 20 "$name <anna@example.com>, ben@example.org"
  # The subject keeps its preset; what is added stays in the subject.
  xdotool key Tab End
  xdotool type --delay 20 "$subject_added"
  click_in "$dialog" $text_box
  xdotool type --delay 20 'Have fun'
  xdotool key Return
  xdotool type --delay 20 'Bcc: eve@evil.example'
  click_in "$dialog" $send_button
  wait_gone "$dialog" 10 || fail_in "Send did not close the mail dialog"

  step="the delivered mail"
  for _ in $(seq 400); do
    [ -n "$(ls -A "$work/box/new")" ] && break
    sleep 0.05
  done
  delivered=$(ls "$work/box/new")
  [ "$(wc -l <<<"$delivered")" = 1 ] && [ -n "$delivered" ] || fail_in "not one mail arrived: ${delivered:-none}"
  /usr/bin/python3 "$read_mail" "$work/box/new/$delivered" >"$work/mail.json" || fail_in "the mail does not read"
  /usr/bin/python3 - "$work/mail.json" "$exe" "$site/en/merovixdownload.html" "$name" "$subject_added" <<'CHECK' || fail_in "the mail is not as sent"
import base64, json, sys
mail = json.load(open(sys.argv[1]))
exe = open(sys.argv[2], "rb").read()
problems = []
def check(what, seen, wanted):
    if seen != wanted:
        problems.append("%s: %r, not %r" % (what, seen, wanted))
check("envelope recipients", mail["rcpt_to"], ["anna@example.com, ben@example.org"])
check("header recipients", [(r["name"], r["address"]) for r in mail["recipients"]],
      [(sys.argv[4], "anna@example.com"), ("", "ben@example.org")])
check("subject", mail["subject"], "QuorVel 1.0.0.1" + sys.argv[5])
# The player's address alone: no name beside it, least of all an address.
check("sender", mail["from"], [{"name": "", "address": "player@example.net"}])
check("From line", [l for l in mail["header_lines"] if l.lower().startswith("from:")], ["From: player@example.net"])
fields = [f for f in mail["fields"] if f.lower() in ("bcc", "cc", "resent-to", "resent-cc", "resent-bcc",
                                                     "sender", "reply-to")]
check("other recipient or sender fields", fields, [])
check("header lines longer than 78", [l for l in mail["header_lines"] if len(l.rstrip("\r")) > 78], [])
check("folded lines", len([l for l in mail["header_lines"] if l[:1] == " "]) >= 2, True)
parts = mail["parts"]
check("parts", [p["type"] for p in parts], ["text/plain", "application/octet-stream"])
if len(parts) == 2:
    check("text", parts[0].get("text"), "Have fun\nBcc: eve@evil.example\n\n" + sys.argv[3])
    check("file name", parts[1]["filename"], "QuorVel.exe")
    check("attachment is the executable", base64.b64decode(parts[1]["base64"]) == exe, True)
if problems:
    sys.exit("; ".join(problems))
CHECK

  step="the next time"
  send_item
  dialog=$(wait_window '^Send mail\.\.\.$' 10) || fail_in "the mail dialog did not come at once"
  if xdotool search --onlyvisible --name '^Question\.\.\.$' >/dev/null 2>&1; then fail_in "the question came again"; fi
  xdotool key Escape
  wait_gone "$dialog" 5 || fail_in "Esc did not close the mail dialog"
  ;;
home)
  step="the question"
  send_item
  question=$(wait_window '^Question\.\.\.$' 10) || fail_in "the question did not show"
  sleep 0.3
  xdotool key Return
  wait_gone "$question" 5 || fail_in "OK did not close the question"
  opened "$site/en/merovixfriendquorvelmate.html" 10
  ;;
no-mail)
  step="the mail system's message"
  send_item
  box=$(wait_window '^Quorvel$' 10) || fail_in "no box showed"
  text=$(box_text "$box")
  grep -q "Unable to load mail system support." <<<"$text" || fail_in "the box says: $text"
  xdotool key Return
  wait_gone "$box" 5 || fail_in "the box did not close"
  opened "$site/en/merovixdownload.html" 10
  ;;
esac

step="afterwards"
e2e_alive || fail_in "the game ended"
echo "1 passed, 0 failed"
