#!/usr/bin/env bash
# End-to-end test of trawlix.exe under Wine on a private Xvfb, as a user
# would run it: started with a quoted folder (with a space and a letter
# outside ASCII in its name) and a query, results drawn, a left click on a
# hit starting left_click_cmd with its placeholders filled (pointed at the
# probe's recorder), typing into the query field, copy and paste against an
# X program, the saved lists written
# beside the exe, remember.state written on a move, and a "portable" copy
# leaving no file behind. Pixels are read back from the screen by the probe.
#
#   run_wine_e2e.sh BUILD-WIN64-FOLDER     (WINEPREFIX set by the caller)
set -uo pipefail
if [ "${1:-}" = --drive ]; then
    mode=drive work=$2
else
    mode=check
    build=$(cd "${1:-build-win64}" && pwd)
fi

# ---- Inside the private X server --------------------------------------------
if [ $mode = drive ]; then
    probe="$work/probe.exe"
    tree_w=$(cat "$work/tree.win")
    failures=0
    check() {
        local what=$1; shift
        if "$@"; then echo "PASS: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
    }
    wait_for() { # seconds, a command text evaluated on every try
        local i
        for i in $(seq $(($1 * 10))); do eval "$2" && return 0; sleep 0.1; done
        return 1
    }
    wid="" X=0 Y=0 W=0 H=0 app_pid=""
    start_app() { # folder with the exe, exe name
        (cd "$1" && exec wine "$2" "$tree_w" -needle >"$work/app.log" 2>&1) &
        app_pid=$!
        wid=""
        local best=0 w i
        for i in $(seq 150); do
            for w in $(xdotool search --classname '^trawlix' 2>/dev/null); do
                eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)"
                if [ $((WIDTH * HEIGHT)) -gt $best ]; then best=$((WIDTH * HEIGHT)) wid=$w; fi
            done
            [ $best -gt 10000 ] && break
            sleep 0.1
        done
        [ -n "$wid" ] || { echo "no window"; cat "$work/app.log"; return 1; }
        geometry
        xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid" 2>/dev/null
        sleep 0.5
    }
    geometry() {
        eval "$(xdotool getwindowgeometry --shell "$wid")"
        W=$WIDTH H=$HEIGHT
    }
    stop_app() { # closes the window as a user does; the exit code is the result
        xdotool windowfocus "$wid" 2>/dev/null
        xdotool key alt+F4
        local i
        for i in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
        wait "$app_pid"
    }
    ink() { # colour x y w h (window pixels): text of that colour on the background
        wine "$probe" --ink "$1" 1A1A1A $((X + $2)) $((Y + $3)) "$4" "$5" 2>/dev/null | tr -d '\r'
    }
    # Default settings at 96 DPI: the list starts at 48, its rows are 15 high.
    LIST=48 ROW=15
    hit_rows() { # rows with the cyan ":line" prefix
        local n=0 i c
        for i in $(seq 0 12); do
            c=$(ink 00FFFF 0 $((LIST + i * ROW)) "$W" "$ROW")
            [ "${c:-0}" -gt 0 ] && n=$((n + 1))
        done
        echo $n
    }
    first_line() { head -n1 "$1" 2>/dev/null | tr -d '\r'; }

    # 1. The command line, the search, the drawn results.
    app="$work/app"
    start_app "$app" trawlix.exe || exit 1
    check "header names drawn in yellow" wait_for 15 'test "$(ink FFFF00 5 $LIST $((W - 40)) $((H - LIST - 20)))" -gt 0'
    check "two hits drawn, case-sensitive" wait_for 5 'test "$(hit_rows)" -eq 2'
    # 2. A left click on the first hit row.
    xdotool mousemove --window "$wid" 300 $((LIST + ROW + ROW / 2)) sleep 0.1 click 1
    check "left click starts left_click_cmd" wait_for 10 'test -s "$work/click.txt"'
    rec=$(tr -d '\r' <"$work/click.txt" 2>/dev/null)
    want_one="$(cat "$work/want-one.txt")"
    want_two="$(cat "$work/want-two.txt")"
    check "every placeholder filled" test "$rec" = "$want_one" -o "$rec" = "$want_two"
    [ "$rec" = "$want_one" ] || [ "$rec" = "$want_two" ] || printf 'got:  %s\nwant: %s\n  or: %s\n' "$rec" "$want_one" "$want_two"
    # 3. Typing into the query field; the saved lists beside the exe.
    xdotool key ctrl+a
    xdotool type --delay 50 'lower'
    check "typing searches again: one hit" wait_for 10 'test "$(hit_rows)" -eq 1'
    check "saved_queries.txt beside the exe holds the query" wait_for 5 'test "$(first_line "$app/saved_queries.txt")" = lower'
    echo "files beside the exe: $(ls "$app" | tr '\n' ' '); saved_paths.txt: $(first_line "$app/saved_paths.txt")"
    # The clipboard against another X client, through Wine's clipboard.
    if command -v xclip >/dev/null; then
        xdotool key ctrl+a ctrl+c
        check "Ctrl+C puts the query on the clipboard" \
            wait_for 5 'test "$(xclip -o -selection clipboard 2>/dev/null)" = lower'
        printf 'pasted \xe2\x82\xac' | xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
        clip_pid=$!
        sleep 0.5
        xdotool key ctrl+a ctrl+v
        check "Ctrl+V takes the other program's text (UTF-8 intact)" \
            wait_for 5 'test "$(first_line "$app/saved_queries.txt")" = "$(printf "pasted \xe2\x82\xac")"'
        kill "$clip_pid" 2>/dev/null
        wait "$clip_pid" 2>/dev/null
    fi
    # 4. A move writes remember.state.
    xdotool windowmove "$wid" 40 30
    check "moving the window writes remember.state (24 bytes)" \
        wait_for 5 'test -f "$app/remember.state" && test "$(stat -c %s "$app/remember.state")" -eq 24'
    stop_app
    check "closing the window ends the program with exit code 0" test $? -eq 0

    # 5. A portable copy reads and writes none of its files.
    portable="$work/portable"
    start_app "$portable" trawlix_portable.exe || exit 1
    check "portable: results drawn" wait_for 15 'test "$(hit_rows)" -eq 2'
    xdotool key ctrl+a
    xdotool type --delay 50 'lower'
    wait_for 10 'test "$(hit_rows)" -eq 1'
    xdotool windowmove "$wid" 60 50
    sleep 1
    stop_app
    check "portable: nothing left beside the exe ($(ls "$portable" | tr '\n' ' '))" \
        test "$(ls "$portable" | sort | tr '\n' ' ')" = "source_code_pro.otf trawlix_portable.exe "
    wineserver -w
    echo "failures $failures"
    exit 0
