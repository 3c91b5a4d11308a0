# The interface's end-to-end scenario, shared by the Linux program's desktop
# test (run_desktop_tests.sh) and trawlix.exe's under Wine
# (tests/platform/win32/e2e/run_wine_e2e.sh): the same user actions and the
# same checks, on a private Xvfb, driven with xdotool, the clipboard played
# by xclip, pixels read back from the X server with trawlix_screenshot.
#
# Sourced. The driver sets these before calling run_interface_scenario:
#   work        a private temporary folder (clicks/ is made in it)
#   app         the folder holding the program (exe_name), its font and files
#   exe_name    the program's file name; portable_name a "portable" copy's
#   tree        the fixture tree on the host (made here; holds a space and é)
#   tree_text   the tree as the program spells it in its fields and files
#   tree_arg    the tree as the command line gives it to the program
#   version     the program's version, as the build gives it (its window's
#               title ends with it)
#   shot        the trawlix_screenshot tool; shots the folder for screenshots
#   find        the trawlix_find_text tool (the program's renderer, built for
#               the host), which reads words back from the screen
# and defines these hooks:
#   launch DIR EXE [ARGS]   starts the program in DIR in the background, sets app_pid
#   stop_app                ends it
#   recorder OUT-FILE       a click command's start that records the rest of
#                           its arguments into OUT-FILE
#   click_record OUT-FILE   prints what that recorder recorded as one line:
#                           the arguments after OUT-FILE, joined by spaces
#   host_path TEXT          the host path of a path as the program spells it
#   folder_opened DIR       succeeds once the desktop was asked to open DIR
#   set_dpi N               makes the next start see N dots per inch
#   drop_path PATH          drops PATH (a host path) on the program's window
#                           as a file manager does (XDND)
#   text_ink PX HEX [COLOUR] the program's renderer on the same platform:
#                           "width W ink N missing M" for a text (hex bytes)

# Actions send their input and return at once: the program handles the
# window system's events in the order they come, so a later action acts on
# what an earlier one did, and what a check reads back it waits for
# (wait_for, a deadline). Nothing sleeps a fixed time, but for a check that
# something does not happen, and clicks kept apart that would otherwise
# make a double click.
failures=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { # description, then a command that must succeed
    local what=$1; shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}
# Tries every 50 ms until the seconds have passed, and at least ten times a
# second's worth (a try that reads the screen takes a while on a loaded
# machine).
wait_for() { # seconds, a command text evaluated on every try
    local t=$1 tries=0 until=$(($(date +%s%N) / 1000000 + $1 * 1000))
    while :; do
        eval "$2" && return 0
        tries=$((tries + 1))
        [ "$tries" -ge $((t * 10)) ] && [ $(($(date +%s%N) / 1000000)) -ge "$until" ] && return 1
        sleep 0.05
    done
}

