#!/usr/bin/env bash
# The fuzz targets, each run over its saved corpus and then for a short time.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
exec bash "$here/scripts/fuzz" "${TRAWLIX_FUZZ_SECONDS:-15}"
