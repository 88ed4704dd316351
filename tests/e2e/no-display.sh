#!/usr/bin/env bash
# The real executable without an X display to run on: with DISPLAY unset, and
# with DISPLAY naming a display that no server serves, it says so in one line
# on stderr and exits 1 (not Qt's abort). With a display that answers it
# starts as usual and sets up no fonts until the first input comes (a text
# measures file of an older version stays as it was: nothing reads it), and
# when that display goes away the game ends without a crash.
#   no-display.sh PATH-TO-QUORVEL
set -euo pipefail
exe=$(readlink -f "$1")
work=$(mktemp -d)
xpid=
gpid=
cleanup() {
  if [ -n "$gpid" ]; then kill "$gpid" 2>/dev/null || true; wait "$gpid" 2>/dev/null || true; fi
  if [ -n "$xpid" ]; then kill "$xpid" 2>/dev/null || true; wait "$xpid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/cwd"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY ALSA_CONFIG_PATH
cd "$work/cwd"

# A display number with neither a socket nor a lock file: no server has it.
unused=
for n in $(seq 7400 7499); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then unused=":$n"; break; fi
done
[ -n "$unused" ] || fail "no free display number"

# expect_refusal WHAT EXPECTED-LINE [VAR=VALUE...]: runs the game with the
# given environment (DISPLAY unset unless given) and checks its refusal.
expect_refusal() {
  local what=$1 expected=$2 rc=0
  shift 2
  env -u DISPLAY "$@" timeout 30 "$exe" >"$work/out" 2>"$work/err" || rc=$?
  [ "$rc" -eq 1 ] || fail "$what: exit $rc, not 1; stderr: $(cat "$work/err")"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$what: stderr is not one line: $(cat "$work/err")"
  [ "$(cat "$work/err")" = "$expected" ] || fail "$what: stderr says '$(cat "$work/err")', not '$expected'"
  [ ! -s "$work/out" ] || fail "$what: wrote to stdout: $(cat "$work/out")"
  [ ! -e "$HOME/.config/Merovix/Quorvel.ini" ] || fail "$what: wrote settings"
  echo "ok: $what"
}

expect_refusal "DISPLAY unset" "Quorvel needs an X display, but DISPLAY is not set."
expect_refusal "DISPLAY empty" "Quorvel needs an X display, but DISPLAY is not set." DISPLAY=
expect_refusal "DISPLAY=$unused" "Quorvel needs an X display, but cannot connect to \"$unused\"." DISPLAY="$unused"
expect_refusal "QT_QPA_PLATFORM=xcb, DISPLAY=$unused" \
  "Quorvel needs an X display, but cannot connect to \"$unused\"." QT_QPA_PLATFORM=xcb DISPLAY="$unused"

# A display that answers: the board window appears.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>"$work/xvfb.log" &
xpid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"
# What an older version kept: left alone, never read.
mkdir -p "$XDG_CACHE_HOME/Quorvel"
printf 'text measures 1\nfiles x\ndesktop y\n30000 30000 00\n' >"$work/old-measures"
cp "$work/old-measures" "$XDG_CACHE_HOME/Quorvel/text-measures"
"$exe" >"$work/out" 2>"$work/err" &
gpid=$!
timeout 20 xdotool search --sync --onlyvisible --name '^Quorvel 1.0.0.2$' >/dev/null ||
  fail "no board window on $DISPLAY; stderr: $(cat "$work/err")"
if grep -q "needs an X display" "$work/err"; then fail "refused a display that answers: $(cat "$work/err")"; fi
echo "ok: the board starts on $DISPLAY"

# No font is set up for the board, not even on a first start: fontconfig
# maps its cache files only when the fonts are set up. The pointer over the
# board, the first input, sets them up: the board's link is measured then.
font_caches() { grep -c '\.cache-[0-9]*$' "/proc/$1/maps" || true; }
sleep 0.5
[ "$(font_caches "$gpid")" -eq 0 ] || fail "the board's start set up the fonts: $(grep '\.cache-' "/proc/$gpid/maps")"
wid=$(xdotool search --onlyvisible --name '^Quorvel 1.0.0.2$' | head -n1)
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool mousemove $((X + 137)) $((Y + 360)) sleep 0.1 mousemove $((X + 140)) $((Y + 362))
for _ in $(seq 100); do [ "$(font_caches "$gpid")" -gt 0 ] && break; sleep 0.05; done
[ "$(font_caches "$gpid")" -gt 0 ] || fail "the first input set up no fonts: the check would prove nothing"
kill -0 "$gpid" 2>/dev/null || fail "the game ended at the first input; stderr: $(cat "$work/err")"
cmp -s "$work/old-measures" "$XDG_CACHE_HOME/Quorvel/text-measures" || fail "the old text measures file changed"
echo "ok: no font until the first input; the old text measures file left as it was"

# The X server goes away under the running board: Qt's xcb platform ends the
# program with exit(1), and the program ends there, without destroying its
# windows after Qt's own data (which crashed it with a corrupted heap).
kill "$xpid"
wait "$xpid" 2>/dev/null || true
xpid=
rc=0
timeout 20 tail --pid="$gpid" -f /dev/null || fail "the game still runs after its X server went away"
wait "$gpid" || rc=$?
gpid=
[ "$rc" -eq 1 ] || fail "the broken X connection ended the game with status $rc, not 1; stderr: $(cat "$work/err")"
if grep -Eq 'corrupted|double free|AddressSanitizer|runtime error|Aborted' "$work/err"; then
  fail "the game crashed as its X connection broke: $(cat "$work/err")"
fi
echo "ok: a broken X connection ends the game with status 1 and no crash"
