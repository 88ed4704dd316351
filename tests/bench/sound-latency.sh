#!/usr/bin/env bash
# Times synchronous sound plays on a real-time output: a PulseAudio null sink
# started in a throwaway HOME and reached through ALSA's pulse plugin.
#   tests/bench/sound-latency.sh [path/to/sound_bench] [plays per sound]
# It ends with the calls made while the server is stopped (SIGSTOP).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bench=${1:-$root/build/plain/tests/bench/sound_bench}
plays=${2:-8}
if [ ! -x "$bench" ]; then
  echo "sound-latency: $bench is not built (configure with -DQUORVEL_BENCHMARKS=ON)" >&2
  exit 2
fi
if ! command -v pulseaudio >/dev/null; then
  echo "sound-latency: pulseaudio is not installed (scripts/setup.sh installs it)" >&2
  exit 2
fi

tmp=$(mktemp -d)
pa=
cleanup() {
  if [ -n "$pa" ]; then
    # A server left stopped would never act on the SIGTERM.
    kill -CONT "$pa" 2>/dev/null || true
    kill "$pa" 2>/dev/null || true
    wait "$pa" 2>/dev/null || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT

mkdir -p "$tmp/home" "$tmp/run"
chmod 700 "$tmp/run"
export HOME=$tmp/home XDG_RUNTIME_DIR=$tmp/run
# norewinds=1: without it the null sink makes every drain about two seconds late.
pulseaudio -n \
  -L "module-null-sink sink_name=null rate=44100 norewinds=1" \
  -L "module-native-protocol-unix auth-anonymous=1" \
  --exit-idle-time=-1 --daemonize=no >"$tmp/pulseaudio.log" 2>&1 &
pa=$!
for _ in $(seq 200); do
  [ -S "$tmp/run/pulse/native" ] && break
  if ! kill -0 "$pa" 2>/dev/null; then
    echo "sound-latency: pulseaudio did not start:" >&2
    cat "$tmp/pulseaudio.log" >&2
    exit 1
  fi
  sleep 0.05
done
[ -S "$tmp/run/pulse/native" ] || { echo "sound-latency: pulseaudio opened no socket" >&2; exit 1; }

printf 'pcm.!default { type pulse }\nctl.!default { type pulse }\n' >"$tmp/asound.conf"
export ALSA_CONFIG_PATH=$tmp/asound.conf
"$bench" "$plays"

# The first play of a process, in fresh processes: bare, and with the output
# prepared at start-up as the game does.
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
"$bench" --stalled "$pa"
