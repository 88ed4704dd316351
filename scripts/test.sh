#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   scripts/test.sh                 plain build; also built in Release, which must not warn
#   scripts/test.sh --sanitize      AddressSanitizer and UndefinedBehaviorSanitizer build
#   scripts/test.sh --core-only     the game core alone, without Qt and ALSA
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=plain
case "${1:-}" in
  "") ;;
  --sanitize) flavour=sanitize ;;
  --core-only) flavour=core-only ;;
  *) echo "usage: scripts/test.sh [--sanitize|--core-only]" >&2; exit 2 ;;
esac
scripts/setup.sh
scripts/build.sh "$flavour"
if [ "$flavour" = sanitize ]; then
  export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
  export LSAN_OPTIONS="suppressions=$PWD/tests/sanitize/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
fi
# The tests use no session bus; without an address, D-Bus would fork a
# launcher, which can hang in a sanitized process.
export DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/quorvel-tests-bus"
status=0
ctest --test-dir "build/$flavour" --output-on-failure -j "$(nproc)" --timeout 600 || status=$?
# The optimiser of a Release build (-O3) warns where RelWithDebInfo's does
# not; built after the tests, so that such a warning hides none of their results.
if [ "$flavour" = plain ]; then
  scripts/build.sh release || { echo "test.sh: the Release build failed" >&2; status=1; }
fi
exit "$status"
