#!/usr/bin/env bash
# Proves the game on a clean Debian 12 or 13 made by debootstrap in a scratch folder.
# Run by hand as root; it needs the package mirror and takes minutes.
#   tests/packaging/clean-debian.sh [--suite SUITE] [--build-dir DIR] [--keep]
#       builds the .deb (on the host when it runs SUITE, else in a fresh SUITE
#       of its own that gets the project's build packages), installs it with
#       apt-get on a minimal SUITE (as the README says, and again without
#       recommended packages), starts the game as the desktop entry says, as
#       a fresh user on an Xvfb of the host, and quits it;
#       desktop-file-validate, appstreamcli and lintian of the building system
#       judge the package and what it installs
#   tests/packaging/clean-debian.sh --readme [--suite SUITE] [--as-user] [--sanitize] [--keep]
#       clones the repository's main branch into a fresh SUITE that has
#       only git added, and runs the README's test and start commands there,
#       as root or, with --as-user, as a user whom sudo lets install; with
#       --sanitize the tests are those of the sanitizer build
# SUITE is bookworm (Debian 12, the default) or trixie (Debian 13).
# Environment: QUORVEL_MIRROR (default: the host's Debian mirror),
# QUORVEL_DEBOOTSTRAP_CACHE (default: build/debootstrap-cache), where the
# downloaded base system is kept as a tarball for the next run (delete it to refresh),
# QUORVEL_README_LOG (default: in the scratch folder), the test command's output.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
mode=package
suite=bookworm
build=
keep=
as_user=
test_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build=$(realpath -m "$2"); shift 2 ;;
    --suite) suite=${2:-}; shift 2 || shift ;;
    --readme) mode=readme; shift ;;
    --keep) keep=1; shift ;;
    --as-user) as_user=1; shift ;;
    --sanitize) test_args=(--sanitize); shift ;;
    *) echo "usage: $0 [--suite bookworm|trixie] [--build-dir DIR] [--readme [--as-user] [--sanitize]] [--keep]" >&2; exit 2 ;;
  esac
done
case "$suite" in
  bookworm | trixie) ;;
  *) echo "FAIL: --suite is bookworm or trixie, not '$suite'" >&2; exit 2 ;;
esac
build=${build:-$repo/build/clean-debian}
[ "$(id -u)" -eq 0 ] || { echo "FAIL: needs root (debootstrap, chroot, mounts)" >&2; exit 2; }

