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
#   lit        how long a clicked pad stays lit on screen against its tone,
#              on a PulseAudio null sink and on a PipeWire one (its own session:
#              pipewire, wireplumber, pipewire-pulse), reached through ALSA's
#              default, in alternating rounds (goal: within 10 ms of the tone)
#   region     region_bench, which reports against its own goals
# Every game named LABEL=PATH (another build, say the one before a change) is
# measured in the same runs as the build's own.
#   tests/bench/board-bench.sh [-n RUNS] [-i SECONDS] [-c CLICKS] [-l LIT-CLICKS]
#                              [-s STAGES] [BUILD-DIR] [LABEL=QUORVEL ...]
# STAGES is a comma-separated choice of startup,idle,clicks,lit,region (all).
# LIT-CLICKS are the clicks on each sound server, in rounds of up to 25.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
runs=15
idle_seconds=60
clicks=100
lit_clicks=100
stages=startup,idle,clicks,lit,region
while getopts "n:i:c:l:s:" opt; do
  case $opt in
    n) runs=$OPTARG ;;
    i) idle_seconds=$OPTARG ;;
    c) clicks=$OPTARG ;;
    l) lit_clicks=$OPTARG ;;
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
if has startup || has idle || has clicks || has lit; then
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

if has lit; then
  tone="$root/res/sounds/157-tone-top-left.wav"
  rounds=$(((lit_clicks + 24) / 25))
  echo "== lit: $lit_clicks clicks on pad 0 on each sound server, $rounds alternating rounds; lit on screen against its tone"
  bench_work=$work
  for ((r = 0; r < rounds; r++)); do
    per=$(((lit_clicks - r * 25) < 25 ? lit_clicks - r * 25 : 25))
    for server in PulseAudio PipeWire; do
      (
        # The sound servers' start-up and clean-up of the end-to-end tests,
        # with a HOME and runtime folder of the round's own.
        # shellcheck source=../e2e/lib.sh
        . "$root/tests/e2e/lib.sh"
        work=$(mktemp -d "$bench_work/lit.XXXXXX")
        trap e2e_cleanup EXIT
        export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
        mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
        chmod 700 "$XDG_RUNTIME_DIR"
        export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
        if [ $server = PipeWire ]; then e2e_pipewire; else e2e_sound; fi
        "$probe" lit "$pictures" "${programs[1]}" "$per" "$tone" >"$work/lit"
        value tone_ms "$work/lit" >"$bench_work/tone-ms"
        value lit_ms "$work/lit" | tr ',' '\n' >>"$bench_work/lit-$server"
      )
    done
  done
  tone_ms=$(cat "$work/tone-ms")
  printf "%-11s %6s %9s %15s %13s %8s %16s\n" server clicks "median ms" "min-max" quartiles "off by" "within 10 ms"
  for server in PulseAudio PipeWire; do
    read -r med lo hi q1 q3 < <(stats <"$work/lit-$server")
    count=$(wc -l <"$work/lit-$server")
    within=$(awk -v t="$tone_ms" '$1 - t <= 10 && t - $1 <= 10 { k++ } END { print k + 0 }' "$work/lit-$server")
    echo "$med" >"$work/median-$server"
    awk -v s=$server -v n="$count" -v m="$med" -v lo="$lo" -v hi="$hi" -v q1="$q1" -v q3="$q3" -v t="$tone_ms" -v w="$within" \
      'BEGIN { printf "%-11s %6d %9.1f %7.1f-%-7.1f %6.1f-%-6.1f %+8.1f %9d of %-4d\n", s, n, m, lo, hi, q1, q3, m - t, w, n }'
  done
  awk -v t="$tone_ms" -v a="$(cat "$work/median-PulseAudio")" -v b="$(cat "$work/median-PipeWire")" 'BEGIN {
    printf "  tone %.1f ms; PipeWire against PulseAudio: %.3fx the lit time (%+.1f ms)\n", t, b / a, b - a }'
  for server in PulseAudio PipeWire; do
    within=$(awk -v t="$tone_ms" '$1 - t <= 10 && t - $1 <= 10 { k++ } END { print k + 0 }' "$work/lit-$server")
    count=$(wc -l <"$work/lit-$server")
    awk -v s=$server -v w="$within" -v n="$count" 'BEGIN { printf "  %s: %d of %d within 10 ms of the tone (goal all): %s\n", s, w, n, (w == n ? "met" : "NOT met") }'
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
