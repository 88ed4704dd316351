#!/usr/bin/env bash
# Times synchronous sound plays on real-time outputs: a PulseAudio null sink
# and a PipeWire one (its own session: pipewire, wireplumber, pipewire-pulse),
# each started in a throwaway HOME by the end-to-end tests' helpers and
# reached through ALSA's pulse plugin.
#   tests/bench/sound-latency.sh [path/to/sound_bench] [plays per sound]
# Each server's part ends with the calls made while it is stopped (SIGSTOP;
# on PipeWire its pulse server).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bench=${1:-$root/build/plain/tests/bench/sound_bench}
plays=${2:-8}
if [ ! -x "$bench" ]; then
  echo "sound-latency: $bench is not built (configure with -DQUORVEL_BENCHMARKS=ON)" >&2
  exit 2
fi
for program in pulseaudio pipewire wireplumber pipewire-pulse; do
  command -v "$program" >/dev/null || { echo "sound-latency: $program is not installed (scripts/setup.sh installs it)" >&2; exit 2; }
done
bench=$(readlink -f "$bench")

for server in PulseAudio PipeWire; do
  (
    # shellcheck source=../e2e/lib.sh
    . "$root/tests/e2e/lib.sh"
    e2e_begin
    if [ $server = PipeWire ]; then
      e2e_pipewire
      stop=$pw_pulse
    else
      e2e_sound
      stop=${e2e_pids[-1]}
    fi
    printf 'pcm.!default { type pulse }\nctl.!default { type pulse }\n' >"$work/asound.conf"
    export ALSA_CONFIG_PATH=$work/asound.conf
    echo "== $server"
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
