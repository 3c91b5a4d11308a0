#!/usr/bin/env bash
# End-to-end test of trawlix.exe under Wine on a private Xvfb, as a user
# would run it: the interface scenario that the Linux program passes (the
# command line with a quoted folder whose name has a space and an é, results
# drawn, both clicks starting their commands with the placeholders filled,
# path completion, the star and the saved-list popup, the case toggle, the
# clipboard against an X program, Escape opening the exe's folder, the
# remembered placement, 144 DPI, a "portable" copy leaving nothing behind,
# an e acute and ideographs drawn from a fallback font without boxes),
# and every close ending the program with exit code 0. The click commands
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
for tool in Xvfb xdotool xclip g++; do
    command -v "$tool" >/dev/null || { echo "the Wine end-to-end test needs $tool"; exit 1; }
done
source "$root/tests/e2e/interface_scenario.sh"

work=$(mktemp -d /tmp/trawlix-wine-e2e.XXXXXX)
shots="$build/desktop-screenshots"
dpi_key='HKCU\Control Panel\Desktop'
cleanup() {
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
    local w i try status=0
    for w in $(xdotool search --name "^$(basename "$app")\$" 2>/dev/null); do
        xdotool windowfocus --sync "$w" 2>/dev/null && xdotool key alt+F4
        sleep 0.5
    done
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

start_private_x || exit 1
set_dpi 96
run_interface_scenario
check "every close ended the program with exit code 0 ($closes closes)" test "$closes" -gt 0 -a "$bad_exits" -eq 0
echo "screenshots in $shots"
if [ $failures -ne 0 ]; then
    echo "run_wine_e2e.sh: $failures FAILED"
    exit 1
fi
echo "run_wine_e2e.sh: all passed"
