#!/usr/bin/env bash
# The Linux package: built with CPack and tested from a scratch root.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
bash "$here/scripts/package"
