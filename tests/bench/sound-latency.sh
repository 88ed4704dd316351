#!/usr/bin/env bash
# Sound on real-time outputs: a PulseAudio null sink and a PipeWire one (its
# own session: pipewire, wireplumber, pipewire-pulse), each started in a
# throwaway HOME by the end-to-end tests' helpers and reached through ALSA's
# pulse plugin.
#   tests/bench/sound-latency.sh [-s STAGES] [-n PLAYS] [-g GAMES] [-a SERVERS]
#                                [-L LOADS] [-r] [-p] [BUILD-DIR | path/to/sound_bench]
#   plays  sound_bench: how long synchronous plays block against the sound's
#          length, the first play of a process, and the calls made while the
#          server is stopped (SIGSTOP; on PipeWire its pulse server)
#   game   whole Beginner games of the real program on a virtual X server,
#          played through X input as tests/e2e/play.sh plays them: how long
#          each pad stays lit on screen (the pad watcher of tests/e2e/XWatch.cpp,
#          which looks every 2 ms) against the sound it plays, on an idle
#          machine and with every core busy (stress-ng --cpu 0); the process's
#          wake-ups (context switches of all its threads, from
#          /proc/PID/task/*/status) while the name dialog waits, once its caret
#          rests, and its threads before the game and after its end
# STAGES plays,game (both); SERVERS pulseaudio,pipewire (both); LOADS idle,busy
# (both); PLAYS per sound (8); GAMES per server and load (1). With -r the X
# server, the pad watcher and the sound server run round-robin real-time
# (chrt -r 20): with every core busy, what looks at the game is then not
# late itself, and what is measured is the game's own lateness.
# With -p the game may not raise any priority (CAP_SYS_NICE dropped; no
# RealtimeKit or portal answers here): a desktop that grants nothing.
# SOUND_LATENCY_KEEP=1 keeps each game's flashes (its folder is named at the
# start).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
stages=plays,game
plays=8
games=1
servers=pulseaudio,pipewire
loads=idle,busy
raise_tools=
no_priority=
while getopts "s:n:g:a:L:rp" opt; do
  case $opt in
    s) stages=$OPTARG ;;
    n) plays=$OPTARG ;;
    g) games=$OPTARG ;;
    a) servers=$OPTARG ;;
    L) loads=$OPTARG ;;
    r) raise_tools=1 ;;
    p) no_priority=1 ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
