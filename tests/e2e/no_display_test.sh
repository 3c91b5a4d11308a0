#!/usr/bin/env bash
# Start-up without a display: with DISPLAY unset, empty, naming a server that
# is not there, or holding control bytes, the program says what failed and
# why (the display's name, made printable) before "WTF no monitor!", and ends
# with exit status 1.
#
#   no_display_test.sh BUILD-FOLDER
set -uo pipefail
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d /tmp/trawlix-nodisplay.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$build/trawlix" "$work/"
failures=0

# name, how DISPLAY is set (unset or a value), the reason line expected
check() {
    local name=$1 mode=$2 value=$3 reason=$4 out status
    if [ "$mode" = unset ]; then
        out=$(cd "$work" && env -u DISPLAY timeout 20 ./trawlix 2>/dev/null)
    else
        out=$(cd "$work" && DISPLAY="$value" timeout 20 ./trawlix 2>/dev/null)
    fi
    status=$?
    local first second
    first=$(printf '%s\n' "$out" | sed -n 1p)
    second=$(printf '%s\n' "$out" | sed -n 2p)
    if [ "$status" -ne 1 ]; then
        echo "FAIL $name: exit status $status, not 1"; failures=$((failures + 1))
    fi
    if ! printf '%s' "$first" | grep -Eq "^\[x11_connect:[0-9]+\] $reason\$"; then
        echo "FAIL $name: first line '$first' does not say: $reason"; failures=$((failures + 1))
    fi
    if ! printf '%s' "$second" | grep -Eq '^\[main_init:[0-9]+\] WTF no monitor!$'; then
        echo "FAIL $name: second line '$second' is not the no-monitor text"; failures=$((failures + 1))
    fi
    if [ "$(printf '%s\n' "$out" | wc -l)" -ne 2 ]; then
        echo "FAIL $name: $(printf '%s\n' "$out" | wc -l) lines, not 2"; failures=$((failures + 1))
    fi
    if ls "$work" | grep -qv '^trawlix$'; then
        echo "FAIL $name: files were written beside the program"; failures=$((failures + 1))
    fi
}

check "DISPLAY unset" unset "" 'no X display: DISPLAY is not set'
check "DISPLAY empty" set "" 'no X display: DISPLAY is not set'
check "no server there" set ":59999" \
    'cannot open the X display ":59999" named by DISPLAY \(no server there, or it refused us\)'
check "a name with control bytes" set "$(printf ':5\n[main_init:1] WTF\t"x')" \
    'cannot open the X display ":5\?\[main_init:1\] WTF\?\?x" named by DISPLAY \(no server there, or it refused us\)'

[ "$failures" -eq 0 ] && echo "no_display_test: all passed"
exit $((failures > 0))
