#!/usr/bin/env bash
# The Debian package as a user gets it: unpacked into a scratch root
# (dpkg-deb -x, no system install), its metadata, desktop entry, icons,
# copyright file and man pages checked, and the installed program started
# on a private Xvfb from that root. Its own folder cannot be written (it
# runs as "nobody" when we are root, else the folder loses its write bits),
# so it reads settings.txt from $XDG_CONFIG_HOME/trawlix/ and keeps its lists and
# remember.state in $XDG_STATE_HOME/trawlix/, made on the first save. Where
# a private mount namespace is allowed the system fonts are hidden, so text
# on the screen proves the default font was found in share/trawlix/.
#
#   run_package_test.sh PACKAGE.deb VERSION SCREENSHOT-TOOL
set -uo pipefail
deb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
version=$2
shot=$3
here=$(cd "$(dirname "$0")" && pwd)
for tool in dpkg-deb lintian desktop-file-validate groff Xvfb xdotool xprop setpriv; do
    command -v "$tool" >/dev/null || { echo "the package test needs $tool"; exit 1; }
done
source "$here/interface_scenario.sh"

work=$(mktemp -d /tmp/trawlix-package.XXXXXX)
chmod 755 "$work"
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    chmod -R u+w "$work" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# ---- The package's contents ---------------------------------------------
check "the file is named trawlix_${version}_amd64.deb" test "$(basename "$deb")" = "trawlix_${version}_amd64.deb"
check "control: package trawlix, version $version, amd64" \
    test "$(dpkg-deb -f "$deb" Package Version Architecture | tr '\n' ' ')" = "Package: trawlix Version: $version Architecture: amd64 "
check "control: depends on the X11 libraries" bash -c "dpkg-deb -f '$deb' Depends | grep -q libx11-6"
# Errors and warnings fail; lintian's informational tags (a font kept beside
# the program, hardening flags) are choices of ours.
lintian_out=$(lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2>&1)
lintian_rc=$?
lintian_tags=$(grep -E '^[EW]: ' <<<"$lintian_out" | tr '\n' ';')
check "lintian finds no errors or warnings${lintian_tags:+ ($lintian_tags)}" test "$lintian_rc" = 0
root="$work/root"
dpkg-deb -x "$deb" "$root" || { echo "dpkg-deb -x failed"; exit 1; }
usr="$root/usr"
for f in bin/trawlix bin/trawlix-scan share/trawlix/source_code_pro.otf share/trawlix/source_code_pro_LICENSE.md \
    share/applications/trawlix.desktop share/man/man1/trawlix.1.gz share/man/man1/trawlix-scan.1.gz \
    share/doc/trawlix/copyright share/doc/trawlix/changelog.gz; do
    check "installs $f" test -s "$usr/$f"
done
desktop="$usr/share/applications/trawlix.desktop"
check "the desktop entry validates" desktop-file-validate "$desktop"
check "the desktop entry claims no file types (a folder opened elsewhere never starts trawlix)" \
    bash -c "! grep -q '^MimeType' '$desktop'"
check "the desktop entry starts trawlix with the dropped folders (%F)" grep -qx 'Exec=trawlix %F' "$desktop"
check "the desktop entry names its icon and categories" \
    bash -c "grep -qx 'Icon=trawlix' '$desktop' && grep -qx 'Categories=Utility;TextTools;' '$desktop'"
png_size() { # width and height from a PNG's header
    od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}'
}
for size in 16 24 32 48 64 128 256; do
    icon="$usr/share/icons/hicolor/${size}x${size}/apps/trawlix.png"
    check "icon ${size}x${size} is a PNG of that size" test "$(png_size "$icon" 2>/dev/null)" = "${size}x${size}"
done
for page in trawlix trawlix-scan; do
    man="$usr/share/man/man1/$page.1.gz"
    man_warnings=$(zcat "$man" | groff -man -ww -z 2>&1)
    check "$page.1 formats without warnings${man_warnings:+ ($man_warnings)}" test -z "$man_warnings"
    check "$page.1 carries the version" bash -c "zcat '$man' | grep -q 'trawlix $version'"
done
man_lacks_options() { # prints each option trawlix-scan's usage names that its man page does not
    local text
    text=$(zcat "$usr/share/man/man1/trawlix-scan.1.gz" | groff -man -Tascii 2>/dev/null | sed 's/.\x08//g')
    for o in $("$usr/bin/trawlix-scan" 2>&1 | grep -o -- '[[ ]--*[A-Za-z][a-z-]*' | cut -c2- | sort -u); do
        grep -q -- "$o" <<<"$text" || printf '%s\n' "$o"
    done
}
lacking=$(man_lacks_options | tr '\n' ' ')
check "trawlix-scan.1 describes every option of trawlix-scan's usage${lacking:+ (not: $lacking)}" test -z "$lacking"
copyright="$usr/share/doc/trawlix/copyright"
check "doc/trawlix/copyright holds the program's notice and the font's licence word for word" \
    bash -c "grep -q 'Copyright 2026 the Trawlix developers' '$copyright' &&
        tr -d '\r' <'$usr/share/trawlix/source_code_pro_LICENSE.md' >'$work/font_licence' &&
        tail -c \$(stat -c %s '$work/font_licence') '$copyright' | cmp -s - '$work/font_licence'"
