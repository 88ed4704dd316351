# shellcheck shell=bash
# Sourced by the benchmarks after tests/e2e/lib.sh, with the game on screen
# and the pad watcher started (start_watch) on the pads at pad_x, pad_y.
#   timed_game FILE FANFARE-MS
# wins a Beginner game through clicks, from the start button on, and writes
# a line a flash to FILE: its kind (playback, answer, fanfare), the pad, how
# long it was seen lit and how long its sound lasts (${tone_ms[PAD]} for a
# pad's tone, FANFARE-MS for the fanfare).

timed_click() {  # a person moves onto a thing, rests a moment, and clicks
  local sx sy
  read -r sx sy <<<"$(e2e_at "$1" "$2")"
  xdotool mousemove "$sx" "$sy" sleep 0.1 click 1
}

timed_game() {
  local out=$1 fanfare=$2 k i p want shown wants
  step="start button"
  timed_click 214 119
  for k in 1 2 3 4 5 6 7 8 9; do
    step="round $k playback"
    shown=()
    for ((i = 0; i < k; i++)); do
      flash 5 || fail_in "playback showed ${#shown[@]} of $k pads"
      shown+=("$pad")
      echo "playback $pad $lit_ms ${tone_ms[pad]}" >>"$out"
    done
    step="round $k answer (${shown[*]})"
    for p in "${shown[@]}"; do
      timed_click "${pad_x[p]}" "${pad_y[p]}"
      flash 3 || fail_in "pad $p did not light after its click"
      [ "$pad" = "$p" ] || fail_in "a click on pad $p lit pad $pad"
      echo "answer $pad $lit_ms ${tone_ms[pad]}" >>"$out"
    done
  done
  step=fanfare
  wants=(0 1 3 2 0 1 3 2)
  if [ "$pad" = 0 ] && [ "$lit_ms" -gt 1500 ]; then
    # The last answer's light and the fanfare's first run into one.
    sed -i '$ s/^answer 0 \([0-9]*\) \(.*\)$/answer+fanfare 0 \1 '"$(awk -v a="${tone_ms[0]}" -v b="$fanfare" 'BEGIN { print a + b }')"'/' "$out"
    wants=("${wants[@]:1}")
  fi
  for want in "${wants[@]}"; do
    flash 5 || fail_in "no flash where pad $want was due"
    [ "$pad" = "$want" ] || fail_in "pad $pad lit where pad $want was due"
    echo "fanfare $pad $lit_ms $fanfare" >>"$out"
  done
}