# A private X server on a free display; sets DISPLAY and xvfb_pid.
xvfb_pid=""
start_private_x() {
    exec 7>"$work/displayfd"
    Xvfb -displayfd 7 -screen 0 1280x800x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec 7>&-
    for _ in $(seq 100); do [ -s "$work/displayfd" ] && break; sleep 0.1; done
    local display
    display=$(head -n1 "$work/displayfd")
    [ -n "$display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; return 1; }
    export DISPLAY=":$display"
    echo "Xvfb on $DISPLAY"
}

# The fixture: two hits of "needle" case-sensitive, three ignoring case, and
# folders for completion.
make_tree() {
    mkdir -p "$tree/alpha" "$tree/alphabet" "$tree/beta" "$work/clicks"
    printf 'first line\nhello needle world\n' >"$tree/alpha/one.txt"
    printf 'x\nNeedle upper\nneedle lower\n' >"$tree/beta/two.txt"
    printf 'nothing to see\n' >"$tree/alphabet/three.txt"
    # Left out while the "ign" button is lit; read as text (no hit) while not.
    printf 'alpha/\n' >"$tree/.ignore"
    # Ideographs that only a fallback font draws.
    mkdir -p "$tree/gamma"
    printf '\xe6\x97\xa5\xe6\x9c\xac marker\n' >"$tree/gamma/words.txt"
}
hex_of() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
field_of() { echo "$1" | awk -v k="$2" '{ for (i = 1; i < NF; i++) if ($i == k) print $(i + 1) }'; }

# The click commands, pointed at the driver's recorder.
write_click_settings() { # settings.txt
    local fields='{trwx_file_folder}|{trwx_file_name}|{trwx_row}|{trwx_column}|{trwx_byte}|{trwx_file_folder_bs}'
    printf 'left_click_cmd %s left %s\r\nright_click_cmd %s right {trwx_file_folder}{trwx_file_name}\r\n' \
        "$(recorder "$work/clicks/left.txt")" "$fields" "$(recorder "$work/clicks/right.txt")" >"$1"
}

# The program's window, found by its title (an extended regular
# expression, as xdotool takes it): "Trawlix VERSION", and once a folder
# is named "NAME — FOLDER — Trawlix VERSION". Only the title's ASCII end is
# matched: xdotool reads WM_NAME, which a program started without a UTF-8
# locale (the package test's env -i) carries without the dashes.
window_title() { echo "(^| )Trawlix ${version//./\\.}\$"; }
# The title as the window manager reads it (_NET_WM_NAME, UTF-8).
title_now() {
    LC_ALL=C.UTF-8 xprop -id "$wid" -notype _NET_WM_NAME 2>/dev/null |
        sed -n 's/^_NET_WM_NAME = "\(.*\)"$/\1/p' | sed 's/\\\\/\\/g'
}
wid="" W=0 H=0 X=0 Y=0 app_pid=""
start_in() { # folder, file name, arguments
    local dir=$1 exe=$2
    shift 2
    launch "$dir" "$exe" "$@"
    wid="" W=0 H=0
    wait_for 20 'wid=$(xdotool search --name "$(window_title)" 2>/dev/null | head -n1); test -n "$wid"' ||
        { echo "no window titled $(window_title)"; cat "$work/app.log"; return 1; }
    wait_for 10 'window_ready' || { echo "the window drew no frame"; cat "$work/app.log"; return 1; }
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
}
start_app() { start_in "$app" "$exe_name" "$@"; }
geometry() {
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    W=$WIDTH H=$HEIGHT
}
# The window has drawn a frame (the rows' separator lines) and its place and
# size read the same twice: under a loaded Wine it can be mapped before its
# size is set.
window_ready() {
    local before="$X $Y $W $H"
    geometry
    [ "$before" = "$X $Y $W $H" ] && [ "$(count 0x555555 0 0 "$W" "$H")" -gt 0 ]
}
count() { # colour x y w h: pixels of exactly that colour
    "$shot" count "$1" "$2" "$3" "$4" "$5" "$wid"
}
ink() { # colour x y w h: text of that colour over the background
    "$shot" ink "$1" 0x1A1A1A "$2" "$3" "$4" "$5" "$wid"
}
# colour background text x y w h: succeeds when the rectangle shows exactly
# this text, drawn in the program's font at 14 pixels (96 DPI).
reads() {
    "$find" "$app/source_code_pro.otf" 14 "$1" "$2" "$3" "$4" "$5" "$6" "$7" "$wid" >/dev/null
}
# The status text at the right of the query row, over the focused row.
QUERY_Y=24
status_reads() { reads "$1" 0x333333 "$2" 0 "$QUERY_Y" "$W" 23; }
# A press of the button that pressed last within 4 pixels and 500 ms of it
# would complete a double click: such a click waits until 600 ms have
# passed.
last_click="" last_click_ms=0
click() { # button x y (window pixels)
    local now
    now=$(($(date +%s%N) / 1000000))
    if [ -n "$last_click" ] && [ $((now - last_click_ms)) -lt 600 ]; then
        local b x y
        read -r b x y <<<"$last_click"
        if [ "$b" = "$1" ] && [ $((x - $2)) -le 4 ] && [ $(($2 - x)) -le 4 ] &&
            [ $((y - $3)) -le 4 ] && [ $(($3 - y)) -le 4 ]; then
            sleep "0.$(printf '%03d' $((600 - (now - last_click_ms))))"
        fi
    fi
    xdotool mousemove --window "$wid" "$2" "$3" click "$1"
    last_click="$1 $2 $3" last_click_ms=$(($(date +%s%N) / 1000000))
}
key() { xdotool key --delay 20 "$@"; }
type_text() { xdotool type --delay 40 "$1"; }
# xdotool types a character beyond ASCII through a key it remaps just
# before, and a program that reads the fresh mapping late (Wine, when keys
# come every 40 ms) gets a wrong key: such characters are typed slowly and
# apart, the ASCII runs between them at the usual pace.
type_carefully() {
    local run
    while IFS= read -r run; do
        if [ -z "$(printf '%s' "$run" | LC_ALL=C tr -d ' -~')" ]; then
            xdotool type --delay 40 "$run"
        else
            sleep 0.12
            xdotool type --delay 120 "$run"
            sleep 0.12
        fi
    done < <(printf '%s' "$1" | LC_ALL=C grep -oE '[ -~]+|[^ -~]+')
}
# The query field's text, as the program saves it on every change (the
# first line of saved_queries.txt).
query_is() { test "$(first_line "$app/saved_queries.txt")" = "$1"; }
first_line() { head -n1 "$1" 2>/dev/null | tr -d '\r'; }
second_line() { sed -n 2p "$1" 2>/dev/null | tr -d '\r'; }
# Types a whole new path into the focused path field, the tree's é
# carefully; the field's text, which the program saves on every change as
# the first line of saved_paths.txt, is checked and the path typed again
# should it still come out wrong. (The saved copy has no trailing slash.)
type_path() {
    local try want=${1%/}
    for try in 1 2 3 4 5 6 7 8; do
        key ctrl+a
        type_carefully "$1"
        wait_for 2 'test "$(first_line "$app/saved_paths.txt")" = "$want"' && return 0
        echo "typing the path again (field held: $(first_line "$app/saved_paths.txt"))"
    done
    return 1
}
# Types a whole new query into the focused query field, checked as
# type_path checks a path (a letter beyond ASCII goes through a remapped
# key) against the first line of saved_queries.txt.
type_query() {
    local try want=$1
    for try in 1 2 3 4 5 6 7 8; do
        key ctrl+a
        type_carefully "$1"
        wait_for 2 'query_is "$want"' && return 0
        echo "typing the query again (field held: $(first_line "$app/saved_queries.txt"))"
    done
    return 1
}
backslashed() { local t=$1; echo "${t//\//\\}"; }

# Default settings at 96 DPI: rows of 15 + 2 * 4 pixels and a separator, so
# the query row is y 24..46, the Files row 48..70 (a popup under the query
# row starts at 48), the list starts at 72 and its rows are 15 high.
POPUP=48
FILES_Y=59
LIST=72
ROW=15
list_row_y() { echo $((LIST + $1 * ROW + ROW / 2)); }
# Hit rows: rows of the list with cyan (the ":line " prefix) in them.
hit_rows() {
    local n=0 i c
    for i in $(seq 0 12); do
        c=$(ink 0x00FFFF 0 $((LIST + i * ROW)) "$W" "$ROW")
        [ "${c:-0}" -gt 0 ] && n=$((n + 1))
    done
    echo $n
}
yellow_in_list() { [ "$(ink 0xFFFF00 5 "$LIST" $((W - 40)) $((H - LIST - 20)))" -gt 0 ]; }
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }
write_state() { # x y width height case
    printf "$(le32 1)$(le32 "$1")$(le32 "$2")$(le32 "$3")$(le32 "$4")$(le32 "$5")" >"$app/remember.state"
}

