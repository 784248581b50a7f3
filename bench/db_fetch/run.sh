#!/usr/bin/env bash
# The fetch benchmark in one command: builds it, starts a private MariaDB on
# its own port (23309 unless NOTA_DB_PORT says otherwise), fills the table
# once (kept for later runs), measures, and stops the server it started.
#   bash bench/db_fetch/run.sh [rows]        (default 1000000)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
cd "$ROOT"
# shellcheck source=../../scripts/lib.sh
source scripts/lib.sh
bash scripts/install-deps.sh
bash scripts/build.sh db_fetch_bench
BUILD_DIR=${BUILD_DIR:-build}

export NOTA_DB_PORT=${NOTA_DB_PORT:-23309}
nota_use_service db
"$BUILD_DIR/bench/db_fetch/db_fetch_bench" "$@"
