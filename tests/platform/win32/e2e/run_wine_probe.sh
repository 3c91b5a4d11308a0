#!/usr/bin/env bash
# Desktop test of the Win32 window layer under Wine on a private Xvfb: real
# X input, typed by xdotool, goes through Wine's window messages into the
# window procedure, and the probe logs the events it receives; the colour it
# shows is read back from the screen.
#
#   run_wine_probe.sh BUILD-WIN64-FOLDER     (WINEPREFIX set by the caller)
set -uo pipefail
if [ "${1:-}" = --drive ]; then
    mode=drive probe=$2 log=$3
else
    mode=check
    build=$(cd "${1:-build-win64}" && pwd)
    probe="$build/trawlix_wine_probe.exe"
fi
[ -f "$probe" ] || { echo "build trawlix_wine_probe.exe first"; exit 1; }
for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "the Wine desktop test needs $tool"; exit 1; }
done
# Runs inside the private X server.
drive() {
    wine "$probe" "$(winepath -w "$log")" &
    local pid=$!
    local wid
    wid=$(timeout 30 xdotool search --sync --name "Trawlix probe" | head -1)
    for _ in $(seq 100); do grep -q '^ready' "$log" 2>/dev/null && break; sleep 0.1; done
    xdotool windowfocus --sync "$wid"
    xdotool mousemove --window "$wid" 200 150
    sleep 0.3
    # A letter, a character outside the Basic Multilingual Plane (two UTF-16
    # units on Windows), Enter and Backspace.
    # xdotool types a character missing from the keyboard map by remapping a
    # key just before it, and Wine sometimes misses the fresh mapping: the
    # character is typed again until it arrives.
    xdotool type --delay 60 'a'
    for _ in 1 2 3 4 5; do
        xdotool type --delay 60 '😀'
        sleep 0.4
        grep -q '^char 1f600' "$log" && break
    done
    xdotool key Return BackSpace
    # A double click, then a lone click later, then the wheel both ways.
    xdotool click --repeat 2 --delay 80 1
    sleep 0.7
    xdotool click 1
    xdotool click 4 click 5
    sleep 0.3
    xdotool key alt+F4
    for _ in $(seq 100); do grep -q '^closed' "$log" 2>/dev/null && break; sleep 0.1; done
    wait "$pid"
    echo "probe exit $?" >>"$log"
    wineserver -w
}
if [ $mode = drive ]; then
    drive
    exit 0
fi

work=$(mktemp -d /tmp/trawlix-wine-probe.XXXXXX)
trap 'rm -rf "$work"' EXIT

check() { # description, then a command that must succeed
    local what=$1; shift
    if "$@"; then echo "PASS: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}
has() { grep -qx "$1" "$log"; }
count() { grep -cx "$1" "$log"; }

# One run of the probe and its checks; sets failures.
attempt() {
    log="$work/events-$1.log"
    failures=0
    timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --drive "$probe" "$log" >"$work/run.out" 2>&1
    [ -f "$log" ] || : >"$log"
    local chars
    chars=$(grep '^char ' "$log" | cut -d' ' -f2 | tr '\n' ' ')
    check "the probe ran and ended on its own" has "probe exit 0"
    check "the buffer reached the screen (StretchDIBits)" has "pixel 3366cc"
    check "typed text arrives as code points: a first, Enter as 10 last [$chars]" \
        bash -c "grep '^char ' '$log' | head -1 | grep -qx 'char 61' && grep '^char ' '$log' | tail -1 | grep -qx 'char a'"
    check "U+1F600 arrives as one joined code point" has "char 1f600"
    check "no surrogate half is ever reported" bash -c "! grep -Eq '^char d[89a-f][0-9a-f]{2}$' '$log'"
    check "Enter gives its key event" has "key 2 13"
    check "Backspace gives key events and no character" has "key 2 8"
    check "the second press of a quick pair is a double click" \
        bash -c "grep '^button 2 260' '$log' | cut -d' ' -f4 | tr -d '\n' | grep -qx '010'"
    check "the wheel gives +1 away from the user" has "wheel 1"
    check "the wheel gives -1 towards the user" has "wheel -1"
    check "Alt+F4 closes the window, reported once" test "$(count closed)" = 1
}

# Input injected through a remapped key now and then gets lost between
# xdotool and Wine; a second run tells that apart from a fault.
for n in 1 2; do
    attempt $n
    [ $failures -eq 0 ] && break
    echo "--- events of run $n"; cat "$log"; echo "--- output"; tail -20 "$work/run.out"
done
if [ $failures -ne 0 ]; then
    echo "run_wine_probe.sh: $failures FAILED"
    exit 1
fi
echo "run_wine_probe.sh: all passed"
