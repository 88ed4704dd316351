#!/usr/bin/env bash
# Measures the game against a minimal Qt window (tests/bench/MinimalBoard.cpp)
# on a private virtual X server without a window manager, and reports against
# the goals:
#   start-up   from just before exec to the board on screen, the programs run
#              interleaved; median and spread of each, the ratio of the
#              medians to the minimal window's (goal: at most 1.15)
#   memory     peak resident memory (VmHWM), median and ratio (goal: 1.15)
#   idle       CPU time and wake-ups in the first SECONDS on screen (goal: 0, 0)
#   clicks     click on a pad to its lit picture on screen (goal: at most 3 ms
#              in 99 of 100 clicks)
#   region     region_bench, which reports against its own goals
# Every game named LABEL=PATH (another build, say the one before a change) is
# measured in the same runs as the build's own.
#   tests/bench/board-bench.sh [-n RUNS] [-i SECONDS] [-c CLICKS] [-s STAGES]
#                              [BUILD-DIR] [LABEL=QUORVEL ...]
# STAGES is a comma-separated choice of startup,idle,clicks,region (all).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
runs=15
idle_seconds=60
clicks=100
stages=startup,idle,clicks,region
while getopts "n:i:c:s:" opt; do
  case $opt in
    n) runs=$OPTARG ;;
    i) idle_seconds=$OPTARG ;;
    c) clicks=$OPTARG ;;
    s) stages=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
build=${1:-build/plain}
[ $# -gt 0 ] && shift
bench=$(readlink -f "$build/tests/bench")
for tool in board_probe minimal_board; do
  [ -x "$bench/$tool" ] || { echo "build $build first (scripts/build.sh plain)" >&2; exit 2; }
done
probe=$(readlink -f "$bench/board_probe")
labels=("minimal Qt" "Quorvel")
programs=("$(readlink -f "$bench/minimal_board")" "$(readlink -f "$build/app/Quorvel")")
for extra in "$@"; do
  [ -x "${extra#*=}" ] || { echo "no program ${extra#*=}" >&2; exit 2; }
  labels+=("${extra%%=*}")
  programs+=("$(readlink -f "${extra#*=}")")
done
pictures="$root/res/bitmaps"
has() { [[ ",$stages," == *",$1,"* ]]; }

work=$(mktemp -d)
xpid=
trap '[ -n "$xpid" ] && kill $xpid 2>/dev/null; rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/cwd"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM ALSA_CONFIG_PATH WAYLAND_DISPLAY PULSE_SERVER
if has startup || has idle || has clicks; then
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>/dev/null &
  xpid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  export DISPLAY=":$(head -n1 "$work/display")"
  xsetroot -solid '#00ff00'
fi
cd "$work/cwd"

# value KEY FILE: the value of a key=value line.
value() { sed -n "s/^$1=//p" "$2" | head -n1; }
# stats: median, min, max, lower and upper quartile of the numbers on stdin.
stats() {
  sort -g | awk '{ v[NR] = $1 }
    function q(p,  k) { k = int(p * (NR - 1) + 1.5); return v[k] }
    END { if (NR) printf "%s %s %s %s %s\n", q(0.5), v[1], v[NR], q(0.25), q(0.75) }'
}

n=${#programs[@]}
if has startup; then
  echo "== start-up: $runs runs, interleaved; from exec to the board on screen"
  # One untimed run each first, so that every program starts from a warm cache.
  for ((p = 0; p < n; p++)); do "$probe" start "$pictures" "${programs[p]}" >/dev/null; done
  for ((r = 0; r < runs; r++)); do
    for ((k = 0; k < n; k++)); do
      p=$(((r + k) % n))
      out="$work/start-$p-$r"
      "$probe" start "$pictures" "${programs[p]}" >"$out"
      value startup_ms "$out" >>"$work/ms-$p"
      value peak_kb "$out" >>"$work/kb-$p"
    done
  done
  read -r base_ms _ < <(stats <"$work/ms-0")
  read -r base_kb _ < <(stats <"$work/kb-0")
  printf "%-12s %9s %15s %13s %7s %10s %7s\n" program "median ms" "min-max" "quartiles" ratio "peak MB" ratio
  for ((p = 0; p < n; p++)); do
    read -r med lo hi q1 q3 < <(stats <"$work/ms-$p")
    read -r kb _ < <(stats <"$work/kb-$p")
    awk -v l="${labels[p]}" -v m="$med" -v lo="$lo" -v hi="$hi" -v q1="$q1" -v q3="$q3" -v b="$base_ms" -v kb="$kb" -v bkb="$base_kb" \
      'BEGIN { printf "%-12s %9.1f %7.1f-%-7.1f %6.1f-%-6.1f %6.2fx %10.1f %6.2fx\n", l, m, lo, hi, q1, q3, m / b, kb / 1024, kb / bkb }'
    if ((p > 0)); then
      awk -v l="${labels[p]}" -v m="$med" -v b="$base_ms" -v kb="$kb" -v bkb="$base_kb" 'BEGIN {
        printf "  %s start-up %.2fx (goal <= 1.15x): %s; peak memory %.2fx (goal <= 1.15x): %s\n", l,
          m / b, (m / b <= 1.15 ? "met" : "NOT met"), kb / bkb, (kb / bkb <= 1.15 ? "met" : "NOT met") }'
    fi
  done
fi

if has idle; then
  echo "== idle: the first $idle_seconds s once the board is on screen"
  # One at a time: a window that goes away would expose the one below it.
  for ((p = 1; p < n; p++)); do
    out="$work/idle-$p"
    "$probe" idle "$pictures" "${programs[p]}" "$idle_seconds" >"$out"
    cpu=$(value idle_cpu_ms "$out")
    wakeups=$(value idle_wakeups "$out")
    verdict="NOT met"
    [ "$cpu" = 0 ] && [ "$wakeups" = 0 ] && verdict=met
    echo "${labels[p]}: $cpu ms CPU, $wakeups wake-ups (when: $(value wakeups_at "$out")), threads $(value threads_at_start "$out") -> $(value threads_at_end "$out"), $(value threads_ended "$out") ended (goal 0 and 0): $verdict"
  done
fi

if has clicks; then
  echo "== clicks: $clicks clicks on pad 0, to its lit picture on screen"
  for ((p = 1; p < n; p++)); do
    out="$work/clicks-$p"
    "$probe" clicks "$pictures" "${programs[p]}" "$clicks" >"$out"
    p99=$(value click_p99_ms "$out")
    within=$(value click_ms "$out" | tr ',' '\n' | awk '$1 <= 3 { k++ } END { print k + 0 }')
    verdict=$(awk -v w="$within" -v c="$clicks" 'BEGIN { print (w >= 0.99 * c ? "met" : "NOT met") }')
    echo "${labels[p]}: median $(value click_median_ms "$out") ms, 99th percentile $p99 ms, max $(value click_max_ms "$out") ms; $within of $clicks within 3 ms (goal 99 of 100): $verdict"
  done
fi

if has region; then
  echo "== region"
  if [ -x "$bench/region_bench" ]; then
    "$bench/region_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
  else
    echo "region_bench is not built (Google Benchmark missing)"
  fi
fi
