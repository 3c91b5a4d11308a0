#!/usr/bin/env bash
# CPU use of an idle window: the program on a private Xvfb server, left
# alone for a number of seconds after its first search has finished; reads
# utime + stime from /proc/<pid>/stat before and after.
#
#   bench/idle_cpu.sh [BUILD-FOLDER] [SECONDS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${2:-10}
work=$(mktemp -d /tmp/trawlix-idle.XXXXXX)
xvfb_pid="" app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/app" "$work/tree"
cp "$build/trawlix" "$work/app/"
cp "$build/source_code_pro.otf" "$work/app/" 2>/dev/null || true
printf 'an idle needle\n' > "$work/tree/a.txt"

exec 7> "$work/displayfd"
Xvfb -displayfd 7 -screen 0 1280x800x24 -nolisten tcp -noreset > /dev/null 2>&1 &
xvfb_pid=$!
exec 7>&-
for _ in $(seq 100); do [ -s "$work/displayfd" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/displayfd")"

(cd "$work/app" && exec ./trawlix "$work/tree" "-needle" > /dev/null 2>&1) &
app_pid=$!
sleep 2  # start-up and the first search

ticks() { awk '{print $14 + $15}' "/proc/$app_pid/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks)
s0=$(date +%s.%N)
sleep "$seconds"
t1=$(ticks)
s1=$(date +%s.%N)
awk -v t="$((t1 - t0))" -v hz="$hz" -v s0="$s0" -v s1="$s1" 'BEGIN {
    wall = s1 - s0; cpu = t / hz;
    printf "idle window: %.3f s CPU in %.1f s wall = %.2f %% of one core\n", cpu, wall, 100 * cpu / wall }'