check "trawlix-scan runs from the root" bash -c "'$usr/bin/trawlix-scan' --version | grep -q '$version'"

# ---- The installed program on a private X server ------------------------
app="$usr/bin" exe_name=trawlix
home="$work/home"
config="$home/config" state="$home/state"
tree="$work/tree"
mkdir -p "$config/trawlix" "$home" "$tree/sub" "$work/clicks"
printf 'first\nfind the needle here\n' >"$tree/sub/one.txt"
cat >"$work/record.sh" <<'EOS'
#!/usr/bin/env bash
out=$1
shift
printf '%s\n' "$@" >"$out.tmp" && mv "$out.tmp" "$out"
EOS
chmod 755 "$work/record.sh"
# xdg-open is played by a script that logs what it was asked to open.
mkdir -p "$work/bin"
printf '#!/usr/bin/env bash\nprintf "%%s\\n" "$@" >>"%s"\n' "$work/clicks/xdg-open.log" >"$work/bin/xdg-open"
chmod 755 "$work/bin" "$work/bin/xdg-open"
printf '\xEF\xBB\xBFleft_click_cmd %s %s {trwx_file_name} {trwx_row}\nright_click_cmd no-such-editor-zz {trwx_file_name}\n' \
    "$work/record.sh" "$work/clicks/left.txt" >"$config/trawlix/settings.txt"

run_as=()
if [ "$(id -u)" = 0 ]; then
    # Root may write anywhere: the program runs as nobody, to whom the
    # unpacked root (ours, mode 755) is read-only.
    chown -R 65534:65534 "$home" "$work/clicks" "$tree"
    run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
    chmod -R a-w "$usr/bin"
fi
hide_fonts=""
if [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
    hide_fonts=yes
fi
start_folder=$work
launch() { # folder, file name, arguments; started in start_folder
    local dir=$1 exe=$2
    shift 2
    cd "$start_folder" || return 1
    local env_line=(env -i HOME="$home" XDG_CONFIG_HOME="$config" XDG_STATE_HOME="$state" DISPLAY="$DISPLAY"
        PATH="$work/bin:/usr/bin:/bin")
    if [ -n "$hide_fonts" ]; then
        # A mount namespace of its own in which the system's fonts are gone.
        unshare -m bash -c 'mount -t tmpfs none /usr/share/fonts && exec "$@"' hide \
            "${run_as[@]}" "${env_line[@]}" "$dir/$exe" "$@" >"$work/app.log" 2>&1 &
    else
        "${run_as[@]}" "${env_line[@]}" "$dir/$exe" "$@" >"$work/app.log" 2>&1 &
    fi
    app_pid=$!
    cd - >/dev/null
}
stop_app() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
    app_pid=""
}
listing() { (cd "$1" && find . | sort | tr '\n' ' '); }

start_private_x || exit 1
bin_before=$(listing "$usr/bin")
start_app "$tree" "-needle" || exit 1
check "the installed program draws its hit${hide_fonts:+ (system fonts hidden: the font came from share/trawlix)}" \
    wait_for 15 'test "$(hit_rows)" -eq 1'
check "the window carries its icon for the task bar (_NET_WM_ICON, 16 to 64 pixels)" \
    bash -c "xprop -id '$wid' _NET_WM_ICON | grep -q 'Icon (64 x 64)'"
click 1 300 "$(list_row_y 1)"
check "settings.txt is read from \$XDG_CONFIG_HOME/trawlix (byte-order mark and all)" \
    wait_for 10 'test "$(paste -sd" " "$work/clicks/left.txt" 2>/dev/null)" = "one.txt 2"'
click 3 300 "$(list_row_y 1)"
check "a click command whose program is missing opens the file with xdg-open" \
    wait_for 10 'grep -qx "$tree/sub/one.txt" "$work/clicks/xdg-open.log" 2>/dev/null'
key ctrl+a
type_text "needle"
check "the saved queries go to \$XDG_STATE_HOME/trawlix, made on the first save" \
    wait_for 5 'test "$(first_line "$state/trawlix/saved_queries.txt")" = needle'
xdotool windowmove "$wid" 40 30
check "remember.state goes there too" wait_for 5 'test "$(stat -c %s "$state/trawlix/remember.state" 2>/dev/null)" = 32'
stop_app
# Started inside the tree with "." for the folder (taken against the current
# folder), the query from the saved list.
start_folder=$tree
start_app . || exit 1
start_folder=$work
check "after a restart the query comes back from the state folder; \".\" is the current folder" \
    wait_for 15 'test "$(hit_rows)" -eq 1'
stop_app
check "nothing was written beside the installed program" test "$(listing "$usr/bin")" = "$bin_before"
check "nothing but settings.txt in the configuration folder" test "$(listing "$config")" = ". ./trawlix ./trawlix/settings.txt "

if [ $failures -ne 0 ]; then
    echo "package test: $failures FAILED"
    cat "$work/app.log"
    exit 1
fi
echo "package test: all passed"
