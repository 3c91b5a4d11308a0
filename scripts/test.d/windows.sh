#!/usr/bin/env bash
# The Windows build: cross-builds build-win64 with mingw-w64 (trawlix.exe,
# its font and licence, trawlix-win64.zip once the program exists, and
# trawlix_tests.exe), then runs the unit tests under Wine in a private prefix
# made on first use inside the build folder (window tests get a private Xvfb
# display when there is none), then the window layer's desktop test and,
# once the program is built, the end-to-end test of trawlix.exe.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
cd "$here"
# TRAWLIX_JOBS caps the build's parallel jobs (several builds on one machine).
jobs=${TRAWLIX_JOBS:-$(nproc)}
[ "$jobs" -gt 8 ] && jobs=8
build=build-win64
font_dir=$(cat .font-dir 2>/dev/null || true)

cmake --no-warn-unused-cli -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRAWLIX_FONT_DIR="$font_dir" -DTRAWLIX_BENCH=OFF -DTRAWLIX_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"

# The program's icon, version information and manifest, and the zip.
if [ -f "$build/trawlix.exe" ]; then
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  bash tests/platform/win32/e2e/check_resources.sh "$build" "$version" || exit 1
fi

export WINEPREFIX="$here/$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "windows.sh: making the Wine prefix $WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
fi

# A Wine started earlier without the tests' display must end first.
wineserver -w || true

# A folder tree with a link back to its top, made on the host: Wine shows
# host links but cannot make links of its own.
fixture=$build/loop-fixture
rm -rf "$fixture"
mkdir -p "$fixture/top/a"
echo 1 >"$fixture/top/a/f.txt"
ln -s .. "$fixture/top/a/back"
# Wine's drive Z: is the host's root. (winepath would start Wine outside
# the display the tests get.)
TRAWLIX_LOOP_FIXTURE="Z:$(echo "$here/$fixture" | tr / '\\')"
export TRAWLIX_LOOP_FIXTURE

# A full disk for the failed-write test: a 64 KiB tmpfs, where the host
# lets us mount one (as root).
full_disk=$build/full-disk
mkdir -p "$full_disk"
mountpoint -q "$full_disk" && umount "$full_disk"
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=64k tmpfs "$full_disk" 2>/dev/null; then
  trap 'umount "$here/$full_disk" 2>/dev/null' EXIT
  TRAWLIX_FULL_DISK="Z:$(echo "$here/$full_disk" | tr / '\\')"
  export TRAWLIX_FULL_DISK
fi

# The tests and Wine's own processes end before the display does. A
# program a test started and left running would keep the Wine server up
# forever: after a minute it is ended and the run fails, naming it.
runner='timeout 600 wine "$0" "$@"; rc=$?
if ! timeout 60 wineserver -w; then
  echo "windows.sh: a program the tests started was still running a minute after them; ended it"
  wineserver -k; rc=1
fi
exit $rc'
# One run of the test binary under Wine; its log, then gtest's arguments.
run_unit_tests() {
  local log=$1; shift
  local status=0
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
    xvfb-run -a -s "-screen 0 1920x1080x24" bash -c "$runner" "$build/trawlix_tests.exe" "$@" >"$log" 2>&1 || status=$?
  else
    bash -c "$runner" "$build/trawlix_tests.exe" "$@" >"$log" 2>&1 || status=$?
  fi
  # gtest's summary: the totals and every failed test.
  sed -n '/Global test environment tear-down/,$p' "$log"
  if [ $status -ne 0 ]; then
    grep -E '^\[  FAILED  \]|Failure|error:' "$log" | head -50 || true
    echo "windows.sh: unit tests under Wine FAILED (full log: $log)"
    exit 1
  fi
}
run_unit_tests "$build/trawlix_tests.log" "$@"
echo "windows.sh: unit tests under Wine passed"

# The window layer with real X input through Wine.
if command -v xvfb-run >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1; then
  bash tests/platform/win32/e2e/run_wine_probe.sh "$build" || exit 1
  timeout 900 bash tests/platform/win32/e2e/run_wine_e2e.sh "$build" || exit 1
else
  echo "windows.sh: Wine desktop tests skipped (need xvfb-run and xdotool)"
fi
