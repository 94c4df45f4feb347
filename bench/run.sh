#!/usr/bin/env bash
# Runs every benchmark executable of a benchmark build, then the table of the
# host's costs.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
dir="${1:?usage: bench/run.sh BUILD_DIR}"
find "$dir/bench" -mindepth 2 -maxdepth 2 -type f -executable | sort | while read -r exe; do
    echo "== $(basename "$exe")"
    "$exe"
done
echo "== host costs"
"$here/platform/run.sh" "$dir" ringtrail
