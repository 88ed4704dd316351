#!/usr/bin/env bash
# The first paint of the dialogs on the real executable, through real X
# input only: each dialog is opened from the board's menu, the pointer is
# moved off it, and its pixels are read from the screen as they first show,
# before anything else touches it.
#   paint.sh CASE PATH-TO-QUORVEL [WINDOW-MANAGER]
# Cases:
#   about     the two links stand on the dialog's colour (not on black); the
#             labels and the dialog's ground are one colour, the button face
#   question  the mail question's group title sits on its frame line, set in
#             from the frame's end; its radio buttons, its check box and the
#             dialog's ground are the button face
#   scores    the high scores: the dialog's ground is the button face
set -euo pipefail
case_=$1
exe=$(readlink -f "$2")
wm=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
. "$here/lib.sh"

pad="137 360"  # bottom-left pad
step=setup

# menu_item KEYS...: a right click on a pad, then the keys to the menu; the
# pointer then goes to the screen's corner, away from every dialog.
menu_item() {
  local sx sy
  read -r sx sy <<<"$(e2e_at $pad)"
  xdotool mousemove "$sx" "$sy" sleep 0.2 click 3 sleep 0.6 key "$@"
  xdotool mousemove 0 0
}

# first_paint TITLE: waits for the dialog, then writes its client area as
# raw RGB to $work/shot.rgb and its size and place to $work/shot.txt.
first_paint() {
  local id x y w h
  id=$(wait_window "$1" 10) || fail_in "no window $1 showed"
  sleep 0.4
  read -r x y w h < <(xwininfo -id "$id" |
    awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
  import -window root -crop "${w}x${h}+${x}+${y}" -depth 8 "rgb:$work/shot.rgb" 2>/dev/null ||
    fail_in "no screenshot"
  echo "$w $h" >"$work/shot.txt"
  dialog=$id
}

# check CHECKS...: runs the checks (below) on the shot; each names its
# pixels in dialog units of the template, as the dialog's controls are
# placed (x * 6 / 4, y * 13 / 8).
check() {
  /usr/bin/python3 - "$work/shot.rgb" "$(cat "$work/shot.txt")" "$@" <<'PY' || fail_in "the first paint is wrong"
import sys
path, size = sys.argv[1], sys.argv[2].split()
w, h = int(size[0]), int(size[1])
data = open(path, "rb").read()
FACE, SHADOW = (212, 208, 200), (128, 128, 128)
def px(x, y):
    i = 3 * (y * w + x)
    return tuple(data[i:i + 3])
def hexof(c):
    return "#%02X%02X%02X" % c
def box(x, y, cx, cy):  # dialog units to a pixel rectangle
    l, t = round(x * 6 / 4), round(y * 13 / 8)
    return l, t, round((x + cx) * 6 / 4), round((y + cy) * 13 / 8)
def dark(c):
    return max(c) < 100
problems = []
for area in sys.argv[3:]:
    kind, *nums = area.split(":")
    x, y, cx, cy = (int(n) for n in nums[0].split(","))
    l, t, r, b = box(x, y, cx, cy)
    pixels = [px(i, j) for j in range(t, min(b, h)) for i in range(l, min(r, w))]
    if kind == "ground":
        # Every pixel of the area is the button face.
        others = {}
        for c in pixels:
            if c != FACE:
                others[c] = others.get(c, 0) + 1
        if others:
            worst = sorted(others.items(), key=lambda kv: -kv[1])[:3]
            problems.append("%s: %s, not only %s" % (area, ", ".join("%s x%d" % (hexof(c), n) for c, n in worst), hexof(FACE)))
    elif kind == "label":
        # Most of its pixels are its ground, the button face, and none is black.
        count = {}
        for c in pixels:
            count[c] = count.get(c, 0) + 1
        most = max(count, key=count.get)
        if most != FACE:
            problems.append("%s stands on %s, not %s" % (area, hexof(most), hexof(FACE)))
        if count.get((0, 0, 0), 0) > len(pixels) // 4:
            problems.append("%s is black at %d of %d pixels" % (area, count[(0, 0, 0)], len(pixels)))
    elif kind == "title":
        # The frame's top line, at the box's left end, runs through the
        # title's ink, which starts a little in from that end.
        line = next((j for j in range(t, t + 20) if px(l, j) == SHADOW), None)
        ink = [(i, j) for j in range(t, t + 20) for i in range(l, r) if dark(px(i, j))]
        if line is None:
            problems.append("%s: no frame line at its left end" % area)
        elif not ink:
            problems.append("%s: no title" % area)
        else:
            top, bottom, left = min(j for _, j in ink), max(j for _, j in ink), min(i for i, _ in ink)
            if not top < line < bottom:
                problems.append("%s: the title (rows %d..%d) is not on the frame line (row %d)" % (area, top, bottom, line))
            if left < l + 6:
                problems.append("%s: the title starts at %d, flush with the frame's end at %d" % (area, left, l))
if problems:
    sys.exit("\n".join(problems))
PY
}

e2e_begin
e2e_x "$wm"
e2e_desktop
export LANG=en_US.UTF-8
mkdir -p "$XDG_CONFIG_HOME/Merovix"
# A mail program that is there, so that the question is asked.
printf '[Mail]\nProgram=/bin/true\n' >"$XDG_CONFIG_HOME/Merovix/Quorvel.ini"
head -c 1280 /dev/zero >"$work/cwd/scores.dat"
step="start-up"
e2e_game "$exe"
sleep 0.5

case "$case_" in
about)
  step="the about box"
  menu_item Up Return
  first_paint '^About Quorvel\.\.\.$'
  # The links (fitted to their texts, so only their left parts), the
  # labels, and the ground between and around them.
  check label:108,140,60,8 label:108,151,50,8 label:40,140,31,8 label:40,151,44,8 label:40,162,65,8 \
    label:40,14,77,8 ground:4,134,30,36 ground:175,160,60,12 ground:4,8,6,120 ground:225,8,12,146 \
    ground:10,190,80,20
  xdotool key Escape
  ;;
question)
  step="the mail question"
  menu_item s
  first_paint '^Question\.\.\.$'
  check title:1,2,182,61 label:19,16,143,10 label:19,30,72,10 label:60,49,65,10 \
    ground:4,14,12,40 ground:165,14,15,40 ground:4,42,54,6
  xdotool key Escape
  ;;
scores)
  step="the high scores"
  menu_item v
  first_paint '^Best results in'
  check ground:4,8,10,86 ground:176,8,8,86
  xdotool key Return
  ;;
*) fail "unknown case $case_" ;;
esac
wait_gone "$dialog" 5 || fail_in "the dialog did not close"

step="afterwards"
e2e_alive || fail_in "the game ended"
echo "1 passed, 0 failed"
