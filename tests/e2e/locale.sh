#!/usr/bin/env bash
# The system's own texts in the user's language, on the real executable
# through real X input: the quit question's buttons come from the system
# (German under a German locale, English under C), its text is the game's.
#   locale.sh LOCALE PATH-TO-QUORVEL [WINDOW-MANAGER]
set -euo pipefail
locale_=$1
exe=$2
wm=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
. "$here/lib.sh"
case_="quit box under $locale_"
step=setup
case "$locale_" in
de_DE.UTF-8) buttons="Ja   Nein   " no=alt+n yes=alt+j ;;
C) buttons="Yes   No   " no=alt+n yes=alt+y ;;
*) fail "no expected texts for $locale_" ;;
esac

e2e_begin
e2e_x "$wm"
e2e_desktop
export LANG=$locale_
e2e_game "$exe"
sleep 0.5

step="Esc asks"
xdotool key Escape
box=$(wait_window '^Question$' 10) || fail_in "no quit question"
sleep 0.3
text=$(box_text "$box")
[ "$(sed -n 4p <<<"$text")" = "Do you want to quit Quorvel 1.0.0.1" ] || fail_in "the question says: $text"
[ "$(sed -n 6p <<<"$text")" = "$buttons" ] || fail_in "the buttons read '$(sed -n 6p <<<"$text")', not '$buttons'"
step="No by its mnemonic"
xdotool key "$no"
wait_gone "$box" 5 || fail_in "$no did not close the question"
sleep 0.3
e2e_alive || fail_in "No ended the game"
step="Yes by its mnemonic"
xdotool key Escape
box=$(wait_window '^Question$' 10) || fail_in "no second quit question"
sleep 0.3
xdotool key "$yes"
timeout 10 tail --pid="$gpid" -f /dev/null || fail_in "$yes did not end the game"
rc=0
wait "$gpid" || rc=$?
gpid=
[ "$rc" -eq 0 ] || fail_in "the game ended with status $rc"
echo "1 passed, 0 failed"
