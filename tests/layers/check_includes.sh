#!/usr/bin/env bash
# The include check: reads every `#include "folder/..."` line under src/ and
# names, as file:line, each one that the table of allowed includes
# (cmake/layers.txt) does not allow. Exit status 1 when it names any.
#   check_includes.sh [SOURCE_DIR]
set -euo pipefail
set -f  # the table's file patterns are matched, never expanded
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
table=cmake/layers.txt
src=$root/src

# The table as pairs: files matching who[i] (a folder, or a file pattern
# under src/) may include what[i] (a folder, or one header).
who=()
what=()
used=()
number=0
while IFS= read -r line || [ -n "$line" ]; do
  number=$((number + 1))
  line=${line%%#*}
  [[ $line =~ ^[[:space:]]*$ ]] && continue
  if [[ ! $line =~ ^[[:space:]]*([^:[:space:]]+)[[:space:]]*:(.*)$ ]]; then
    echo "$table:$number: not a 'who: what...' line"
    exit 2
  fi
  w=${BASH_REMATCH[1]}
  read -ra uses <<<"${BASH_REMATCH[2]}"
  for u in "${uses[@]}"; do
    who+=("$w")
    what+=("$u")
    used+=(0)
  done
done <"$root/$table"

allowed() { # file under src/, its folder, the included path, its folder
  local i
  for i in "${!who[@]}"; do
    if [[ ${who[i]} == */* ]]; then
      [[ $1 == ${who[i]} ]] || continue
    else
      [ "${who[i]}" = "$2" ] || continue
    fi
    if [[ ${what[i]} == */* ]]; then
      [ "${what[i]}" = "$3" ] || continue
    else
      [ "${what[i]}" = "$4" ] || continue
    fi
    used[i]=1
    return 0
  done
  return 1
}

status=0
lines=0
while IFS= read -r hit; do
  lines=$((lines + 1))
  file=${hit%%:*}
  rest=${hit#*:}
  at=${rest%%:*}
  text=${rest#*:}
  rel=${file#"$src"/}
  folder=${rel%%/*}
  [[ $text =~ \"([^\"]+)\" ]] || continue
  path=${BASH_REMATCH[1]}
  target=${path%%/*}
  [ "$target" = "$folder" ] && continue
  if ! allowed "$rel" "$folder" "$path" "$target"; then
    echo "src/$rel:$at: $folder may not include \"$path\" ($table)"
    status=1
  fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[A-Za-z0-9_.-]+/' "$src" | LC_ALL=C sort -t: -k1,1 -k2,2n)

# A narrow permission that nothing uses any more is left over from a cut
# that is done: said, so that its line goes, but not a failure.
for i in "${!who[@]}"; do
  if [ "${used[i]}" = 0 ] && [[ ${who[i]} == */* || ${what[i]} == */* ]]; then
    echo "note: nothing uses '${who[i]}: ${what[i]}' in $table any more"
  fi
done

if [ $status = 0 ]; then
  echo "include check: $lines include lines under src/ keep to $table"
fi
exit $status