# The older form: the bench program and the plays per sound.
if [ $# -gt 0 ] && [ -f "$1" ]; then
  bench=$1
  build=$(cd "$(dirname "$1")/../.." && pwd)
  [ $# -gt 1 ] && plays=$2
else
  build=${1:-$root/build/plain}
  bench=$build/tests/bench/sound_bench
fi
has() { [[ ",$stages," == *",$1,"* ]]; }
for program in pulseaudio pipewire wireplumber pipewire-pulse; do
  command -v "$program" >/dev/null || { echo "sound-latency: $program is not installed (scripts/setup.sh installs it)" >&2; exit 2; }
done
IFS=, read -r -a slist <<<"$servers"
IFS=, read -r -a llist <<<"$loads"

if has plays; then
  if [ ! -x "$bench" ]; then
    echo "sound-latency: $bench is not built (configure with -DQUORVEL_BENCHMARKS=ON)" >&2
    exit 2
  fi
  bench=$(readlink -f "$bench")
  for server in "${slist[@]}"; do
    (
      # shellcheck source=../e2e/lib.sh
      . "$root/tests/e2e/lib.sh"
      e2e_begin
      if [ "$server" = pipewire ]; then
        e2e_pipewire
        stop=$pw_pulse
      else
        e2e_sound
        stop=${e2e_pids[-1]}
      fi
      printf 'pcm.!default { type pulse }\nctl.!default { type pulse }\n' >"$work/asound.conf"
      export ALSA_CONFIG_PATH=$work/asound.conf
      echo "== $server: sound_bench"
      "$bench" "$plays"

      # The first play of a process, in fresh processes: bare, and with the
      # output prepared at start-up as the game does.
      runs=10
      echo
      echo "first pad tone (460 ms) of a process, after a start-up pause, over $runs processes: mean (min..max)"
      for mode in --first --first-prepared; do
        for _ in $(seq "$runs"); do "$bench" "$mode"; done |
          awk -v mode="$mode" '
            function acc(i, v) { s[i] += v; if (n == 0 || v < lo[i]) lo[i] = v; if (n == 0 || v > hi[i]) hi[i] = v }
            { acc(1, $1); acc(2, $2); n++ }
            END {
              printf "  %-10s blocking %6.1f (%6.1f..%6.1f)  overshoot %5.1f (%5.1f..%5.1f)\n", mode == "--first" ? "bare:" : "prepared:", s[1] / n, lo[1], hi[1], s[2] / n, lo[2], hi[2]
            }'
      done

      echo
      "$bench" --stalled "$stop"
      echo
    )
  done
fi

if has game; then
  quorvel=$build/app/Quorvel
  xwatch=$build/tests/e2e/xwatch
  for tool in "$quorvel" "$xwatch"; do
    [ -x "$tool" ] || { echo "sound-latency: no $tool (build $build first)" >&2; exit 2; }
  done
  quorvel=$(readlink -f "$quorvel")
  xwatch=$(readlink -f "$xwatch")
  if [[ ",$loads," == *,busy,* ]] && ! command -v stress-ng >/dev/null; then
    echo "sound-latency: stress-ng is not installed (scripts/setup.sh installs it)" >&2
    exit 2
  fi
  # wave_ms WAVE: the length of a PCM wave's data in ms.
  wave_ms() {
    od -An -v -tu4 -j 28 -N 4 "$1" | awk -v size="$(($(stat -c %s "$1") - 44))" '{ printf "%.2f\n", size * 1000 / $1 }'
  }
  tone_ms=()
  for name in 157-tone-top-left 156-tone-top-right 154-tone-bottom-left 155-tone-bottom-right 164-fanfare; do
    tone_ms+=("$(wave_ms "$root/res/sounds/$name.wav")")
  done
  results=$(mktemp -d)
  [ -n "${SOUND_LATENCY_KEEP:-}" ] && echo "sound-latency: results kept in $results" >&2
  [ -n "${SOUND_LATENCY_KEEP:-}" ] || trap 'rm -rf "$results"' EXIT
  for server in "${slist[@]}"; do
    for load in "${llist[@]}"; do
      for g in $(seq "$games"); do
        out=$results/$server-$load-$g
        mkdir -p "$out"
        (
          # shellcheck source=../e2e/lib.sh
          . "$root/tests/e2e/lib.sh"
          # shellcheck source=timed-game.sh
          . "$root/tests/bench/timed-game.sh"
          e2e_begin
          e2e_x
          if [ "$server" = pipewire ]; then e2e_pipewire; else e2e_sound; fi
          # -r: what looks at the game (the X server, the pad watcher) and the
          # sound server run round-robin real-time, above the load.
          tools=("${e2e_pids[@]}")
          case_="game on $server, $load"
          step=start-up
          pad_x=(137 360 137 360)
          pad_y=(137 137 360 360)
          switches() { cat /proc/"$gpid"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { s += $2 } END { print s + 0 }'; }
          threads() { ls /proc/"$gpid"/task | wc -l; }
          # A table there already: a won game asks for the name at once.
          head -c 1280 /dev/zero >"$work/cwd/scores.dat"
          if [ -n "$no_priority" ]; then
            ulimit -r 0 -e 0
            [ "$(id -u)" = 0 ] && e2e_as=(setpriv --bounding-set=-sys_nice --)
          fi
          e2e_game "$quorvel"
          sleep 1
          echo "$(threads)" >"$out/threads-idle"
          if [ "$load" = busy ]; then
            stress-ng --cpu 0 --timeout 900 --quiet &
            e2e_started $!
            sleep 2
          fi
          echo "$(cut -d' ' -f1 /proc/loadavg)" >"$out/load"
          start_watch
          if [ -n "$raise_tools" ]; then
            for pid in "${tools[@]}" "${e2e_pids[-1]}"; do chrt -a -r -p 20 "$pid"; done
          fi
          timed_game "$out/flashes" "${tone_ms[4]}"
          ended=$(date +%s%3N)
          # The threads' policies and nice levels as the last sound ends
          # (the sound thread is still there).
          ps -L -o cls=,ni=,rtprio= -p "$gpid" | awk '{ print $1 ($1 == "TS" ? " nice " $2 : " " $3) }' | sort | uniq -c |
            awk '{ printf "%s%s x%s", (NR > 1 ? ", " : ""), $2 " " $3 " " $4, $1 }' >"$out/sched"
          exec 5<&-
          step="name dialog"
          dlg=$(wait_window '^Input$' 10) || fail_in "it did not appear"
          # Threads each 100 ms until they are back to the idle count (5 s at most).
          want=$(cat "$out/threads-idle")
          for _ in $(seq 50); do
            [ "$(threads)" -le "$want" ] && break
            sleep 0.1
          done
          echo "$(threads) $(($(date +%s%3N) - ended))" >"$out/threads-after"
          # The dialog's wake-ups once its caret rests (five seconds after
          # the last key), the pointer resting.
          sleep 6
          a=$(switches)
          sleep 3
          b=$(switches)
          echo "$(((b - a) / 3))" >"$out/wakeups"
          xdotool key Escape
          wait_gone "$dlg" 5 || true
        ) || echo "  (the game on $server, $load did not run to its end: what it reached is counted)"
      done
    done
  done

  stats() {
    sort -g | awk '{ v[NR] = $1 } function q(p,  k) { k = int(p * (NR - 1) + 1.5); return v[k] }
      END { if (NR) printf "%s %s %s\n", q(0.5), v[1], v[NR]; else print "- - -" }'
  }
  echo "== game: each pad lit on screen against the sound it plays (lit - tone, ms), whole Beginner games"
  printf "%-11s %-5s %5s %7s %7s %7s %13s %9s %9s %9s  %s\n" server load flashes median min max "within 10 ms" playback answer fanfare "load average"
  for server in "${slist[@]}"; do
    for load in "${llist[@]}"; do
      cat "$results/$server-$load-"*/flashes 2>/dev/null >"$results/f" || true
      [ -s "$results/f" ] || continue
      awk '{ print $3 - $4 }' "$results/f" >"$results/off"
      read -r med lo hi < <(stats <"$results/off")
      count=$(wc -l <"$results/off")
      within=$(awk '$1 >= -10 && $1 <= 10 { k++ } END { print k + 0 }' "$results/off")
      kinds=()
      for kind in playback answer fanfare; do
        kinds+=("$(awk -v k=$kind '$1 == k { print $3 - $4 }' "$results/f" | stats | awk '{ printf "%+.1f", $1 }')")
      done
      printf "%-11s %-5s %5d %+7.1f %+7.1f %+7.1f %6d of %-4d %9s %9s %9s  %s\n" "$server" "$load" "$count" "$med" "$lo" "$hi" "$within" "$count" \
        "${kinds[@]}" "$(cat "$results/$server-$load-"*/load | tr '\n' ' ')"
    done
  done
  echo "  (playback, answer, fanfare: the medians of each kind; tones ${tone_ms[0]} ms, fanfare ${tone_ms[4]} ms)"
  for out in "$results"/*-*-*; do
    [ -s "$out/sched" ] && echo "  the game's threads at its last sound, ${out##*/}: $(cat "$out/sched")"
  done
  echo "== game: threads and wake-ups around the name dialog after a won game (idle machine)"
  for server in "${slist[@]}"; do
    for out in "$results/$server-idle-"*; do
      [ -s "$out/wakeups" ] || continue
      read -r after ms <"$out/threads-after"
      echo "  $server: threads $(cat "$out/threads-idle") before the game, $after at $ms ms after the game's last flash; wake-ups per second while the name dialog waits (seconds 7 to 9): $(cat "$out/wakeups")"
    done
  done
fi
