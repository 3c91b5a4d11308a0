#!/usr/bin/env bash
# End-to-end test of trawlix.exe under Wine on a private Xvfb, as a user
# would run it: the interface scenario that the Linux program passes (the
# command line with a quoted folder whose name has a space and an é, results
# drawn, both clicks starting their commands with the placeholders filled,
# path completion, the star and the saved-list popup, the case toggle, the
# clipboard against an X program, Escape opening the exe's folder, the
# remembered placement, 144 DPI, a "portable" copy leaving nothing behind,
# an e acute and ideographs drawn from a fallback font without boxes), then
# a copy in a read-only folder (settings.txt with a byte-order mark and the
# saved lists in %APPDATA%\Trawlix, an unquoted folder argument, a missing
# editor falling back to Notepad), a batch file clicked with the default
# settings opening in Notepad and never running, and every close ending the
# program with exit code 0; last, a folder with a space given without
# quotes, shown with backslashes, and the window's icon. The click commands
# point at the probe's recorder; Wine's explorer shows the opened folder.
# Screenshots are kept in <build>/desktop-screenshots/.
#
#   run_wine_e2e.sh BUILD-WIN64-FOLDER     (WINEPREFIX set by the caller)
set -uo pipefail
build=$(cd "${1:-build-win64}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
if [ ! -f "$build/trawlix.exe" ]; then
    echo "run_wine_e2e.sh: no trawlix.exe yet: skipped"
    exit 0
fi
for tool in Xvfb xdotool xclip xprop g++; do
    command -v "$tool" >/dev/null || { echo "the Wine end-to-end test needs $tool"; exit 1; }
done
source "$root/tests/e2e/interface_scenario.sh"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

work=$(mktemp -d /tmp/trawlix-wine-e2e.XXXXXX)
shots="$build/desktop-screenshots"
dpi_key='HKCU\Control Panel\Desktop'
cleanup() {
    [ -n "${installed_folder:-}" ] && undo_read_only "$installed_folder"
    [ -n "$xvfb_pid" ] && wine reg delete "$dpi_key" /v LogPixels /f >/dev/null 2>&1
    wineserver -k 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Pixels are read from the X server by the host's screenshot tool.
shot="$work/trawlix_screenshot"
g++ -O1 -o "$shot" "$root/tests/e2e/x11/screenshot.cpp" -lX11 || { echo "could not build the screenshot tool"; exit 1; }
# Words are read back with the program's renderer built for the host: in
# the host build when there is one, else in a host build of its own here.
host="$root/build"
[ -f "$host/CMakeCache.txt" ] || host="$build/host-tools"
[ -f "$host/CMakeCache.txt" ] || cmake -S "$root" -B "$host" -DTRAWLIX_FONT_DIR="$(cat "$root/.font-dir" 2>/dev/null)" >/dev/null
cmake --build "$host" --target trawlix_find_text -j "${TRAWLIX_JOBS:-4}" >/dev/null ||
    { echo "could not build the text finder"; exit 1; }
find="$host/trawlix_find_text"
# Drops come from the host as a file manager's do; Wine hands them to the
# window as WM_DROPFILES.
dropper="$work/trawlix_xdnd_drop"
g++ -O1 -o "$dropper" "$root/tests/e2e/x11/xdnd_drop.cpp" -lX11 || { echo "could not build the drop tool"; exit 1; }
drop_path() { "$dropper" "$wid" "$1" 200 300; }

app="$work/app" exe_name=trawlix.exe portable_name=trawlix_portable.exe
mkdir -p "$app"
cp "$build/trawlix.exe" "$build/source_code_pro.otf" "$app/"
cp "$build/trawlix_wine_probe.exe" "$work/probe.exe"
win() { echo "Z:$(echo "$1" | tr / '\\')"; } # Wine's drive Z: is the host's root
tree="$work/my tr$(printf '\xc3\xa9')e"
tree_text="Z:$tree"
tree_arg=$(win "$tree")

# The probe's recorder writes the whole command line it was started with.
recorder() { echo "\"$(win "$work/probe.exe")\" --record $(win "$1")"; }
click_record() { tr -d '\r' <"$1" | sed 's/^.* --record [^ ]* //'; }
host_path() { local p=${1#Z:}; echo "${p//\\//}"; }
# ShellExecuteExW hands a folder to Wine's explorer, which opens a window
# named after it.
folder_opened() { xdotool search --name "^$(basename "$1")\$" >/dev/null 2>&1; }
set_dpi() { wine reg add "$dpi_key" /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1; }
text_ink() { wine "$build/trawlix-text-ink.exe" "$(win "$app/source_code_pro.otf")" "$@" 2>/dev/null | tr -d '\r'; }

# Wine has none of Windows' own fonts. A fixture stands in for the system
# font the program falls back to for ideographs: Debian's WenQuanYi Micro
# Hei, under the file name of Microsoft YaHei in the prefix's Fonts folder.
cjk_font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
[ -f "$cjk_font" ] || { echo "the Wine end-to-end test needs $cjk_font (fonts-wqy-microhei)"; exit 1; }
[ -f "$build/trawlix-text-ink.exe" ] || { echo "build trawlix-text-ink.exe first"; exit 1; }
fonts_dir="${WINEPREFIX:-$HOME/.wine}/drive_c/windows/Fonts"
mkdir -p "$fonts_dir"
cp "$cjk_font" "$fonts_dir/msyh.ttc"

# Closes every window whose title matches (a program a click opened, or an
# explorer window) as a user does, with Alt+F4, and waits until it is gone.
close_windows() { # title (an extended regular expression)
    local w
    for w in $(xdotool search --name "$1" 2>/dev/null); do
        [ "$w" = "$wid" ] && continue
        xdotool windowfocus --sync "$w" 2>/dev/null || continue
        xdotool key alt+F4
        wait_for 5 '! xdotool search --name "$1" 2>/dev/null | grep -qx "$w"'
    done
}

closes=0 bad_exits=0
launch() { # folder, file name, arguments
    local dir=$1 exe=$2
    shift 2
    (cd "$dir" && exec wine "$exe" "$@" >"$work/app.log" 2>&1) &
    app_pid=$!
}
# First closes an explorer window that Escape opened (it holds the focus),
# then the program's window as a user does (Alt+F4, once more if a key went
# astray); counts the exit codes.
stop_app() {
    [ -n "$app_pid" ] || return 0
    local i try status=0
    close_windows "^$(basename "$app")\$"
    for try in 1 2 3; do
        xdotool windowfocus --sync "$wid" 2>/dev/null
        xdotool key alt+F4
        for i in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
        kill -0 "$app_pid" 2>/dev/null || break
    done
    kill -0 "$app_pid" 2>/dev/null && { echo "the program did not end on Alt+F4"; kill "$app_pid"; }
    wait "$app_pid" || status=$?
    closes=$((closes + 1))
    [ $status -eq 0 ] || { bad_exits=$((bad_exits + 1)); echo "exit code $status"; }
    app_pid=""
}

# A copy in a folder it cannot write to, as in C:\Program Files: it saves
# into %APPDATA%\Trawlix and reads settings.txt from there (this one written
# by a Windows editor, with a UTF-8 byte-order mark before its first key).
# It is started with an unquoted folder, as a shortcut, "Send to" or a drop
# on the exe passes one, and its left-click command names an editor that is
# not there, so the click opens the file with Windows' program for it.
read_only_mount=""
make_read_only() { # folder; fails when the system lets us do neither
    if [ "$(id -u)" != 0 ]; then chmod a-w "$1"; return; fi
    chattr +i "$1" 2>/dev/null && return 0
    mount --bind "$1" "$1" 2>/dev/null && mount -o remount,bind,ro "$1" 2>/dev/null && read_only_mount=$1 && return 0
    return 1
}
undo_read_only() {
    chmod u+w "$1" 2>/dev/null
    chattr -i "$1" 2>/dev/null
    [ -n "$read_only_mount" ] && umount "$read_only_mount" 2>/dev/null
    read_only_mount=""
}
run_installed_scenario() {
    local installed="$work/programs/Trawlix" plain="$work/plain/tree"
    local appdata
    appdata=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Roaming 2>/dev/null | grep -v /Public/ | head -n1)
    [ -n "$appdata" ] || { fail "the Wine prefix has an AppData\\Roaming folder"; return; }
    local home="$appdata/Trawlix"
    rm -rf "$home"
    mkdir -p "$installed" "$plain/sub" "$home" "$work/clicks"
    cp "$app/$exe_name" "$app/source_code_pro.otf" "$installed/"
    printf 'first\nfind the needle here\n' >"$plain/sub/one.txt"
    printf '\xEF\xBB\xBFright_click_cmd %s right {trwx_file_name}\r\nleft_click_cmd "C:\\No Such\\editor.exe" "{trwx_file_folder}{trwx_file_name}"\r\n' \
        "$(recorder "$work/clicks/installed-right.txt")" >"$home/settings.txt"
    # As on Windows, text files open with Notepad (a fresh Wine prefix may
    # not say so).
    wine reg add 'HKCR\.txt' /ve /d txtfile /f >/dev/null 2>&1
    if ! make_read_only "$installed"; then
        echo "SKIP: no way to make a read-only folder here (not root, no chattr, no bind mount)"
        return
    fi
    installed_folder=$installed
    if touch "$installed/probe" 2>/dev/null; then
        rm -f "$installed/probe"
        undo_read_only "$installed"
        echo "SKIP: the folder stayed writable"
        return
    fi
    start_in "$installed" "$exe_name" "$(win "$plain")" "-needle" || { undo_read_only "$installed"; return; }
    check "installed: an unquoted folder on the command line is searched" wait_for 15 'test "$(hit_rows)" -eq 1'
    key ctrl+a
    type_text "needle"
    check "installed: the saved queries go to %APPDATA%\\Trawlix" wait_for 5 'test "$(first_line "$home/saved_queries.txt")" = needle'
    click 3 300 "$(list_row_y 1)"
    check "installed: settings.txt with a byte-order mark is read from %APPDATA%\\Trawlix" \
        wait_for 10 'test "$(click_record "$work/clicks/installed-right.txt")" = "right one.txt"'
    click 1 300 "$(list_row_y 1)"
    check "installed: a missing editor falls back to Notepad for the file" \
        wait_for 15 'xdotool search --name "one\.txt" >/dev/null 2>&1'
    close_windows "one\.txt"
    stop_app
    check "installed: nothing was written beside the program ($(ls "$installed" | tr '\n' ' '))" \
        test "$(ls "$installed" | sort | tr '\n' ' ')" = "source_code_pro.otf trawlix.exe "
    undo_read_only "$installed"
    installed_folder=""
    rm -rf "$home"
}

# A batch file that writes a marker when run, clicked with the default
# settings (no editor installed in the prefix): it opens in Notepad, is
# never run, and the status says what happened.
run_danger_scenario() {
    local fresh="$work/fresh" danger="$work/danger" marker="$work/danger/marker.txt"
    mkdir -p "$fresh" "$danger"
    cp "$app/$exe_name" "$app/source_code_pro.otf" "$fresh/"
    printf 'echo ran > "%s"\r\nrem needle\r\n' "$(win "$marker")" >"$danger/danger.bat"
    start_in "$fresh" "$exe_name" "$(win "$danger")" "-needle" || return
    wait_for 15 'test "$(hit_rows)" -eq 1'
    click 1 300 "$(list_row_y 1)" # the hit
    check "danger.bat: the default left click opens it in Notepad" \
        wait_for 15 'xdotool search --name "danger\.bat" >/dev/null 2>&1'
    check "danger.bat: a note says what the click did" wait_for 5 'test "$(ink 0xFFA040 0 "$QUERY_Y" "$W" 23)" -gt 0'
    "$shot" png "$shots/danger-bat.png" "$wid"
    close_windows "danger\.bat"
    click 1 300 "$(list_row_y 0)" # its header
    click 3 300 "$(list_row_y 1)" # the right click: explorer selects it
    # Time for a batch file a click had started to write its marker.
    sleep 3
    check "danger.bat: no click ran it (no marker)" test ! -e "$marker"
    close_windows "danger"
    stop_app
}

# Typed by hand in a console, a folder with spaces comes without quotes
# (Wine quotes only arguments that hold a blank, so the folder is passed in
# two pieces): the longest run that names a folder is searched. The window
# carries the exe's icon, large and small, as Wine hands it to the X
# server (_NET_WM_ICON; a window whose class has no icon gets Wine's own at
# 32 pixels only).
run_window_habits_scenario() {
    local spaced="$work/my src" icons
    mkdir -p "$spaced/sub"
    printf 'find the needle here\n' >"$spaced/sub/one.txt"
    start_app "$(win "$work/my")" src -needle || return
    check "an unquoted folder with a space on the command line is searched" wait_for 15 'test "$(hit_rows)" -eq 1'
    # Paths are shown the Windows way: the path row (hovered, so in white)
    # reads with backslashes, though typed and passed with either slash.
    xdotool mousemove --window "$wid" 100 10
    check "the path field shows backslashes ($(win "$work/my src"))" \
        wait_for 3 'reads 0xFFFFFF 0x1A1A1A "$(win "$work/my src")" 0 0 "$W" 23'
    icons=$(xprop -id "$wid" _NET_WM_ICON 2>/dev/null | grep -o 'Icon ([0-9]* x [0-9]*)' | sort -u | tr '\n' ' ')
    check "the window shows the exe's icon, 32 and 16 pixels ($icons)" \
        bash -c 'grep -q "(32 x 32)" <<<"$0" && grep -q "(16 x 16)" <<<"$0"' "$icons"
    stop_app
}

start_private_x || exit 1
set_dpi 96
run_interface_scenario
run_installed_scenario
run_danger_scenario
run_window_habits_scenario
check "every close ended the program with exit code 0 ($closes closes)" test "$closes" -gt 0 -a "$bad_exits" -eq 0
echo "screenshots in $shots"
if [ $failures -ne 0 ]; then
    echo "run_wine_e2e.sh: $failures FAILED"
    exit 1
fi
echo "run_wine_e2e.sh: all passed"
