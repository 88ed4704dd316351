#!/usr/bin/env bash
# Measures the game against a minimal Qt window (tests/bench/MinimalBoard.cpp)
# on a private virtual X server without a window manager, in one run, and
# reports ratios to the minimal window where a ratio makes sense. Timing is
# measured and reported, never asserted: the machine may be loaded (the load
# average is shown).
#   startup  from just before exec to the board on screen (every pad's idle
#            pixel read back from the root window), the programs interleaved
#            run by run: a warm start (the same HOME and cache as an untimed
#            start before) and a first start (a fresh HOME and XDG cache each
#            run), each plain, with a session bus of its own (dbus-run-session)
#            and pinned to core 0 (the affinity of taskset -c 0, set in the
#            started process itself), and both; medians, quartiles, the ratio of
#            the medians and the median of each run's pair ratio; peak resident
#            memory (VmHWM, 500 ms after the paint) of the plain starts
#   game     a whole Beginner game played through X input as tests/e2e/play.sh
#            plays it, on a PulseAudio null sink (-a pipewire or
#            -a pulseaudio,pipewire for PipeWire): wake-ups per second (context
#            switches of all threads, also ended ones, sampled every 100 ms)
#            idle before the game, during play, while the name dialog, the
#            high-score table and the about box wait (from their second second;
#            the name dialog from its seventh, once its caret rests),
#            and idle after; threads idle, at most during the game, and how long
#            after the game's end they are back to the idle count; how long each
#            pad is lit against the sound it plays (lit - tone, from the pad
#            watcher tests/e2e/XWatch.cpp, at nice -10 where allowed), for an idle
#            machine and for one with every core busy (stress-ng --cpu 0); the
#            game runs without a session bus, as the end-to-end tests run it;
#            the minimal window's idle threads and wake-ups beside them
#   idle     CPU time and wake-ups in the first SECONDS on screen
#   clicks   click on a pad to its lit picture on screen
#   lit      how long a clicked pad stays lit on screen against its tone, on a
#            PulseAudio null sink and on a PipeWire one, in alternating rounds
#   sound    tests/bench/sound-latency.sh: how long sound plays block
#   region   region_bench
# Every game named LABEL=PATH (another build, say the one before a change) is
# measured in the same start-ups as the build's own.
#   tests/bench/board-bench.sh [-q] [-n RUNS] [-v VARIANTS] [-i SECONDS] [-c CLICKS]
#                              [-l LIT-CLICKS] [-w SECONDS] [-a SERVERS] [-L LOADS]
#                              [-s STAGES] [BUILD-DIR] [LABEL=QUORVEL ...]
# STAGES is a comma-separated choice of startup,game,idle,clicks,lit,sound,region
# (default startup,game,idle,clicks,region); VARIANTS of plain,bus,core,bus+core
# (all); SERVERS of pulseaudio,pipewire (pulseaudio); LOADS of idle,busy (both).
# -w is how long each dialog and idle phase of the game is watched (3 s); -q
# is a quick look: 3 runs, 5 s idle, 20 clicks, no busy game.
# LIT-CLICKS are the clicks on each sound server, in rounds of up to 25.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
runs=15
variants=plain,bus,core,bus+core
idle_seconds=20
clicks=100
lit_clicks=100
watch_seconds=3
servers=pulseaudio
loads=idle,busy
stages=startup,game,idle,clicks,region
while getopts "qn:v:i:c:l:w:a:L:s:" opt; do
  case $opt in
    q) runs=3 idle_seconds=5 clicks=20 lit_clicks=25 loads=idle ;;
    n) runs=$OPTARG ;;
    v) variants=$OPTARG ;;
    i) idle_seconds=$OPTARG ;;
    c) clicks=$OPTARG ;;
    l) lit_clicks=$OPTARG ;;
    w) watch_seconds=$OPTARG ;;
    a) servers=$OPTARG ;;
    L) loads=$OPTARG ;;
    s) stages=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