# The host's own Debian mirror, as apt has it.
host_mirror() {
  grep -rhoE '(URIs:|^deb)[[:space:]]+[^[:space:]]+/debian/?([[:space:]]|$)' /etc/apt/sources.list /etc/apt/sources.list.d/ 2>/dev/null |
    awk '{print $2}' | grep -v -- '-security' | head -n1 || true
}
mirror=${QUORVEL_MIRROR:-$(host_mirror)}
mirror=${mirror:-http://deb.debian.org/debian}
cache=${QUORVEL_DEBOOTSTRAP_CACHE:-$repo/build/debootstrap-cache}

failures=0
pass() { echo "PASS: $*"; }
failed() { echo "FAIL: $*"; failures=$((failures + 1)); }
note() { echo "---- $*"; }

# Everything started or mounted is undone by the trap, last first.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-debian.XXXXXX")
root=$scratch/root
display=
mounts=()
pids=()

forget() {  # forget PID: it has been waited for already
  local kept=() p
  for p in "${pids[@]}"; do [ "$p" = "$1" ] || kept+=("$p"); done
  pids=("${kept[@]}")
}

chroot_pids() {  # processes whose root is a chroot of ours
  local p r
  for p in /proc/[0-9]*; do
    r=$(readlink "$p/root" 2>/dev/null) || continue
    case "$r" in "$scratch"/*) echo "${p#/proc/}" ;; esac
  done
  return 0
}

# Ends what still runs in the chroots and unmounts their file systems.
teardown_chroots() {
  local i p
  for p in $(chroot_pids); do kill -9 "$p" 2>/dev/null || true; done
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" || true
  done
  mounts=()
}

cleanup() {
  local rc=$? i
  set +e
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null
    wait "${pids[i]}" 2>/dev/null
  done
  teardown_chroots
  # Nothing may still be mounted below the scratch folder before it goes.
  if findmnt -rn -o TARGET | grep -q "^$scratch/"; then
    echo "FAIL: still mounted, $scratch left in place:" >&2
    findmnt -rn -o TARGET | grep "^$scratch/" >&2
    rc=1
  elif [ -n "$keep" ]; then
    echo "---- kept $scratch"
  else
    rm -rf --one-file-system "$scratch"
  fi
  exit "$rc"
}
trap cleanup EXIT
trap 'echo "FAIL: interrupted"; exit 130' INT TERM

# Host tools: the project's own list, and debootstrap for this script alone.
"$repo/scripts/setup.sh"
if ! command -v debootstrap >/dev/null; then
  note "installing debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null
fi

# bootstrap VARIANT: a fresh $suite in $root, from the cached tarball when there is one.
bootstrap() {
  local tarball=$cache/$suite-$1.tgz variant=()
  [ "$1" = default ] || variant=(--variant="$1")
  mkdir -p "$cache"
  if [ ! -s "$tarball" ]; then
    note "downloading the $1 base system from $mirror into $tarball"
    debootstrap "${variant[@]}" --make-tarball="$tarball.part" "$suite" "$scratch/download" "$mirror" \
      >"$scratch/debootstrap-download.log" 2>&1 || { tail -n 20 "$scratch/debootstrap-download.log"; failed "debootstrap download"; exit 1; }
    mv "$tarball.part" "$tarball"
    rm -rf --one-file-system "$scratch/download"
  fi
  note "debootstrap ${variant[*]:-(required and important packages)} $suite into $root"
  debootstrap "${variant[@]}" --unpack-tarball="$tarball" "$suite" "$root" "$mirror" \
    >"$scratch/debootstrap.log" 2>&1 || { tail -n 20 "$scratch/debootstrap.log"; failed "debootstrap"; exit 1; }
  # The same suites a freshly installed machine has.
  cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror $suite main
deb $mirror $suite-updates main
deb ${mirror%/debian}/debian-security $suite-security main
EOF
  # No daemon of an installed package starts inside the chroot.
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod 755 "$root/usr/sbin/policy-rc.d"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
}

mount_in() {  # mount_in TARGET MOUNT-ARGS...
  local target=$root$1
  shift
  mkdir -p "$target"
  mount "$@" "$target"
  mounts+=("$target")
}

mount_system() {
  mount_in /proc -t proc proc
  mount_in /sys -t sysfs sysfs
  mount_in /dev --bind /dev
  mount_in /dev/pts --bind /dev/pts
  mount_in /dev/shm -t tmpfs -o mode=1777,nosuid,nodev shm
}

in_root() { chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }

# An Xvfb on the host, once; the chroot sees its socket.
start_x() {
  if [ -z "$display" ]; then
    Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1024x768x24 3>"$scratch/display" 2>"$scratch/xvfb.log" &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.05; done
    [ -s "$scratch/display" ] || { failed "Xvfb did not start: $(cat "$scratch/xvfb.log")"; exit 1; }
    display=":$(head -n1 "$scratch/display")"
  fi
}

wait_board() {  # wait_board PID SECONDS: sets $wid
  wid=
  for _ in $(seq $(($2 * 10))); do
    wid=$(DISPLAY=$display xdotool search --onlyvisible --name '^Quorvel 1\.0\.0\.2$' 2>/dev/null | head -n1) || true
    [ -n "$wid" ] && return 0
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# quit_game PID WHAT: Esc on the board, Return on the question; the process ends with 0.
quit_game() {
  local box rc
  DISPLAY=$display xdotool mousemove 512 200 windowfocus --sync "$wid" 2>/dev/null || true
  DISPLAY=$display xdotool key Escape
  box=$(DISPLAY=$display timeout 10 xdotool search --sync --onlyvisible --name '^Question$' 2>/dev/null | head -n1) || true
  if [ -z "$box" ]; then failed "$2: Esc brought no quit question"; return; fi
  pass "$2: Esc asks the quit question"
  sleep 0.3
  DISPLAY=$display xdotool windowfocus --sync "$box" 2>/dev/null || true
  DISPLAY=$display xdotool key Return
  for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$1" 2>/dev/null; then failed "$2: Yes did not end the game"; return; fi
  rc=0
  wait "$1" || rc=$?
  if [ "$rc" -eq 0 ]; then pass "$2: Yes ends the game with exit status 0"; else failed "$2: the game ended with exit status $rc"; fi
}

# The package is built by the Debian it is for: on the host when that is the
# suite, else in a fresh system of the suite with the project's build packages.
host_suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
tools=()      # how lintian and the validators run: on the host, or (in_root) in the builder
tools_out=    # where the package lies for them

package_run() {
  local debs
  if [ "$suite" = "$host_suite" ]; then
    note "building the package in $build"
    cmake -S "$repo" -B "$build" -G Ninja -DQUORVEL_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQUORVEL_TESTS=OFF -DQUORVEL_BENCHMARKS=OFF >"$scratch/configure.log" 2>&1 ||
      { cat "$scratch/configure.log"; failed "cmake configure"; exit 1; }
    cmake --build "$build" >"$scratch/build.log" 2>&1 || { tail -n 30 "$scratch/build.log"; failed "build"; exit 1; }
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
      { cat "$scratch/cpack.log"; failed "cpack -G DEB"; exit 1; }
    tools_out=$scratch/out
  else
    root=$scratch/root-build
    bootstrap minbase
    mount_system
    # The work tree as it is, read-only, as the host build would see it.
    mount_in /src --bind "$repo"
    mount -o remount,bind,ro "$root/src"
    note "scripts/setup.sh on the building $suite"
    in_root apt-get update -q >"$scratch/apt-update.log" 2>&1 || { cat "$scratch/apt-update.log"; failed "apt-get update in the builder"; exit 1; }
    in_root /src/scripts/setup.sh >"$scratch/setup-build.log" 2>&1 || { tail -n 30 "$scratch/setup-build.log"; failed "scripts/setup.sh on $suite"; exit 1; }
    note "building the package on $suite in $root/build"
    in_root cmake -S /src -B /build -G Ninja -DQUORVEL_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQUORVEL_TESTS=OFF -DQUORVEL_BENCHMARKS=OFF >"$scratch/configure.log" 2>&1 ||
      { cat "$scratch/configure.log"; failed "cmake configure on $suite"; exit 1; }
    in_root nice -n 10 cmake --build /build >"$scratch/build.log" 2>&1 || { tail -n 30 "$scratch/build.log"; failed "build on $suite"; exit 1; }
    in_root cpack -G DEB --config /build/CPackConfig.cmake -B /out >"$scratch/cpack.log" 2>&1 ||
      { cat "$scratch/cpack.log"; failed "cpack -G DEB on $suite"; exit 1; }
    mkdir -p "$scratch/out"
    cp "$root"/out/quorvel_*.deb "$scratch/out/"
    tools=(in_root)
    tools_out=/out
  fi
  if grep -qi 'warning' "$scratch/configure.log" "$scratch/build.log"; then
    failed "the build on $suite warns"; grep -hi 'warning' "$scratch/configure.log" "$scratch/build.log" | head -n 20
  fi
  debs=("$scratch"/out/quorvel_*.deb)
  [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { failed "cpack made ${#debs[@]} packages"; exit 1; }
  local deb=${debs[0]} name
  name=$(basename "$deb")
  pass "cpack -G DEB built $name on $suite"
  dpkg-deb -f "$deb" Package Version Architecture Depends Recommends Section | sed 's/^/     /'

  note "lintian"
  local report
  report=$("${tools[@]}" lintian --tag-display-limit 0 "$tools_out/$name" 2>&1) || true
  [ -n "$report" ] && printf '%s\n' "$report" | sed 's/^/     /'
  if printf '%s\n' "$report" | grep -q '^[EW]: '; then failed "lintian reports errors or warnings"; else pass "lintian: no errors and no warnings"; fi

  # What the package installs, judged by the tools of the Debian it is for.
  local files=$tools_out/files out
  "${tools[@]}" dpkg-deb -x "$tools_out/$name" "$files"
  local desktop=$files/usr/share/applications/quorvel.desktop
  local metainfo=$files/usr/share/metainfo/com.merovix.Quorvel.metainfo.xml
  if out=$("${tools[@]}" desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ]; then pass "desktop-file-validate $(basename "$desktop")"
  else failed "desktop-file-validate: $out"; fi
  if out=$("${tools[@]}" appstreamcli validate --no-net "$metainfo" 2>&1); then pass "appstreamcli validate --no-net $(basename "$metainfo")"
  else failed "appstreamcli validate: $out"; fi
  printf '%s\n' "$out" | sed 's/^/     /'
  [ ${#tools[@]} -eq 0 ] || teardown_chroots

  # As the README says, and without the recommended packages, which minimal
  # systems leave out: the game must start from its dependencies alone.
  install_and_start 1 "$deb"
  install_and_start 2 "$deb" --no-install-recommends
}

# install_and_start N DEB [APT-OPTION]: a fresh minimal $suite gets
# the package by apt-get install, and its desktop entry starts the game.
install_and_start() {
  root=$scratch/root-$1
  local deb=$2 opts=("${@:3}") how
  how="apt-get install -y ${opts[*]:+${opts[*]} }./$(basename "$deb")"
  bootstrap minbase
  mount_system
  cp "$deb" "$root/tmp/"
  note "$how on the clean system"
  in_root apt-get update -q >"$scratch/apt-update.log" 2>&1 || { cat "$scratch/apt-update.log"; failed "apt-get update in the chroot"; exit 1; }
  local rc=0
  in_root sh -c 'cd /tmp && exec apt-get install -y "$@" ./quorvel_*.deb' sh "${opts[@]}" >"$scratch/apt-install-$1.log" 2>&1 || rc=$?
  # What apt pulls in: the lists of new and recommended packages it prints.
  sed -n '/^The following \(additional\|NEW\) packages/,/^[0-9]* upgraded/p' "$scratch/apt-install-$1.log" | sed 's/^/     /'
  if [ "$rc" -ne 0 ]; then tail -n 30 "$scratch/apt-install-$1.log"; failed "$how (exit $rc)"; teardown_chroots; return 0; fi
  pass "$how on a clean $suite"
  local broken
  broken=$(in_root apt-get check 2>&1) || { failed "apt-get check: $broken"; }

  local desktop=$root/usr/share/applications/quorvel.desktop
  [ -f "$desktop" ] || { failed "the package installed no /usr/share/applications/quorvel.desktop"; teardown_chroots; return 0; }

  # The launch a menu makes: the entry's Exec, without field codes, found in
  # the session's PATH, in the entry's Path or else the user's home.
  local exec path wmclass
  entry_key() { sed -n '/^\[Desktop Entry\]/,/^\[/{s/^'"$1"'=//p}' "$desktop" | head -n1; }
  exec=$(entry_key Exec | sed -e 's/ *%[fFuUdDnNickvm]//g' -e 's/%%/%/g')
  path=$(entry_key Path)
  wmclass=$(entry_key StartupWMClass)
  [ -n "$exec" ] || { failed "the desktop entry has no Exec"; exit 1; }
  note "desktop entry: Exec=$exec Path=${path:-(none: home)} StartupWMClass=$wmclass"

  in_root useradd -m -s /bin/bash player
  local uid
  uid=$(in_root id -u player)
  mkdir -p "$root/run/user/$uid"
  in_root chown player:player "/run/user/$uid"
  chmod 700 "$root/run/user/$uid"
  start_x
  mount_in /tmp/.X11-unix --bind /tmp/.X11-unix
  local found
  found=$(in_root runuser -l player -c "command -v ${exec%% *}") || true
  if [ -n "$found" ]; then pass "Exec=${exec%% *} is found in a login session's PATH: $found"
  else failed "Exec=${exec%% *} is not in a login session's PATH"; fi

  note "starting it as the menu does, as user player with a fresh HOME, on $display"
  local what="the menu's start after $how"
  local dir=${path:-\$HOME}
  in_root runuser -l player -c "export DISPLAY=$display XDG_RUNTIME_DIR=/run/user/$uid; cd \"$dir\" && exec $exec" \
    >"$scratch/game-$1.log" 2>&1 &
  local gpid=$!
  pids+=("$gpid")
  if wait_board "$gpid" 60; then
    pass "$what: the board window 'Quorvel 1.0.0.2' appears"
  else
    local state="still runs"
    kill -0 "$gpid" 2>/dev/null || state="has ended"
    failed "$what: no board window within 60 s (the game $state; its output: $(tail -n 5 "$scratch/game-$1.log"))"
    teardown_chroots
    wait "$gpid" 2>/dev/null || true
    forget "$gpid"
    return 0
  fi
  local class
  class=$(DISPLAY=$display xprop -id "$wid" WM_CLASS 2>/dev/null | sed -n 's/.*= "\(.*\)", "\(.*\)"$/\2/p')
  if [ -n "$wmclass" ] && [ "$class" = "$wmclass" ]; then pass "the window's WM_CLASS class '$class' matches StartupWMClass"
  else failed "the window's WM_CLASS class is '$class', StartupWMClass is '$wmclass'"; fi
  local cwd
  cwd=$(readlink "/proc/$(chroot_game_pid)/cwd" 2>/dev/null) || true
  [ -n "$cwd" ] && note "the game runs in ${cwd#"$root"}"
  sleep 0.5
  quit_game "$gpid" "$what"
  forget "$gpid"
  if [ -f "$root/home/player/.config/Merovix/Quorvel.ini" ]; then pass "the settings are in the fresh home: ~/.config/Merovix/Quorvel.ini"
  else failed "no settings in ~/.config/Merovix/Quorvel.ini of the fresh home"; fi
  if [ -s "$scratch/game-$1.log" ]; then note "game output:"; sed 's/^/     /' "$scratch/game-$1.log"; fi
  local left
  left=$(chroot_pids | tr '\n' ' ')
  if [ -z "$left" ]; then pass "no process is left in the chroot"; else failed "processes left in the chroot: $left"; fi
  teardown_chroots
}

# The game's own process below the runuser shell, for its working directory.
chroot_game_pid() {
  local p
  for p in $(chroot_pids); do
    [ "$(readlink "/proc/$p/exe" 2>/dev/null)" = "$root/usr/games/Quorvel" ] && { echo "$p"; return; }
  done
}

readme_run() {
  root=$scratch/root
  bootstrap default
  mount_system
  local who=root clone=/root/quorvel extra=()
  if [ -n "$as_user" ]; then who=newcomer clone=/home/newcomer/quorvel extra=(sudo); fi
  note "a fresh $suite with git ${extra[*]:+and ${extra[*]} }added"
  in_root apt-get update -q >"$scratch/apt-update.log" 2>&1 || { cat "$scratch/apt-update.log"; failed "apt-get update"; exit 1; }
  in_root apt-get install -y -q git "${extra[@]}" >"$scratch/apt-git.log" 2>&1 || { tail -n 20 "$scratch/apt-git.log"; failed "apt-get install git ${extra[*]}"; exit 1; }
  if [ -n "$as_user" ]; then
    # A desktop user who may administer; no terminal answers a password prompt here.
    in_root useradd -m -s /bin/bash -G sudo newcomer
    echo 'newcomer ALL=(ALL:ALL) NOPASSWD: ALL' >"$root/etc/sudoers.d/newcomer"
    chmod 440 "$root/etc/sudoers.d/newcomer"
  fi
  git -C "$repo" bundle create "$root/tmp/quorvel.bundle" main >/dev/null 2>&1
  as_newcomer "/" git clone -q -b main /tmp/quorvel.bundle "$clone"
  note "cloned main at $(as_newcomer "$clone" git log -1 --format='%h %s' | cut -c1-80)"
  local log=${QUORVEL_README_LOG:-$scratch/readme-test.log}
  local test_cmd="scripts/test.sh${test_args[*]:+ ${test_args[*]}}"
  note "$test_cmd as $who in the clone (log: $log)"
  local rc=0
  # Niced: the machine may be shared.
  as_newcomer "$clone" nice -n 10 scripts/test.sh "${test_args[@]}" >"$log" 2>&1 || rc=$?
  grep -E '^setup: installing|tests passed|tests failed|^[[:space:]]+[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Subprocess|Not Run)' "$log" | sed 's/^/     /' | cut -c1-300
  if [ "$rc" -eq 0 ]; then pass "$test_cmd as $who on a fresh $suite"; else failed "$test_cmd as $who exited with $rc (log: $log)"; fi

  note "scripts/run.sh as $who"
  rc=0
  local out
  out=$(as_newcomer "$clone" scripts/run.sh 2>&1) || rc=$?
  if [ "$rc" -eq 1 ] && printf '%s' "$out" | grep -q 'There is no display'; then pass "scripts/run.sh without a display says so and exits 1"
  else failed "scripts/run.sh without a display: exit $rc: $(printf '%s' "$out" | tail -n 5)"; fi
  start_x
  mount_in /tmp/.X11-unix --bind /tmp/.X11-unix
  run_display=$display as_newcomer "$clone" scripts/run.sh >"$scratch/run.log" 2>&1 &
  local gpid=$!
  pids+=("$gpid")
  if wait_board "$gpid" 300; then pass "scripts/run.sh shows the board"
  else failed "scripts/run.sh showed no board: $(tail -n 5 "$scratch/run.log")"; exit 1; fi
  quit_game "$gpid" "scripts/run.sh"
  forget "$gpid"
  # The game ran in the home folder: nothing of it lands in the clone.
  local left
  left=$(as_newcomer "$clone" git status --porcelain --ignored -- . ':!build' 2>&1)
  if [ -z "$left" ]; then pass "scripts/run.sh leaves the clone as it was"
  else failed "scripts/run.sh left in the clone: $left"; fi
}

# as_newcomer DIR COMMAND...: in the chroot as root or as the user, in a login
# environment, in DIR; the display in run_display goes along when it is set.
as_newcomer() {
  local dir=$1 cmd
  shift
  cmd="cd $(printf '%q' "$dir") && exec$(printf ' %q' "$@")"
  [ -n "${run_display:-}" ] && cmd="export DISPLAY=$run_display; $cmd"
  if [ -n "$as_user" ]; then in_root runuser -l newcomer -c "$cmd"
  else in_root sh -c "$cmd"; fi
}

if [ "$mode" = package ]; then package_run; else readme_run; fi
if [ "$failures" -eq 0 ]; then echo "PASS: all checks ($mode)"; else echo "FAIL: $failures check(s) failed ($mode)"; exit 1; fi
