#!/usr/bin/env bash
# End-to-end tests of the Linux program on a private Xvfb server: the real
# program, run from a copy in a temporary folder (so its settings, saved
# lists and remembered state are its own), through the interface scenario
# that trawlix.exe also passes under Wine. Screenshots of the main states are
# kept in <build>/desktop-screenshots/.
#
#   run_desktop_tests.sh BUILD-FOLDER
set -uo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
shot="$build/trawlix_screenshot"
find="$build/trawlix_find_text"
for tool in Xvfb xdotool xclip; do
    command -v "$tool" >/dev/null || { echo "desktop tests need $tool"; exit 1; }
done
[ -x "$build/trawlix" ] && [ -x "$shot" ] && [ -x "$find" ] && [ -x "$build/trawlix-text-ink" ] && [ -x "$build/trawlix_xdnd_drop" ] ||
    { echo "build trawlix, trawlix_screenshot, trawlix_find_text, trawlix_xdnd_drop and trawlix-text-ink first"; exit 1; }
source "$here/interface_scenario.sh"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

work=$(mktemp -d /tmp/trawlix-desktop.XXXXXX)
shots="$build/desktop-screenshots"
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

app="$work/app" exe_name=trawlix portable_name=trawlix_portable
tree="$work/my tr$(printf '\xc3\xa9')e"
tree_text=$tree tree_arg=$tree
mkdir -p "$app" "$work/bin"
cp "$build/trawlix" "$app/"
cp "$build/source_code_pro.otf" "$app/" 2>/dev/null || true

# The recorder writes its arguments after the file name, one per line.
cat >"$work/record.sh" <<'EOF'
#!/usr/bin/env bash
out=$1
shift
printf '%s\n' "$@" >"$out.tmp" && mv "$out.tmp" "$out"
EOF
chmod +x "$work/record.sh"
recorder() { echo "$work/record.sh $1"; }
click_record() { paste -sd' ' "$1"; }
host_path() { echo "$1"; }
# xdg-open is played by a script that logs what it was asked to open.
cat >"$work/bin/xdg-open" <<EOF
#!/usr/bin/env bash
printf '%s\n' "\$@" >> "$work/xdg-open.log"
EOF
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"
folder_opened() { grep -q -x "$1/\?" "$work/xdg-open.log" 2>/dev/null; }
# As a desktop's settings daemon does, through the root's X resources.
set_dpi() { "$shot" resources "$(printf 'Xft.dpi:\t%s\n' "$1")"; }
drop_path() { "$build/trawlix_xdnd_drop" "$wid" "$1" 200 300; }
text_ink() { "$build/trawlix-text-ink" "$app/source_code_pro.otf" "$@"; }

launch() { # folder, file name, arguments
    local dir=$1 exe=$2
    shift 2
    (cd "$dir" && exec "./$exe" "$@" >"$work/app.log" 2>&1) &
    app_pid=$!
}
stop_app() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
    app_pid=""
}

