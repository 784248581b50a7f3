#!/usr/bin/env bash
# The fetch benchmark in one command: builds it, starts a private MariaDB on
# its own port (23309 unless NOTA_DB_PORT says otherwise), fills the table
# once (kept for later runs), measures, and stops the server it started.
#   bash bench/db_fetch/run.sh [rows]        (default 1000000)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
cd "$ROOT"
BUILD_DIR=${BUILD_DIR:-build}
bash scripts/install-deps.sh
cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
cmake --build "$BUILD_DIR" --target db_fetch_bench -- -j"$(nproc)"

export NOTA_DB_PORT=${NOTA_DB_PORT:-23309}
started=0
if ! bash scripts/db.sh status >/dev/null 2>&1; then
  started=1
  trap 'bash scripts/db.sh stop >/dev/null 2>&1 || true' EXIT
fi
params=$(bash scripts/db.sh start)
while IFS= read -r line; do export "${line?}"; done <<<"$params"
[ "$started" = 1 ] || echo "using the server already running on port $NOTA_DB_PORT"
"$BUILD_DIR/bench/db_fetch/db_fetch_bench" "$@"
