#!/usr/bin/env bash
# Times the real game on a virtual X server: start-up to the first painted
# board (median of several runs), peak memory, idle CPU and wake-ups, and
# the delay from a click on a pad to its lit picture.
#   tests/bench/board-bench.sh [build-dir] [runs]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/plain}
runs=${2:-7}
[ -x "$build/tests/bench/board_probe" ] || { echo "build $build first (scripts/build.sh plain)" >&2; exit 2; }
work=$(mktemp -d)
xpid=
trap '[ -n "$xpid" ] && kill $xpid 2>/dev/null; rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/cwd"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>/dev/null &
xpid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"
xsetroot -solid '#00ff00'
exe=$(readlink -f "$build/app/Quorvel")
probe=$(readlink -f "$build/tests/bench/board_probe")
cd "$work/cwd"
for i in $(seq "$runs"); do
  clicks=0
  [ "$i" = 1 ] && clicks=5
  "$probe" "$exe" "$clicks" | tee "$work/run-$i.txt"
done
echo "start-up median of $runs runs: $(grep -h 'first painted' "$work"/run-*.txt | awk '{print $(NF-1)}' | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}') ms"
