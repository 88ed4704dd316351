#!/usr/bin/env bash
# Configures and builds one flavour of the project into build/<flavour>.
#   scripts/build.sh [plain|sanitize|core-only|release]
# release builds everything as a packager does (Release, -O3), where the
# optimiser warns where RelWithDebInfo's does not; it is not tested.
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-plain}
args=(-G Ninja -DQUORVEL_WERROR=ON)
case "$flavour" in
  plain) args+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  sanitize) args+=(-DCMAKE_BUILD_TYPE=Debug -DQUORVEL_SANITIZE=ON -DQUORVEL_BENCHMARKS=OFF) ;;
  core-only) args+=(-DCMAKE_BUILD_TYPE=Debug -DQUORVEL_CORE_ONLY=ON) ;;
  release) args+=(-DCMAKE_BUILD_TYPE=Release) ;;
  *) echo "usage: scripts/build.sh [plain|sanitize|core-only|release]" >&2; exit 2 ;;
esac
cmake -S . -B "build/$flavour" "${args[@]}" >/dev/null
cmake --build "build/$flavour" -- -k 0