# Clicks that could run a file: an executable script, desktop entries (by
# name and by content), a Windows batch file and a plain text file, each
# holding "needle". xdg-open is played by the worst desktop there is: it
# runs what it is handed when it can. After every click no marker exists.
run_click_safety() {
    local hostile="$work/hostile" marker="$work/marker" i
    mkdir -p "$hostile"
    printf '#!/bin/sh\n# needle\ntouch "%s"\n' "$marker" >"$hostile/run.sh"
    chmod +x "$hostile/run.sh"
    printf '[Desktop Entry]\nType=Application\nName=needle\nExec=touch %s\n' "$marker" >"$hostile/app.desktop"
    printf '[Desktop Entry]\nType=Application\nName=needle\nExec=touch %s\n' "$marker" >"$hostile/entry"
    printf 'touch "%s"\nrem needle\n' "$marker" >"$hostile/danger.bat"
    printf 'a needle to read\n' >"$hostile/plain.txt"
    cat >"$work/bin/xdg-open" <<EOF2
#!/usr/bin/env bash
printf '%s\n' "\$@" >> "$work/xdg-open.log"
case "\$1" in
*.desktop | */entry) sh -c "\$(sed -n 's/^Exec=//p' "\$1")" ;;
*.bat) sh "\$1" ;;
*) [ -f "\$1" ] && [ -x "\$1" ] && "\$1" ;;
esac
echo done >> "$work/xdg-open.done"
exit 0
EOF2
    chmod +x "$work/bin/xdg-open"
    : >"$work/xdg-open.log"
    : >"$work/xdg-open.done"
    # The default commands (xdg-open of the file, of its folder), then a
    # left-click editor that is not there (the fallback).
    local settings
    for settings in "" "left_click_cmd trawlix-no-such-editor {trwx_file_name}"; do
        printf '%s\n' "$settings" >"$app/settings.txt"
        start_app "$hostile" "-needle" || return 1
        wait_for 15 'test "$(hit_rows)" -eq 5'
        for i in $(seq 0 9); do
            click 1 300 "$(list_row_y "$i")"
        done
        # Each click hands one path to xdg-open; once all ten have ended,
        # a second more for anything a click might have run otherwise.
        check "every click on a hostile file's row handed xdg-open one path" \
            wait_for 10 'test "$(wc -l <"$work/xdg-open.done")" -eq 10'
        sleep 1
        check "clicks on hostile files (${settings:-default settings}): no marker" test ! -e "$marker"
        check "the desktop was never handed a file that could run" \
            eval '! grep -E "(run\.sh|app\.desktop|/entry|danger\.bat)\$" "$work/xdg-open.log"'
        check "the folder was shown instead" grep -q -x "$hostile/\?" "$work/xdg-open.log"
        check "plain.txt was opened" grep -q -x "$hostile/plain.txt" "$work/xdg-open.log"
        # The rows are in name order: the last click, on run.sh, left the note.
        check "a note says so ($(tr '\n' ' ' <"$work/xdg-open.log" | head -c 80))" \
            wait_for 3 'test "$(ink 0xFFA040 0 "$QUERY_Y" "$W" 23)" -gt 0'
        "$shot" png "$shots/click-safety.png" "$wid"
        stop_app
        : >"$work/xdg-open.log"
        : >"$work/xdg-open.done"
    done

    # The column in characters, and a double click that starts one process.
    local words="$work/words" count="$work/clicks/count.txt"
    mkdir -p "$words"
    printf 'first line\n\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe3\x83\x86\xe3\x82\xad\xe3\x82\xb9\xe3\x83\x88 needle\n' >"$words/words.txt"
    cat >"$work/count.sh" <<'EOF2'
#!/usr/bin/env bash
out=$1
shift
printf '%s\n' "$*" >>"$out"
EOF2
    chmod +x "$work/count.sh"
    rm -f "$count"
    printf 'left_click_cmd %s %s {trwx_char_column} {trwx_utf16_column} {trwx_column}\n' "$work/count.sh" "$count" >"$app/settings.txt"
    start_app "$words" "-needle" || return 1
    wait_for 15 'test "$(hit_rows)" -eq 1'
    click 1 300 "$(list_row_y 1)"
    check "the recorder gets the match's column in characters, UTF-16 units and bytes" \
        wait_for 10 'test "$(cat "$count" 2>/dev/null)" = "10 10 26"'
    rm -f "$count"
    sleep 0.6
    xdotool mousemove --window "$wid" 300 "$(list_row_y 1)" sleep 0.1 click --repeat 2 --delay 80 1
    sleep 1.5
    check "a double click on a hit starts one process ($(wc -l <"$count" 2>/dev/null) started)" \
        test "$(wc -l <"$count" 2>/dev/null)" = 1
    stop_app
}

start_private_x || exit 1
run_interface_scenario
run_click_safety
echo "screenshots in $shots"
if [ $failures -ne 0 ]; then
    echo "desktop tests: $failures failed"
    exit 1
fi
echo "desktop tests: all passed"