run_interface_scenario() {
    # The separator paths are shown with: the system's own.
    local sep=/
    case $exe_name in *.exe) sep='\' ;; esac
    make_tree
    write_click_settings "$app/settings.txt"
    mkdir -p "$shots"

    # ---- 1. A query shows file headers (yellow) and hits (cyan prefixes) ---
    start_app "$tree_arg" "-needle" || return 1
    # Under a loaded Wine the window can be mapped before its size is set:
    # the size is read again until it settles.
    check "window opens at 0.4 x 0.9 of the work area" wait_for 5 'geometry; test "$W" -eq 512 -a "$H" -eq 720'
    # The title names the folder and the one it lies in (backslashes on
    # Windows, the home folder as ~ on Linux).
    local title_parent=${tree_text%/*}
    case "$tree_text" in
    Z:*) title_parent=$(backslashed "$title_parent") ;;
    *) case "$title_parent/" in "$HOME"/*) [ -n "$HOME" ] && title_parent="~${title_parent#"$HOME"}" ;; esac ;;
    esac
    local want_title="${tree_text##*/} — $title_parent — Trawlix $version"
    check "the title names the folder searched: $want_title" wait_for 5 'test "$(title_now)" = "$want_title"'
    check "header names drawn in yellow" wait_for 15 'yellow_in_list'
    check "hit prefixes drawn in cyan" test "$(ink 0x00FFFF 0 "$LIST" "$W" $((H - LIST)))" -gt 0
    check "two hits, case-sensitive" wait_for 5 'test "$(hit_rows)" -eq 2'
    check "the match is highlighted: \"needle\" over its background" \
        wait_for 3 'reads 0xFFFFFF 0x8A5A00 needle 0 "$LIST" "$W" $((4 * ROW))'
    check "the status gives the totals: \"2 hits in 2 of 5 files\"" \
        wait_for 5 'status_reads 0xAAAAAA "2 hits in 2 of 5 files"'
    check "the words are read exactly: not \"2 hits in 2 of 4 files\"" \
        eval '! status_reads 0xAAAAAA "2 hits in 2 of 4 files"'
    check "no running border once the search ended" test "$(count 0xFFFF00 0 $((H - 3)) "$W" 2)" -eq 0
    "$shot" png "$shots/results.png" "$wid"

    # ---- 2. Clicks on a hit start the commands with the placeholders filled -
    click 1 300 "$(list_row_y 1)"
    check "left click starts left_click_cmd" wait_for 10 'test -s "$work/clicks/left.txt"'
    local rec want first_hit
    local one_want="left $tree_text/alpha/|one.txt|2|7|17|$(backslashed "$tree_text")\\alpha\\"
    local two_want="left $tree_text/beta/|two.txt|3|1|15|$(backslashed "$tree_text")\\beta\\"
    rec=$(click_record "$work/clicks/left.txt")
    case "$rec" in
    *one.txt*) want=$one_want first_hit=one ;;
    *two.txt*) want=$two_want first_hit=two ;;
    *) want="(a hit of one.txt or two.txt)" ;;
    esac
    check "every placeholder of the left command filled" test "$rec" = "$want"
    [ "$rec" = "$want" ] || printf 'got:  %s\nwant: %s\n' "$rec" "$want"
    click 3 300 "$(list_row_y 1)"
    check "right click starts right_click_cmd" wait_for 10 'test -s "$work/clicks/right.txt"'
    rec=$(click_record "$work/clicks/right.txt")
    check "right command names the file ($rec)" test "${rec%% *}" = right -a -f "$(host_path "${rec#right }")"

    # ---- 2b. The keyboard in the list: Down, Down, Enter runs the left
    # command for the second hit (Down from the query selects the first).
    rm -f "$work/clicks/left.txt"
    key Down Down Return
    check "Down, Down, Enter starts left_click_cmd" wait_for 10 'test -s "$work/clicks/left.txt"'
    rec=$(click_record "$work/clicks/left.txt")
    [ "$first_hit" = one ] && want=$two_want || want=$one_want
    check "Down, Down, Enter: the second hit's placeholders" test "$rec" = "$want"
    [ "$rec" = "$want" ] || printf 'got:  %s\nwant: %s\n' "$rec" "$want"

    # ---- 2c. The preview pane shows the selected hit's file around the hit -
    # 512 x 720 at 96 DPI: the list area from 72 down keeps 60 %, the pane
    # below it starts with the divider at 461, its header row at 467 and its
    # lines from 482, 15 pixels apart, the hit's line on 0x26405C, the others
    # on 0x141414. The second hit is selected (Down, Down above).
    local PANE=482 pane_bg=0x141414 hit_bg=0x26405C
    local second_tail second_other second_no first_tail first_other
    if [ "$first_hit" = one ]; then
        second_tail=lower second_other="Needle upper" second_no=3 first_tail=world first_other="first line"
    else
        second_tail=world second_other="first line" second_no=2 first_tail=lower first_other="Needle upper"
    fi
    pane_reads() { reads "$1" "$2" "$3" 0 "$PANE" "$W" $((4 * ROW)); }
    check "the pane shows the selected hit's line and its neighbour" \
        wait_for 5 'pane_reads 0xFFFFFF $hit_bg "$second_tail" && pane_reads 0xFFFFFF $pane_bg "$second_other"'
    check "the pane numbers its lines: the hit's $second_no and line 1" \
        wait_for 3 'pane_reads 0x00FFFF $hit_bg "$second_no" && pane_reads 0x00FFFF $pane_bg 1'
    check "the pane highlights the match: \"needle\" over its background" pane_reads 0xFFFFFF 0x8A5A00 needle
    "$shot" png "$shots/preview.png" "$wid"
    key F3
    check "F3 hides the pane" wait_for 3 'test "$(count $pane_bg 0 "$PANE" "$W" "$ROW")" -eq 0'
    key F3
    check "F3 shows it again" wait_for 3 'test "$(count $pane_bg 0 "$PANE" "$W" "$ROW")" -gt 0'
    key Up
    check "after Up the pane shows the first hit's file" \
        wait_for 5 'pane_reads 0xFFFFFF $hit_bg "$first_tail" && pane_reads 0xFFFFFF $pane_bg "$first_other"'
    # A click on the pane's second line, on its number: the line's start.
    rm -f "$work/clicks/left.txt"
    click 1 12 $((PANE + ROW + ROW / 2))
    check "a click on a pane line starts left_click_cmd" wait_for 10 'test -s "$work/clicks/left.txt"'
    rec=$(click_record "$work/clicks/left.txt")
    [ "$first_hit" = one ] && want="left $tree_text/alpha/|one.txt|2|1|11|$(backslashed "$tree_text")\\alpha\\" ||
        want="left $tree_text/beta/|two.txt|2|1|2|$(backslashed "$tree_text")\\beta\\"
    check "the click hands that line and character to the command" test "$rec" = "$want"
    [ "$rec" = "$want" ] || printf 'got:  %s\nwant: %s\n' "$rec" "$want"
    # The click gave the pane the keys: its edge is outlined until Escape.
    check "a click on the pane gives it the keys (its edge outlined)" \
        wait_for 3 'test "$(count 0x5588BB 0 $((PANE - ROW)) "$W" $((2 * ROW)))" -gt 0'
    key Escape
    check "Escape gives them back" wait_for 3 'test "$(count 0x5588BB 0 $((PANE - ROW)) "$W" $((2 * ROW)))" -eq 0'
    # A click on the query's text leaves the list: its selected row unmarked.
    click 1 100 35
    check "a click on the query leaves the list" \
        wait_for 3 'test "$(count $hit_bg 0 "$LIST" "$W" $((6 * ROW)))" -eq 0'

    # ---- 3. Path field: completion, Enter, the "<-" row ---------------------
    key Tab Tab # past the Files row to the path
    type_path "$tree_text/alp"
    check "completion remainder shown in grey" wait_for 5 'test "$(count 0x888888 0 0 $((W - 30)) 23)" -gt 0'
    "$shot" png "$shots/completion.png" "$wid"
    key Return
    check "Enter accepts the first suggestion" \
        wait_for 5 'case "$(first_line "$app/saved_paths.txt")" in "$tree_text/alpha" | "$tree_text/alphabet") true ;; *) false ;; esac'
    click 1 20 "$(list_row_y 0)" # "<-"
    type_text "beta"
    check "the \"<-\" row goes up one folder" wait_for 5 'test "$(first_line "$app/saved_paths.txt")" = "$tree_text/beta"'
    type_path "$tree_text/bet"
    wait_for 5 'test "$(count 0x888888 0 0 $((W - 30)) 23)" -gt 0'
    key Tab
    check "Tab takes the grey completion" wait_for 5 'test "$(first_line "$app/saved_paths.txt")" = "$tree_text/beta"'

    # ---- 3b. The status names a missing folder; a file too big is not read --
    type_path "$tree_text/nowhere"
    key Tab
    check "a missing folder says \"folder not found\"" wait_for 5 'status_reads 0xFF6060 "folder not found"'
    "$shot" png "$shots/folder-not-found.png" "$wid"
    key Tab Tab
    mkdir -p "$tree/big"
    printf 'a needle in a big log\n' >"$tree/big/huge.log"
    truncate -s 11000000 "$tree/big/huge.log"
    type_path "$tree_text/big"
    key Tab
    check "a folder whose only file is over max_file_size: \"no hits in 0 files\"" \
        wait_for 10 'status_reads 0xAAAAAA "no hits in 0 files"'
    rm -rf "$tree/big"
    key Tab Tab
    type_path "$tree_text/beta"

    # ---- 4. Star, saved-list popup, pick, restart ---------------------------
    # Enter on a typed folder searches it and goes to the query, its whole
    # text selected (no suggestion is taken, though beta has none anyway).
    mkdir -p "$tree/beta/sub"
    type_path "$tree_text/beta/"
    check "a folder typed with its slash lists its subfolders" \
        wait_for 5 'test "$(ink 0xBBFFFF 0 "$LIST" "$W" $((3 * ROW)))" -gt 0'
    key Return
    check "Enter on a typed folder shows its results, not its first subfolder" wait_for 10 'test "$(hit_rows)" -eq 1'
    check "and leaves the path as typed" test "$(first_line "$app/saved_paths.txt")" = "$tree_text/beta"
    rmdir "$tree/beta/sub"
    type_text "needle"
    # Nothing saved yet: the popup says how to add an entry (a dim line,
    # 0x55FFFFFF over the background) instead of showing a blank panel.
    click 3 100 35
    check "an empty saved list's popup says how to add an entry" \
        wait_for 5 'reads 0x666666 0x1A1A1A "no saved queries: click the star to save this one" 0 "$POPUP" "$W" 17'
    "$shot" png "$shots/empty-popup.png" "$wid"
    click 3 100 35 # close it
    click 1 $((W - 11)) 35 # the query row's star
    check "the star saves the query" wait_for 5 'test "$(second_line "$app/saved_queries.txt")" = needle'
    key ctrl+a
    type_text "zzz"
    check "typing rewrites the first line" wait_for 5 'test "$(first_line "$app/saved_queries.txt")" = zzz'
    click 3 100 35 # right click: the popup
    check "popup shows the saved entry with a filled star" wait_for 5 'test "$(count 0xFFFF00 $((W - 30)) "$POPUP" 30 17)" -gt 0'
    "$shot" png "$shots/popup.png" "$wid"
    click 1 100 $((POPUP + 8)) # pick the entry
    check "picking puts the entry into the field" wait_for 5 'test "$(first_line "$app/saved_queries.txt")" = needle'
    stop_app
    start_app || return 1
    check "after a restart the saved query and path come back" \
        test "$(first_line "$app/saved_queries.txt")" = needle -a "$(first_line "$app/saved_paths.txt")" = "$tree_text/beta"
    click 3 100 35
    check "after a restart the popup still lists the saved entry" wait_for 5 'test "$(count 0xFFFF00 $((W - 30)) "$POPUP" 30 17)" -gt 0'
    click 3 100 35 # close it again

    # ---- 5. The case toggle flips the matching and survives a restart -------
    key Tab Tab
    type_path "$tree_text/"
    key Tab
    # The root's results, not beta's still on the screen.
    wait_for 15 'test "$(hit_rows)" -eq 2'
    local before after
    before=$(hit_rows)
    # Resting on the toggle brings up its tip below it, over the list; the
    # click that follows hides it again.
    xdotool mousemove --window "$wid" $((W - 37)) 35
    check "resting on A=a shows its tip" \
        wait_for 5 'reads 0xDDDDDD 0x2B2B2B "A=a: ignore case while lit" 0 44 "$W" 30'
    "$shot" png "$shots/tooltip.png" "$wid"
    click 1 $((W - 37)) 35
    wait_for 5 'test "$(hit_rows)" -eq 3'
    after=$(hit_rows)
    check "case toggle: 2 hits case-sensitive, 3 ignoring case ($before -> $after)" test "$before" -eq 2 -a "$after" -eq 3
    check "the toggle is lit while case is ignored" wait_for 3 'test "$(count 0xFFFFFF $((W - 60)) 26 36 1)" -gt 15'
    stop_app
    start_app || return 1
    wait_for 15 'test "$(hit_rows)" -eq 3'
    check "ignoring case survives a restart" test "$(hit_rows)" -eq 3
    click 1 $((W - 37)) 35 # back to case-sensitive

    # ---- 5b. The ign button leaves out what .ignore excludes, remembered ----
    wait_for 5 'test "$(hit_rows)" -eq 2'
    click 1 $((W - 77)) 35
    check "ign: the folder .ignore names is left out (2 -> $(hit_rows) hits)" wait_for 5 'test "$(hit_rows)" -eq 1'
    check "the ign button is lit while on" wait_for 3 'test "$(count 0xFFFFFF $((W - 96)) 26 36 1)" -gt 15'
    stop_app
    start_app || return 1
    wait_for 15 'yellow_in_list'
    check "ign stays on after a restart" wait_for 5 'test "$(hit_rows)" -eq 1'
    click 1 $((W - 77)) 35 # off again
    check "ign off: everything searched again" wait_for 5 'test "$(hit_rows)" -eq 2'

    # ---- 5c. The ".*" button makes the query a pattern; an invalid one says why
    click 1 $((W - 101)) 35
    check "the .* button is lit while on" wait_for 3 'test "$(count 0xFFFFFF $((W - 112)) 26 20 1)" -gt 8'
    key End
    type_text "("
    check "an invalid pattern's message in the status" wait_for 5 'status_reads 0xFF6060 "missing closing parenthesis"'
    check "an invalid pattern empties the list" wait_for 5 'test "$(hit_rows)" -eq 0'
    "$shot" png "$shots/invalid-pattern.png" "$wid"
    key BackSpace
    type_text "?"
    check "a pattern finds its lines (needle?)" wait_for 5 'test "$(hit_rows)" -eq 2'
    key BackSpace
    click 1 $((W - 101)) 35 # off again
    wait_for 5 'test "$(hit_rows)" -eq 2'

    # ---- 5d. The Files row: its globs name the files searched ---------------
    click 1 100 "$FILES_Y" # the Files row takes the focus; the query's results stay
    type_text "*.txt !alpha/"
    check "Files *.txt !alpha/: one hit left" wait_for 5 'test "$(hit_rows)" -eq 1'
    check "the one file listed is two.txt, read from the screen" \
        wait_for 3 'reads 0xFFFF00 0x1A1A1A two.txt 0 "$LIST" "$W" "$ROW"'
    check "one.txt (under alpha/) is not listed" eval '! reads 0xFFFF00 0x1A1A1A one.txt 0 "$LIST" "$W" $((4 * ROW))'
    check "the status says the files are filtered" wait_for 5 'reads 0xAAAAAA 0x1A1A1A filtered 0 "$QUERY_Y" "$W" 23'
    check "the Files row's text is saved as saved_globs.txt's first line" \
        wait_for 5 'test "$(first_line "$app/saved_globs.txt")" = "*.txt !alpha/"'
    "$shot" png "$shots/files-row.png" "$wid"
    key ctrl+a
    type_text "one*"
    check "Files one*: only one.txt is listed" wait_for 5 'reads 0xFFFF00 0x1A1A1A one.txt 0 "$LIST" "$W" "$ROW"'
    check "Files one*: one hit" wait_for 5 'test "$(hit_rows)" -eq 1'
    case $exe_name in *.exe)
        # Typed the Windows way: any case, a backslash after a folder.
        key ctrl+a
        type_text '*.TXT !ALPHA\'
        check "Files *.TXT !ALPHA\\: one hit (globs in any case, \\ a separator)" \
            wait_for 5 'test "$(hit_rows)" -eq 1'
        ;;
    esac
    key ctrl+a BackSpace
    check "an empty Files row searches every file again" wait_for 5 'test "$(hit_rows)" -eq 2'
    check "and the status no longer says filtered" eval '! reads 0xAAAAAA 0x1A1A1A filtered 0 "$QUERY_Y" "$W" 23'
    click 1 100 35 # back to the query, its whole text selected
    # ---- 5d. The "W" button keeps matches to whole words --------------------
    key End BackSpace
    wait_for 5 'query_is needl'
    check "without W, \"needl\" is found inside \"needle\"" wait_for 5 'test "$(hit_rows)" -eq 2'
    click 1 $((W - 120)) 35
    check "the W button is lit while on" wait_for 3 'test "$(count 0xFFFFFF $((W - 127)) 26 14 1)" -gt 6'
    check "W: \"needl\" is no whole word: the list empties" wait_for 5 'test "$(hit_rows)" -eq 0'
    check "W: the status says \"no hits in 5 files\"" wait_for 5 'status_reads 0xAAAAAA "no hits in 5 files"'
    type_text "e"
    check "W: \"needle\" is a whole word on both lines" wait_for 5 'test "$(hit_rows)" -eq 2'
    check "W: the whole word is highlighted" wait_for 3 'reads 0xFFFFFF 0x8A5A00 needle 0 "$LIST" "$W" $((4 * ROW))'
    "$shot" png "$shots/whole-word.png" "$wid"
    stop_app
    start_app || return 1
    wait_for 15 'yellow_in_list'
    check "W stays on after a restart" wait_for 3 'test "$(count 0xFFFFFF $((W - 127)) 26 14 1)" -gt 6'
    click 1 $((W - 120)) 35 # off again
    wait_for 3 'test "$(count 0xFFFFFF $((W - 127)) 26 14 1)" -le 6'

    # ---- 5e. Ignoring case folds every letter: "привет" finds "Привет" -----
    printf '\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82, world\n' >"$tree/gamma/hello.txt" # Привет
    click 1 100 35 # the query row: focused, its text selected
    click 1 $((W - 37)) 35 # ignore case
    type_query "привет"
    check "A=a: \"привет\" finds \"Привет\" (one hit)" wait_for 5 'test "$(hit_rows)" -eq 1'
    check "A=a: the status says \"1 hit in 1 of 6 files\"" wait_for 5 'status_reads 0xAAAAAA "1 hit in 1 of 6 files"'
    "$shot" png "$shots/folded.png" "$wid"
    click 1 $((W - 37)) 35 # case respected again: no hit
    check "with case respected \"привет\" does not find \"Привет\"" wait_for 5 'status_reads 0xAAAAAA "no hits in 6 files"'
    rm -f "$tree/gamma/hello.txt"
    type_query "needle"
    wait_for 5 'test "$(hit_rows)" -eq 2'

    # ---- 6. Clipboard against another X client ------------------------------
    key ctrl+a ctrl+c
    check "Ctrl+C puts the query on the clipboard" wait_for 5 'test "$(xclip -o -selection clipboard 2>/dev/null)" = needle'
    # With a hit selected and no text selected in the query, Ctrl+C copies
    # the hit's place (the system's separators) and Ctrl+Shift+C its line;
    # the first hit is one of the two files', whichever the listing gave.
    local one=$tree_text/alpha/one.txt:2:7 two=$tree_text/beta/two.txt:3:1
    [ "$sep" = '\' ] && one=${one//\//\\} two=${two//\//\\}
    key End Down ctrl+c
    check "Ctrl+C on a hit copies its place ($one or $two)" \
        wait_for 5 'c=$(xclip -o -selection clipboard 2>/dev/null); test "$c" = "$one" -o "$c" = "$two"'
    key ctrl+shift+c
    check "Ctrl+Shift+C on the hit copies its line" \
        wait_for 5 'c=$(xclip -o -selection clipboard 2>/dev/null); test "$c" = "hello needle world" -o "$c" = "needle lower"'
    key Escape # the keyboard back in the query
    local pasted clip_pid
    pasted=$(printf 'pasted \xe2\x82\xac')
    printf '%s' "$pasted" | xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
    clip_pid=$!
    wait_for 5 'test "$(xclip -o -selection clipboard 2>/dev/null)" = "$pasted"'
    key ctrl+a ctrl+v
    check "Ctrl+V takes the other program's text (UTF-8 intact)" wait_for 5 'test "$(first_line "$app/saved_queries.txt")" = "$pasted"'
    kill "$clip_pid" 2>/dev/null
    wait "$clip_pid" 2>/dev/null
    # A path copied with its double quotes (Explorer's "Copy as path", in the
    # system's separators) and a trailing blank loses both when pasted.
    local quoted=$tree_text/beta
    [ "$sep" = '\' ] && quoted=${quoted//\//\\}
    key Tab Tab # past the Files row to the path field
    printf '"%s" ' "$quoted" | xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
    clip_pid=$!
    wait_for 5 'test "$(xclip -o -selection clipboard 2>/dev/null)" = "\"$quoted\" "'
    key ctrl+a ctrl+v Return
    check "a pasted path in double quotes loses its quotes ($quoted)" \
        wait_for 5 'test "$(first_line "$app/saved_paths.txt")" = "$tree_text/beta"'
    kill "$clip_pid" 2>/dev/null
    wait "$clip_pid" 2>/dev/null

    # ---- 7. Escape opens the executable's folder ----------------------------
    key Escape
    check "Escape opens the executable's folder" wait_for 10 'folder_opened "$app"'

    # ---- 8. A move is remembered; a remembered placement is used, fitted ----
    rm -f "$app/remember.state"
    xdotool windowmove "$wid" 40 30
    check "moving the window writes remember.state (32 bytes)" \
        wait_for 5 'test -f "$app/remember.state" && test "$(stat -c %s "$app/remember.state")" -eq 32'
    stop_app
    write_state 100 80 600 500 1
    start_app || return 1
    geometry
    check "opens where remember.state says ($X,$Y ${W}x$H)" test "$X" -eq 100 -a "$Y" -eq 80 -a "$W" -eq 600 -a "$H" -eq 500
    stop_app
    write_state 1000 700 600 500 1
    start_app || return 1
    geometry
    check "a remembered place off the screen is fitted into it ($X,$Y ${W}x$H)" \
        test "$X" -ge 0 -a "$Y" -ge 0 -a $((X + W)) -le 1280 -a $((Y + H)) -le 800
    stop_app
    # Case-sensitive, and ign, ".*" and "W" on: the case word's bytes 1, 2, 2, 2.
    write_state 10 10 40000 40000 $((1 | 2 << 8 | 2 << 16 | 2 << 24))
    start_app || return 1
    geometry
    check "a remembered size of 40000 x 40000 opens within the screen (${W}x$H)" \
        test "$W" -le 1280 -a "$H" -le 800
    check "and remember.state is rewritten with the fitted size" \
        wait_for 5 'test "$(od -An -tu4 -j12 -N4 "$app/remember.state" | tr -d " ")" -le 1280'
    check "keeping its case, ign, \".*\" and \"W\" bytes ($(od -An -tx1 -j20 -N4 "$app/remember.state"))" \
        test "$(od -An -tx1 -j20 -N4 "$app/remember.state" | tr -d ' ')" = 01020202
    # Cut before the window exists: no pixel buffer for 40000 x 40000 is
    # ever made (under Xvfb that start peaked near 580 MB; fitted, near 12 MB).
    # (Linux only: under Wine the process measured would be Wine's.)
    case $exe_name in *.exe) ;; *)
        check "no buffer of the remembered size was made (peak $(sed -n 's/^VmHWM:[[:space:]]*//p' /proc/$app_pid/status))" \
            test "$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\).*/\1/p' /proc/$app_pid/status)" -lt 200000 ;;
    esac
    stop_app

    # ---- 9. At 144 DPI every length scales: rows of 23 + 2 * 6, 2-pixel lines
    rm -f "$app/remember.state"
    set_dpi 144
    start_app "$tree_arg" "-needle" || return 1
    LIST=111 ROW=23
    wait_for 15 'yellow_in_list'
    "$shot" png "$shots/results-144dpi.png" "$wid"
    check "144 DPI: the separators lie at y 35, 72 and 109, 2 pixels each" \
        wait_for 3 'test "$(count 0x555555 0 35 "$W" 2)" -eq $((2 * W)) -a "$(count 0x555555 0 72 "$W" 2)" -eq $((2 * W)) -a "$(count 0x555555 0 109 "$W" 2)" -eq $((2 * W))'
    check "144 DPI: header in the first list row, hit in the second" \
        wait_for 3 'test "$(ink 0xFFFF00 0 "$LIST" "$W" "$ROW")" -gt 0 -a "$(ink 0x00FFFF 0 $((LIST + ROW)) "$W" "$ROW")" -gt 0'
    stop_app
    set_dpi 96
    LIST=72 ROW=15

    # ---- 10. A "portable" copy reads and writes none of its files -----------
    local portable="$work/portable" listed
    mkdir -p "$portable"
    cp "$app/$exe_name" "$portable/$portable_name"
    cp "$app/source_code_pro.otf" "$portable/" 2>/dev/null
    listed=$(ls "$portable" | sort | tr '\n' ' ')
    start_in "$portable" "$portable_name" "$tree_arg" "-needle" || return 1
    check "portable: results drawn" wait_for 15 'test "$(hit_rows)" -eq 2'
    # A move and a new query, which a copy that is not portable saves at
    # once; the keys' result shows that the move was handled too.
    xdotool windowmove "$wid" 60 50
    key ctrl+a
    type_text "lower"
    wait_for 10 'test "$(hit_rows)" -eq 1'
    stop_app
    check "portable: nothing left beside the program ($(ls "$portable" | tr '\n' ' '))" \
        test "$(ls "$portable" | sort | tr '\n' ' ')" = "$listed"

    # ---- 11. Every character drawn: the tree's é in a header's folder,
    # ideographs from a fallback font in a hit line, no missing-glyph boxes.
    # The screen must hold exactly the ink that the renderer draws for each
    # text, and the renderer must have drawn no missing glyph in it.
    start_app "$tree_arg" "-marker" || return 1
    xdotool mousemove --window "$wid" 5 5 # no list row hovered
    check "one hit for the line with ideographs" wait_for 15 'test "$(hit_rows)" -eq 1'
    "$shot" png "$shots/characters.png" "$wid"
    local folder_ref kanji_ref prefix_ref x0 w got
    folder_ref=$(text_ink 14 "$(hex_of "my tr$(printf '\xc3\xa9')e${sep}gamma")" 888888)
    kanji_ref=$(text_ink 14 "$(hex_of "$(printf '\xe6\x97\xa5\xe6\x9c\xac')")")
    prefix_ref=$(text_ink 14 "$(hex_of ":1 ")")
    check "the renderer draws the folder and the ideographs without a missing glyph ($folder_ref; $kanji_ref)" \
        test "$(field_of "$folder_ref" missing)" = 0 -a "$(field_of "$kanji_ref" missing)" = 0
    got=$(ink 0x888888 0 "$LIST" $((W - 20)) "$ROW")
    check "the header's folder (with its e acute) is drawn as the renderer draws it ($got pixels)" \
        test "$got" = "$(field_of "$folder_ref" ink)"
    check "the header's folder is written the system's way (with ${sep})" \
        reads 0x888888 0x1A1A1A "my tr$(printf '\xc3\xa9')e${sep}gamma" 0 "$LIST" "$W" "$ROW"
    x0=$((10 + 20 + $(field_of "$prefix_ref" width)))
    w=$(field_of "$kanji_ref" width)
    got=$(ink 0xFFFFFF "$x0" $((LIST + ROW)) $((w + 1)) "$ROW")
    check "the hit line's ideographs are drawn from a fallback font ($got pixels)" \
        test "$got" = "$(field_of "$kanji_ref" ink)"
    stop_app

    # ---- 12. A long list: the dragged thumb shows its end; a dropped folder
    # is searched with the query as it is.
    mkdir -p "$tree/long"
    seq 1 400 | sed 's/^/needle /' >"$tree/long/many.txt"
    rm -f "$work/clicks/left.txt"
    start_app "$tree_arg/long" "-needle" || return 1
    wait_for 15 'test "$(hit_rows)" -ge 12'
    # The list alone, down to the window's bottom: F3 hides the pane.
    key F3
    local bar_bottom='count 0xAAAAAA $((W - 10)) $((H - 3)) 10 3'
    check "the thumb starts at the top" test "$(eval "$bar_bottom")" -eq 0
    xdotool mousemove --window "$wid" $((W - 5)) $((LIST + 4)) sleep 0.2 mousedown 1 sleep 0.2 \
        mousemove --window "$wid" $((W - 5)) $((H / 2)) sleep 0.2 \
        mousemove --window "$wid" $((W - 5)) $((H + 40)) sleep 0.3 mouseup 1
    check "a dragged thumb reaches the track's end" wait_for 3 'test "$(eval "$bar_bottom")" -gt 0'
    "$shot" png "$shots/thumb-dragged.png" "$wid"
    click 1 300 $((LIST + ((H - LIST) / ROW - 1) * ROW + ROW / 2)) # the bottom row
    check "the bottom row then holds the last hit" \
        wait_for 10 'case "$(click_record "$work/clicks/left.txt")" in *"|many.txt|400|"*) true ;; *) false ;; esac'
    drop_path "$tree/beta" || echo "the drop tool reported a failure"
    check "a dropped folder goes into the path field" \
        wait_for 5 'test "$(first_line "$app/saved_paths.txt")" = "$tree_text/beta"'
    check "and is searched with the query" wait_for 10 'test "$(hit_rows)" -eq 1'
    stop_app

    # ---- 13. The list follows the files: a changed file's new hit comes in
    # its place, a deleted file's hits go, a new file's come, while the
    # program only watches.
    mkdir -p "$tree/follow"
    printf 'one needle\n' >"$tree/follow/a.txt"
    printf 'two needle\n' >"$tree/follow/b.txt"
    start_app "$tree_arg/follow" "-needle" || return 1
    check "follow: both files' hits" wait_for 15 'test "$(hit_rows)" -eq 2'
    printf 'one needle\nmore needle\n' >"$tree/follow/a.txt"
    check "follow: a changed file's new hit shows" wait_for 10 'test "$(hit_rows)" -eq 3'
    rm -f "$tree/follow/b.txt"
    check "follow: a deleted file's hit goes" wait_for 10 'test "$(hit_rows)" -eq 2'
    printf 'three needle\n' >"$tree/follow/c.txt"
    check "follow: a new file's hit comes" wait_for 10 'test "$(hit_rows)" -eq 3'
    # A new file that the walk reads first takes the first rows (its header,
    # then its hit), and a folder made and removed brings its hit and takes
    # it away.
    printf 'zero needle\n' >"$tree/follow/0.txt"
    check "follow: a new file first in the walk's order" wait_for 10 'test "$(hit_rows)" -eq 4'
    rm -f "$work/clicks/left.txt"
    click 1 300 $((LIST + ROW + ROW / 2))
    check "follow: its hit stands on the first hit row" \
        wait_for 10 'case "$(click_record "$work/clicks/left.txt")" in *"|0.txt|1|"*) true ;; *) false ;; esac'
    mkdir -p "$tree/follow/sub"
    printf 'four needle\n' >"$tree/follow/sub/d.txt"
    check "follow: a new folder's hit comes" wait_for 10 'test "$(hit_rows)" -eq 5'
    rm -rf "$tree/follow/sub"
    check "follow: a removed folder's hit goes" wait_for 10 'test "$(hit_rows)" -eq 4'
    "$shot" png "$shots/followed.png" "$wid"
    stop_app
    rm -rf "$tree/follow"
}