build=${1:-build/plain}
[ $# -gt 0 ] && shift
bench=$(readlink -f "$build/tests/bench")
for tool in "$bench/board_probe" "$bench/minimal_board" "$build/tests/e2e/xwatch"; do
  [ -x "$tool" ] || { echo "build $build first (scripts/build.sh plain): no $tool" >&2; exit 2; }
done
probe=$(readlink -f "$bench/board_probe")
xwatch=$(readlink -f "$build/tests/e2e/xwatch")
labels=("minimal Qt" "Quorvel")
programs=("$(readlink -f "$bench/minimal_board")" "$(readlink -f "$build/app/Quorvel")")
for extra in "$@"; do
  [ -x "${extra#*=}" ] || { echo "no program ${extra#*=}" >&2; exit 2; }
  labels+=("${extra%%=*}")
  programs+=("$(readlink -f "${extra#*=}")")
done
pictures="$root/res/bitmaps"
has() { [[ ",$stages," == *",$1,"* ]]; }
in_list() { [[ ",$2," == *",$1,"* ]]; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

work=$(mktemp -d)
xpid=
trap '[ -n "$xpid" ] && kill $xpid 2>/dev/null; rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/cwd"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM ALSA_CONFIG_PATH WAYLAND_DISPLAY PULSE_SERVER XDG_DATA_HOME
# No session bus unless a part starts one.
no_bus="unix:path=$work/no-session-bus"
export DBUS_SESSION_BUS_ADDRESS=$no_bus
if has startup || has game || has idle || has clicks || has lit; then
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>/dev/null &
  xpid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  export DISPLAY=":$(head -n1 "$work/display")"
  xsetroot -solid '#00ff00'
fi
cd "$work/cwd"
echo "board-bench on $(git -C "$root" log -1 --format='%h, %cd' --date=format:'%F %R')"
changed=$(git -C "$root" diff --name-only HEAD -- app core platform res skin ui mail tests/bench 2>/dev/null | tr '\n' ' ')
[ -z "$changed" ] || echo "uncommitted changes to: $changed"
echo "$(nproc) cores, load average $(load) at the start"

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
  IFS=, read -r -a vlist <<<"$variants"
  echo "== start-up: $runs runs of each program, kind and variant, interleaved; from exec to the board on screen (load average $(load))"
  # start_one P KIND VARIANT OUT: one start of program P, its results in OUT.
  start_one() {
    local p=$1 kind=$2 variant=$3 home args=()
    if [ "$kind" = first ]; then
      home=$(mktemp -d "$work/first.XXXXXX")
    else
      home=$work/warm-$p
      mkdir -p "$home"
    fi
    [[ $variant == *core* ]] && args+=(--core 0)
    [ "$variant" = plain ] || args+=(--quick)
    if [[ $variant == *bus* ]]; then
      HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache \
        dbus-run-session -- "$probe" start "$pictures" "${programs[p]}" "${args[@]}" >"$4" 2>"$work/bus.log" ||
        { grep -v 'Failed to set fd limit' "$work/bus.log" >&2; return 1; }
    else
      HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache \
        "$probe" start "$pictures" "${programs[p]}" "${args[@]}" >"$4"
    fi
    if [ "$kind" = first ]; then rm -rf "$home"; fi
  }
  # One untimed start each first: the warm starts find what it left, and
  # every program finds its files in the page cache.
  for ((p = 0; p < n; p++)); do start_one $p warm plain /dev/null; done
  for ((r = 0; r < runs; r++)); do
    for variant in "${vlist[@]}"; do
      for kind in warm first; do
        for ((k = 0; k < n; k++)); do
          p=$(((r + k) % n))
          out="$work/start-$p"
          start_one $p $kind "$variant" "$out"
          echo "$r $(value startup_ms "$out")" >>"$work/ms-$kind-$variant-$p"
          if [ "$variant" = plain ]; then value peak_kb "$out" >>"$work/kb-$kind-$p"; fi
        done
      done
    done
  done
  printf "%-6s %-9s %-12s %9s %15s %13s %7s %13s\n" kind variant program "median ms" "min-max" "quartiles" ratio "pair ratios"
  for kind in warm first; do
    for variant in "${vlist[@]}"; do
      base=$work/ms-$kind-$variant-0
      read -r base_ms _ < <(cut -d' ' -f2 "$base" | stats)
      for ((p = 0; p < n; p++)); do
        f=$work/ms-$kind-$variant-$p
        read -r med lo hi q1 q3 < <(cut -d' ' -f2 "$f" | stats)
        pairs="-"
        if ((p > 0)); then
          # Each run's start against the minimal window's start of the same run.
          read -r pm _ _ pq1 pq3 < <(awk 'NR == FNR { b[$1] = $2; next } $1 in b { print $2 / b[$1] }' "$base" "$f" | stats)
          pairs=$(printf "%.2f (%.2f-%.2f)" "$pm" "$pq1" "$pq3")
        fi
        awk -v k=$kind -v v="$variant" -v l="${labels[p]}" -v m="$med" -v lo="$lo" -v hi="$hi" -v q1="$q1" -v q3="$q3" -v b="$base_ms" -v pr="$pairs" \
          'BEGIN { printf "%-6s %-9s %-12s %9.1f %7.1f-%-7.1f %6.1f-%-6.1f %6.2fx %s\n", k, v, l, m, lo, hi, q1, q3, m / b, pr }'
      done
    done
  done
  if in_list plain "$variants"; then
    echo "peak memory (VmHWM) of the plain starts:"
    for kind in warm first; do
      read -r base_kb _ < <(stats <"$work/kb-$kind-0")
      for ((p = 0; p < n; p++)); do
        read -r kb lo hi _ < <(stats <"$work/kb-$kind-$p")
        awk -v k=$kind -v l="${labels[p]}" -v kb="$kb" -v lo="$lo" -v hi="$hi" -v b="$base_kb" \
          'BEGIN { printf "  %-6s %-12s %6.1f MB (%.1f-%.1f) %6.2fx\n", k, l, kb / 1024, lo / 1024, hi / 1024, kb / b }'
      done
    done
  fi
  echo "(load average $(load) after the start-ups)"
fi

if has game; then
  quorvel=${programs[1]}
  tone_files=("$root"/res/sounds/157-*.wav "$root"/res/sounds/156-*.wav "$root"/res/sounds/154-*.wav "$root"/res/sounds/155-*.wav)
  mapfile -t tone_ms < <("$probe" wave "${tone_files[@]}" "$root"/res/sounds/164-*.wav)
  fanfare_ms=${tone_ms[4]}
  bench_work=$work
  IFS=, read -r -a slist <<<"$servers"
  IFS=, read -r -a llist <<<"$loads"
  # The minimal window's threads and wake-ups, idle, watched as the game's are.
  "${programs[0]}" &
  minimal=$!
  sleep 1
  "$probe" sample $minimal 100 >"$work/minimal-samples" &
  sampler=$!
  sleep $((1 + watch_seconds))
  kill $minimal $sampler
  wait $minimal $sampler 2>/dev/null || true
  for server in "${slist[@]}"; do
    for cond in "${llist[@]}"; do
      out=$work/game-$server-$cond
      mkdir -p "$out"
      echo "== game on $server, machine $cond: a Beginner game played through X input (load average $(load))"
      # A subshell with the end-to-end library's helpers, processes and
      # clean-up, and a HOME and working folder of its own.
      (
        # shellcheck source=../e2e/lib.sh
        . "$root/tests/e2e/lib.sh"
        # shellcheck source=timed-game.sh
        . "$root/tests/bench/timed-game.sh"
        e2e_begin
        export XDG_CACHE_HOME=$HOME/.cache
        if [ "$server" = pipewire ]; then e2e_pipewire; else e2e_sound; fi
        case_="game on $server, machine $cond"
        step=start-up
        pad_x=(137 360 137 360)
        pad_y=(137 137 360 360)
        mark() { echo "$1 $(date +%s%3N)" >>"$out/marks"; }
        point_at() {  # the pointer rests over a new window before a key
          local X Y WIDTH HEIGHT SCREEN WINDOW
          eval "$(xdotool getwindowgeometry --shell "$1")"
          xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
          sleep 0.3
        }
        # waiting PHASE [SECONDS]: the phase is watched from its second second
        # on, or once SECONDS have passed.
        waiting() {
          sleep "${2:-1}"
          mark "$1-from"
          sleep "$watch_seconds"
          mark "$1-to"
        }
        # A table there already: the won game asks for the name at once.
        head -c 1280 /dev/zero >"$work/cwd/scores.dat"
        e2e_game "$quorvel"
        "$probe" sample "$gpid" 100 >"$out/samples" &
        e2e_started $!
        if [ "$cond" = idle ]; then waiting idle-before; else sleep 1; fi
        # The highest idle thread count as the idle count, once start-up is over.
        if [ "$cond" = busy ]; then
          stress-ng --cpu 0 --timeout 600 --quiet &
          e2e_started $!
          sleep 2
        fi
        start_watch
        # The watcher ahead of the busy cores where that is allowed, so that
        # what it times is the game's lateness rather than its own.
        renice -n -10 -p "${e2e_pids[-1]}" >/dev/null 2>&1 || true
        mark play-from
        timed_game "$out/flashes" "$fanfare_ms"
        mark game-end
        exec 5<&-
        if [ "$cond" = busy ]; then exit 0; fi
        step="name dialog"
        dlg=$(wait_window '^Input$' 10) || fail_in "it did not appear"
        point_at "$dlg"
        # Its caret blinks until five seconds after the last key.
        waiting name 6
        xdotool type --delay 60 "Bench"
        xdotool key Return
        wait_gone "$dlg" 5 || fail_in "Enter did not confirm the name"
        step="high-score table"
        table=$(wait_window '^Best results in - Beginner - mode$' 10) || fail_in "it did not appear after the name"
        point_at "$table"
        waiting table
        xdotool key Escape
        wait_gone "$table" 5 || fail_in "Esc did not close it"
        # Idle again once the threads of the game are back to the idle count,
        # or after 30 s.
        idle_threads=$(awk -v a="$(sed -n 's/^idle-before-from //p' "$out/marks")" '$1 >= a { print $2; exit }' "$out/samples")
        for _ in $(seq 300); do
          [ "$(tail -n1 "$out/samples" | cut -d' ' -f2)" -le "$idle_threads" ] && break
          sleep 0.1
        done
        waiting idle-after
        step="about box"
        read -r sx sy <<<"$(e2e_at "${pad_x[2]}" "${pad_y[2]}")"
        xdotool mousemove "$sx" "$sy" sleep 0.2 click 3 sleep 0.5 key Down Down Down Down Down Down Return
        about=$(wait_window '^About Quorvel\.\.\.$' 10) || fail_in "it did not appear"
        point_at "$about"
        waiting about
        xdotool key Escape
        wait_gone "$about" 5 || fail_in "Esc did not close it"
      ) || echo "  (the game did not run to its end: the numbers below are of what it reached)"
      echo "$(load)" >"$out/load"
    done
  done

  # rate FROM TO SAMPLES: wake-ups per second between two wall-clock times.
  rate() {
    awk -v a="$1" -v b="$2" '$1 >= a && !ta { ta = $1; wa = $3 } $1 <= b { tb = $1; wb = $3 }
      END { if (ta && tb > ta) printf "%.1f", (wb - wa) * 1000 / (tb - ta); else printf "-" }' "$3"
  }
  read -r first_ms _ < "$work/minimal-samples"
  minimal_rate=$(rate $((first_ms + 1000)) $((first_ms + 1000 + watch_seconds * 1000)) "$work/minimal-samples")
  minimal_threads=$(tail -n1 "$work/minimal-samples" | cut -d' ' -f2)
  in_list idle "$loads" && echo "== game: wake-ups per second (context switches of all threads), threads"
  for server in "${slist[@]}"; do
    out=$work/game-$server-idle
    [ -s "$out/samples" ] || continue
    at() { sed -n "s/^$1 //p" "$out/marks"; }
    row=()
    for phase in idle-before play name table about idle-after; do
      case $phase in
      play) row+=("$(rate "$(at play-from)" "$(at game-end)" "$out/samples")") ;;
      *) if [ -n "$(at "$phase-from")" ]; then row+=("$(rate "$(at "$phase-from")" "$(at "$phase-to")" "$out/samples")"); else row+=(-); fi ;;
      esac
    done
    if [ "$server" = "${slist[0]}" ]; then
      printf "%-11s %7s %7s %7s %7s %7s %7s %7s\n" server "idle" play "name" table "about" "idle" "minimal"
      printf "%-11s %7s %7s %7s %7s %7s %7s %7s\n" "" before "" dialog "" box after "idle"
    fi
    printf "%-11s %7s %7s %7s %7s %7s %7s %7s\n" "$server" "${row[@]}" "$minimal_rate"
    # Which threads woke, per second, in each phase that woke at all.
    for phase in idle-before play name table idle-after about; do
      from=$(at "$phase-from") to=$(at "$phase-to")
      [ "$phase" = play ] && to=$(at game-end)
      [ -n "$from" ] && [ -n "$to" ] || continue
      who=$(awk -v a="$from" -v b="$to" '$1 > a && $1 <= b && $4 != "-" { n = split($4, t, ","); for (i = 1; i <= n; i++) { split(t[i], kv, ":"); w[kv[1]] += kv[2] } }
        END { for (k in w) if (w[k] * 1000 / (b - a) >= 0.05) printf "%.1f %s\n", w[k] * 1000 / (b - a), k }' "$out/samples" | sort -rg | head -n 4 | awk '{ printf "%s%s %s/s", (NR > 1 ? ", " : ""), $2, $1 }')
      [ -z "$who" ] || echo "  woke in $phase: $who"
    done
    idle_threads=$(awk -v a="$(at idle-before-from)" '$1 >= a { print $2; exit }' "$out/samples")
    game_threads=$(awk -v a="$(at play-from)" -v b="$(at game-end)" '$1 >= a && $1 <= b && $2 > m { m = $2 } END { print m + 0 }' "$out/samples")
    back=$(awk -v e="$(at game-end)" -v n="$idle_threads" '$1 >= e && $2 <= n { printf "back to %d %.1f s", n, ($1 - e) / 1000; f = 1; exit }
      $1 >= e { last = $1; k = $2 } END { if (!f) printf "still %d %.0f s", k, (last - e) / 1000 }' "$out/samples")
    echo "  threads on $server: $idle_threads idle (minimal window $minimal_threads, $(awk -v a="$idle_threads" -v b="$minimal_threads" 'BEGIN { printf "%.2fx", a / b }')), up to $game_threads during the game, $back after the game's end"
  done
  echo "== game: each pad lit on screen against the sound it plays (lit - tone, ms; the pad watcher looks every 2 ms)"
  printf "%-11s %-5s %7s %8s %8s %8s %8s %14s %s\n" server load flashes median min max "|max|" "within 10 ms" "(playback, answer, fanfare medians)"
  for server in "${slist[@]}"; do
    for cond in "${llist[@]}"; do
      f=$work/game-$server-$cond/flashes
      [ -s "$f" ] || continue
      awk '{ print $3 - $4 }' "$f" >"$f.off"
      read -r med lo hi _ < <(stats <"$f.off")
      count=$(wc -l <"$f.off")
      within=$(awk '$1 >= -10 && $1 <= 10 { k++ } END { print k + 0 }' "$f.off")
      kinds=$(for kind in playback answer fanfare; do
        awk -v k=$kind '$1 == k { print $3 - $4 }' "$f" | stats | awk '{ printf "%+.1f ", $1 }'
      done)
      awk -v s="$server" -v c="$cond" -v n="$count" -v m="$med" -v lo="$lo" -v hi="$hi" -v w="$within" -v k="$kinds" -v l="$(cat "$work/game-$server-$cond/load")" \
        'BEGIN { a = (-lo > hi ? -lo : hi); printf "%-11s %-5s %7d %+8.1f %+8.1f %+8.1f %8.1f %6d of %-5d (%s) load %s\n", s, c, n, m, lo, hi, a, w, n, substr(k, 1, length(k) - 1), l }'
    done
  done
  echo "  tones ${tone_ms[0]} ms (pads), fanfare $fanfare_ms ms"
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

if has sound; then
  echo "== sound: tests/bench/sound-latency.sh (load average $(load))"
  if [ -x "$bench/sound_bench" ]; then
    "$root/tests/bench/sound-latency.sh" "$bench/sound_bench" 4
  else
    echo "sound_bench is not built"
  fi
fi

if has region; then
  echo "== region"
  if [ -x "$bench/region_bench" ]; then
    "$bench/region_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
  else
    echo "region_bench is not built (build its target; it needs Google Benchmark)"
  fi
fi
echo "load average $(load) at the end, after $((SECONDS / 60)) min $((SECONDS % 60)) s"
