#!/usr/bin/env bash
# End-to-end tests of the interface on a private Xvfb server: the real
# program, run from a copy in a temporary folder (so its settings, saved
# lists and remembered state are its own), driven with xdotool, the
# clipboard played by xclip. Screenshots of the main states are kept in
# <build>/desktop-screenshots/.
#
#   run_desktop_tests.sh BUILD-FOLDER
set -uo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
shot="$build/trawlix_screenshot"
for tool in Xvfb xdotool xclip; do
    command -v "$tool" >/dev/null || { echo "desktop tests need $tool"; exit 1; }
done
[ -x "$build/trawlix" ] && [ -x "$shot" ] || { echo "build trawlix and trawlix_screenshot first"; exit 1; }

work=$(mktemp -d /tmp/trawlix-desktop.XXXXXX)
shots="$build/desktop-screenshots"
mkdir -p "$shots"
xvfb_pid="" app_pid="" clip_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$clip_pid" ] && kill "$clip_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { # description, then a command that must succeed
    local what=$1; shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

# ---- The program's private folder, a fixture tree, recorders -------------
app="$work/app"
tree="$work/tree"
mkdir -p "$app" "$tree/alpha" "$tree/alphabet" "$tree/beta" "$work/bin" "$work/clicks"
cp "$build/trawlix" "$app/"
cp "$build/source_code_pro.otf" "$app/" 2>/dev/null || true
printf 'first line\nhello needle world\n' > "$tree/alpha/one.txt"
printf 'x\nNeedle upper\nneedle lower\n' > "$tree/beta/two.txt"
printf 'nothing to see\n' > "$tree/alphabet/three.txt"

cat > "$work/record.sh" <<EOF
#!/usr/bin/env bash
# Records its arguments, one per line.
n=\$(ls "$work/clicks" | wc -l)
printf '%s\n' "\$@" > "$work/clicks/\$n.tmp" && mv "$work/clicks/\$n.tmp" "$work/clicks/\$n.txt"
EOF
chmod +x "$work/record.sh"
cat > "$work/bin/xdg-open" <<EOF
#!/usr/bin/env bash
printf '%s\n' "\$@" >> "$work/xdg-open.log"
EOF
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

cat > "$app/settings.txt" <<EOF
left_click_cmd $work/record.sh left {trwx_file_folder} {trwx_file_name} {trwx_row} {trwx_column} {trwx_byte} {trwx_file_folder_bs}
right_click_cmd $work/record.sh right {trwx_file_folder}{trwx_file_name}
EOF

# ---- A private X server ----------------------------------------------------
exec 7> "$work/displayfd"
Xvfb -displayfd 7 -screen 0 1280x800x24 -nolisten tcp -noreset > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 7>&-
for _ in $(seq 100); do [ -s "$work/displayfd" ] && break; sleep 0.1; done
display=$(head -n1 "$work/displayfd")
[ -n "$display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$display"
echo "Xvfb on $DISPLAY"

# ---- Helpers -----------------------------------------------------------------
wid=""
W=0 H=0
start_app() { # arguments for the program
    (cd "$app" && exec ./trawlix "$@" > "$work/app.log" 2>&1) &
    app_pid=$!
    wid=""
    for _ in $(seq 100); do
        wid=$(xdotool search --name '^Trawlix  \|  0\.9\.8\.6$' 2>/dev/null | head -n1)
        [ -n "$wid" ] && break
        sleep 0.1
    done
    [ -n "$wid" ] || { echo "no window"; cat "$work/app.log"; return 1; }
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    W=$WIDTH H=$HEIGHT
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    sleep 0.5
}
stop_app() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
    app_pid=""
}
count() { # colour x y w h: pixels of exactly that colour
    "$shot" count "$1" "$2" "$3" "$4" "$5" "$wid"
}
ink() { # colour x y w h: text of that colour over the background
    "$shot" ink "$1" 0x1A1A1A "$2" "$3" "$4" "$5" "$wid"
}
click() { # button x y (window pixels)
    xdotool mousemove --window "$wid" "$2" "$3" sleep 0.1 click "$1"
    sleep 0.4
}
key() { xdotool key --delay 60 "$@"; sleep 0.3; }
type_text() { xdotool type --delay 40 "$1"; sleep 0.4; }
first_line() { head -n1 "$1" 2>/dev/null | tr -d '\r'; }
wait_for() { # seconds, a command text evaluated on every try
    local t=$1 i
    for i in $(seq $((t * 10))); do eval "$2" && return 0; sleep 0.1; done
    return 1
}

# Default settings at 96 DPI: rows of 15 + 2 * 4 pixels and a separator, so
# the query row is y 24..46, the list starts at 48 and its rows are 15 high.
LIST=48
ROW=15
list_row_y() { echo $((LIST + $1 * ROW + ROW / 2)); }
# Hit rows: rows of the list with cyan (the ":line " prefix) in them.
hit_rows() {
    local n=0 i
    for i in $(seq 0 12); do
        local c
        c=$(ink 0x00FFFF 0 $((LIST + i * ROW)) "$W" "$ROW")
        [ "${c:-0}" -gt 0 ] && n=$((n + 1))
    done
    echo $n
}
yellow_in_list() { [ "$(ink 0xFFFF00 5 "$LIST" $((W - 40)) $((H - LIST - 20)))" -gt 0 ]; }
clicks_made() { ls "$work/clicks"/*.txt 2>/dev/null | wc -l; }

# ---- 1. A query shows file headers (yellow) and hits (cyan prefixes) -------
start_app "$tree" "-needle" || exit 1
check "window opens at 0.4 x 0.9 of the work area" test "$W" -eq 512 -a "$H" -eq 720
check "header names drawn in yellow" wait_for 10 'yellow_in_list'
check "hit prefixes drawn in cyan" test "$(ink 0x00FFFF 0 "$LIST" "$W" $((H - LIST)))" -gt 0
check "two hits, case-sensitive" wait_for 5 'test "$(hit_rows)" -eq 2'
"$shot" png "$shots/results.png" "$wid"

# ---- 2. Clicks on a hit start the commands with the placeholders filled -----
click 1 300 "$(list_row_y 1)"
check "left click starts left_click_cmd" wait_for 5 'test "$(clicks_made)" -ge 1'
rec=$(cat "$work/clicks/0.txt" 2>/dev/null)
name=$(sed -n 3p <<<"$rec")
case "$name" in
one.txt) want=$(printf 'left\n%s/alpha/\none.txt\n2\n7\n17\n%s\\alpha\\' "$tree" "${tree//\//\\}") ;;
two.txt) want=$(printf 'left\n%s/beta/\ntwo.txt\n3\n1\n15\n%s\\beta\\' "$tree" "${tree//\//\\}") ;;
*) want="(a hit of one.txt or two.txt)" ;;
esac
check "every placeholder of the left command filled ($name)" test "$rec" = "$want"
[ "$rec" = "$want" ] || { echo "got:"; echo "$rec"; echo "want:"; echo "$want"; }
click 3 300 "$(list_row_y 1)"
check "right click starts right_click_cmd" wait_for 5 'test "$(clicks_made)" -ge 2'
rec=$(cat "$work/clicks/1.txt" 2>/dev/null)
check "right command names the file" test "$(sed -n 1p <<<"$rec")" = right -a -f "$(sed -n 2p <<<"$rec")"

# ---- 3. Path field: completion, Enter, the "<-" row ---------------------------
key Tab
type_text "$tree/alp"
check "completion remainder shown in grey" wait_for 5 'test "$(count 0x888888 0 0 $((W - 30)) 23)" -gt 0'
"$shot" png "$shots/completion.png" "$wid"
key Return
check "Enter accepts the first suggestion" wait_for 3 'grep -q -E "^$tree/alpha(bet)?\$" <(first_line "$app/saved_paths.txt")'
click 1 20 "$(list_row_y 0)"  # "<-"
type_text "beta"
check "the \"<-\" row goes up one folder" wait_for 3 'test "$(first_line "$app/saved_paths.txt")" = "$tree/beta"'

# ---- 4. Star, saved-list popup, pick, restart ---------------------------------
key Tab  # to the query, whole text selected
type_text "needle"
click 1 $((W - 11)) 35  # the query row's star
second_line() { sed -n 2p "$1" 2>/dev/null | tr -d '\r'; }
check "the star saves the query" wait_for 3 'test "$(second_line "$app/saved_queries.txt")" = needle'
key ctrl+a
type_text "zzz"
check "typing rewrites the first line" wait_for 3 'test "$(first_line "$app/saved_queries.txt")" = zzz'
click 3 100 35  # right click: the popup
check "popup shows the saved entry with a filled star" wait_for 3 'test "$(count 0xFFFF00 $((W - 30)) "$LIST" 30 17)" -gt 0'
"$shot" png "$shots/popup.png" "$wid"
click 1 100 $((LIST + 8))  # pick the entry
check "picking puts the entry into the field" wait_for 3 'test "$(first_line "$app/saved_queries.txt")" = needle'
stop_app
start_app || exit 1
check "after a restart the saved query and path come back" \
    test "$(first_line "$app/saved_queries.txt")" = needle -a "$(first_line "$app/saved_paths.txt")" = "$tree/beta"
click 3 100 35
check "after a restart the popup still lists the saved entry" wait_for 3 'test "$(count 0xFFFF00 $((W - 30)) "$LIST" 30 17)" -gt 0'
click 3 100 35  # close it again

# ---- 5. The case toggle flips the matching and survives a restart -------------
key Tab
key ctrl+a
type_text "$tree/"
key Tab
wait_for 10 'yellow_in_list'
before=$(hit_rows)
click 1 $((W - 37)) 35
wait_for 5 'test "$(hit_rows)" -eq 3'
after=$(hit_rows)
check "case toggle: 2 hits case-sensitive, 3 ignoring case ($before -> $after)" test "$before" -eq 2 -a "$after" -eq 3
check "the toggle is lit while case is ignored" wait_for 3 'test "$(count 0xFFFFFF $((W - 60)) 26 36 1)" -gt 15'
stop_app
start_app || exit 1
wait_for 10 'test "$(hit_rows)" -eq 3'
check "ignoring case survives a restart" test "$(hit_rows)" -eq 3
click 1 $((W - 37)) 35  # back to case-sensitive

# ---- 6. Clipboard against another X client ----------------------------------------
key ctrl+a ctrl+c
check "Ctrl+C puts the query on the clipboard" wait_for 3 'test "$(xclip -o -selection clipboard 2>/dev/null)" = needle'
printf 'pasted text' | xclip -quiet -selection clipboard -i > /dev/null 2>&1 &
clip_pid=$!
sleep 0.5
key ctrl+a ctrl+v
check "Ctrl+V takes the other program's text" wait_for 3 'test "$(first_line "$app/saved_queries.txt")" = "pasted text"'
kill "$clip_pid" 2>/dev/null
clip_pid=""

# ---- 7. Escape opens the executable's folder ----------------------------------------
key Escape
check "Escape opens the executable's folder" wait_for 3 'grep -q -x "$app/\?" "$work/xdg-open.log"'

stop_app

# ---- 8. A remembered placement is used, fitted into the work area ------------
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }
write_state() { # x y width height case
    printf "$(le32 1)$(le32 "$1")$(le32 "$2")$(le32 "$3")$(le32 "$4")$(le32 "$5")" > "$app/remember.state"
}
write_state 100 80 600 500 1
start_app || exit 1
eval "$(xdotool getwindowgeometry --shell "$wid")"
check "opens where remember.state says ($X,$Y ${WIDTH}x$HEIGHT)" test "$X" -eq 100 -a "$Y" -eq 80 -a "$WIDTH" -eq 600 -a "$HEIGHT" -eq 500
stop_app
write_state 1000 700 600 500 1
start_app || exit 1
eval "$(xdotool getwindowgeometry --shell "$wid")"
check "a remembered place off the screen is fitted into it ($X,$Y ${WIDTH}x$HEIGHT)" \
    test "$X" -ge 0 -a "$Y" -ge 0 -a $((X + WIDTH)) -le 1280 -a $((Y + HEIGHT)) -le 800
stop_app

# ---- 9. At 144 DPI every length scales: rows of 23 + 2 * 6 and a 2-pixel line
rm -f "$app/remember.state"
"$shot" resources "$(printf 'Xft.dpi:\t144\n')"
start_app "$tree" "-needle" || exit 1
LIST=74 ROW=23
wait_for 10 'yellow_in_list'
"$shot" png "$shots/results-144dpi.png" "$wid"
check "144 DPI: the separators lie at y 35 and 72, 2 pixels each" \
    wait_for 3 'test "$(count 0x555555 0 35 "$W" 2)" -eq $((2 * W)) -a "$(count 0x555555 0 72 "$W" 2)" -eq $((2 * W))'
check "144 DPI: header in the first list row, hit in the second" \
    wait_for 3 'test "$(ink 0xFFFF00 0 "$LIST" "$W" "$ROW")" -gt 0 -a "$(ink 0x00FFFF 0 $((LIST + ROW)) "$W" "$ROW")" -gt 0'
stop_app
echo "screenshots in $shots"
if [ $failures -ne 0 ]; then
    echo "desktop tests: $failures failed"
    exit 1
fi
echo "desktop tests: all passed"
