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

start_private_x || exit 1
run_interface_scenario
echo "screenshots in $shots"
if [ $failures -ne 0 ]; then
    echo "desktop tests: $failures failed"
    exit 1
fi
echo "desktop tests: all passed"