fi

# ---- Set-up, the run, the result ---------------------------------------------
exe="$build/trawlix.exe"
probe="$build/trawlix_wine_probe.exe"
if [ ! -f "$exe" ]; then
    echo "run_wine_e2e.sh: no trawlix.exe yet (the program's start-up has not landed): skipped"
    exit 0
fi
for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "the Wine end-to-end test needs $tool"; exit 1; }
done
work=$(mktemp -d /tmp/trawlix-wine-e2e.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$probe" "$work/probe.exe"
for dir in app portable; do mkdir -p "$work/$dir"; cp "$build/source_code_pro.otf" "$work/$dir/"; done
cp "$exe" "$work/app/trawlix.exe"
cp "$exe" "$work/portable/trawlix_portable.exe"
tree="$work/my tr$(printf '\xc3\xa9')e"
mkdir -p "$tree/alpha" "$tree/beta"
printf 'first line\nhello needle world\n' >"$tree/alpha/one.txt"
printf 'x\nNeedle upper\nneedle lower\n' >"$tree/beta/two.txt"
win() { echo "Z:$(echo "$1" | tr / '\\')"; }  # Wine's drive Z: is the host's root
win "$tree" >"$work/tree.win"
echo "Z:$tree" >"$work/tree.slashes"
probe_w=$(win "$work/probe.exe")
click_w=$(win "$work/click.txt")
cmd_tail='{trwx_file_folder}|{trwx_file_name}|{trwx_row}|{trwx_column}|{trwx_byte}|{trwx_file_folder_bs}'
printf 'left_click_cmd "%s" --record %s %s\r\n' "$probe_w" "$click_w" "$cmd_tail" >"$work/app/settings.txt"
tree_bs=$(win "$tree")
printf '"%s" --record %s Z:%s/alpha/|one.txt|2|7|17|%s\\alpha\\' "$probe_w" "$click_w" "$tree" "$tree_bs" >"$work/want-one.txt"
printf '"%s" --record %s Z:%s/beta/|two.txt|3|1|15|%s\\beta\\' "$probe_w" "$click_w" "$tree" "$tree_bs" >"$work/want-two.txt"

timeout 240 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --drive "$work" >"$work/run.out" 2>&1
grep -E '^(PASS|FAIL|got|want|  or):' "$work/run.out"
failures=$(sed -n 's/^failures //p' "$work/run.out")
if [ "${failures:-x}" != 0 ]; then
    echo "--- output"; grep -vE '^(PASS|FAIL):' "$work/run.out" | tail -30
    echo "run_wine_e2e.sh: FAILED"
    exit 1
fi
echo "run_wine_e2e.sh: all passed"
