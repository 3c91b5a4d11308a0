#!/usr/bin/env bash
# trawlix.exe's resources and the zip, checked with the mingw tools: the
# resource directory (objdump -p) holds the seven icon images of
# packaging/icons (byte for byte, as their sizes show), one icon group, the
# version information and the manifest; the manifest asks for per-monitor
# DPI awareness v2, long paths and the UTF-8 code page; the version strings
# carry the project's version; the zip holds the program, its font, the
# licence and a readme whose sample settings.txt names every key.
#
#   check_resources.sh BUILD-WIN64-FOLDER VERSION
set -uo pipefail
build=$(cd "${1:-build-win64}" && pwd)
version=$2
here=$(cd "$(dirname "$0")" && pwd)
icons="$here/../../../../packaging/icons"
exe="$build/trawlix.exe"
failures=0
check() { # description, then a command that must succeed
    local what=$1; shift
    if "$@"; then echo "PASS: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}

dir=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n '/The .rsrc Resource Directory section/,$p')
# The count of names (resources) under one type of the top table.
count_of_type() {
    echo "$dir" | awk -v id="$(printf '0x%06x' "$1")" '
        /^[0-9a-f]+   Entry: ID:/ { want = ($4 == id ",") ; next }
        want && /^[0-9a-f]+    Name Table:/ { print $NF; exit }'
}
check "7 icon images (RT_ICON)" test "$(count_of_type 3)" = 7
check "one icon group (RT_GROUP_ICON)" test "$(count_of_type 14)" = 1
check "version information (RT_VERSION)" test "$(count_of_type 16)" = 1
check "an application manifest (RT_MANIFEST)" test "$(count_of_type 24)" = 1
# The icon images' sizes, in resource order, against the PNG files.
leaf_sizes=$(for hex in $(echo "$dir" | awk '/Leaf: Addr:/ { gsub(",", "", $6); print $6 }' | head -7); do
    printf '%d ' "$hex"
done)
png_sizes=$(for s in 16 24 32 48 64 128 256; do stat -c %s "$icons/trawlix-$s.png"; done | tr '\n' ' ')
check "the icon images are the drawn PNGs ($leaf_sizes)" test "$leaf_sizes" = "$png_sizes"

manifest=$(grep -a -o '<assembly.*</assembly>' "$exe" | head -1)
[ -n "$manifest" ] || manifest=$(tr -d '\r\n' <"$exe" | grep -a -o '<assembly.*</assembly>' | head -1)
has() { echo "$manifest" | grep -q "$1"; }
check "manifest: per-monitor DPI awareness v2" has '<dpiAwareness[^>]*>PerMonitorV2'
check "manifest: long paths" has '<longPathAware[^>]*>true<'
check "manifest: the UTF-8 active code page" has '<activeCodePage[^>]*>UTF-8<'
check "manifest: runs as the invoker" has 'level="asInvoker"'
# The version block's strings are UTF-16 and NUL-separated.
strings16=$(mktemp)
trap 'rm -f "$strings16"' EXIT
iconv -c -f UTF-16LE -t UTF-8 "$exe" 2>/dev/null | tr '\0' '\n' >"$strings16"
# Each key ends its line (the entry's header words come before it); the
# value is the next line that is not the padding's empty one.
value_of() { grep -a -A3 "$1\$" "$strings16" | sed -n '2,4p' | grep -a -v '^$' | head -1; }
check "version: product name Trawlix" test "$(value_of ProductName)" = Trawlix
check "version: product version $version" test "$(value_of ProductVersion)" = "$version"
check "version: file version $version" test "$(value_of FileVersion)" = "$version"
check "version: a description" bash -c "grep -q Trawlix <<<'$(value_of FileDescription)'"

zip="$build/trawlix-win64.zip"
listing=$(unzip -Z1 "$zip" 2>/dev/null | sort | tr '\n' ' ')
check "the zip holds the program, font, licence and readme ($listing)" \
    test "$listing" = "readme.txt source_code_pro.otf source_code_pro_LICENSE.md trawlix.exe "
readme=$(unzip -p "$zip" readme.txt 2>/dev/null)
# The zip's program carries no debug information; the build keeps it beside.
zipped_exe=$(mktemp)
unzip -p "$zip" trawlix.exe >"$zipped_exe" 2>/dev/null
check "the zip's trawlix.exe has no debug sections" \
    bash -c "! x86_64-w64-mingw32-objdump -h '$zipped_exe' | grep -q ' \.debug_'"
check "the build keeps the debug information in trawlix.exe.debug" \
    bash -c "x86_64-w64-mingw32-objdump -h '$build/trawlix.exe.debug' | grep -q ' \.debug_info'"
check "the zip's trawlix.exe is under half the built one's size" \
    test $(($(stat -c %s "$zipped_exe") * 2)) -lt "$(stat -c %s "$build/trawlix.exe")"
rm -f "$zipped_exe"
for key in font_file font_size line_height text_y_offset show_full_paths remember_last_path remember_last_query \
    max_file_size search_threads max_hits binary_files respect_ignore_files left_click_cmd right_click_cmd; do
    check "the readme's sample settings.txt has $key" bash -c "grep -q '^#$key ' <<<\"\$0\"" "$readme"
done
check "the readme has Windows line ends" bash -c "head -1 <<<\"\$0\" | grep -q \$'\\r\$'" "$readme"
check "the readme says where settings live" bash -c "grep -q 'APPDATA' <<<\"\$0\"" "$readme"

if [ $failures -ne 0 ]; then
    echo "check_resources.sh: $failures FAILED"
    exit 1
fi
echo "check_resources.sh: all passed"
