#!/usr/bin/env bash
# The search and cancellation benchmark in one command: builds it, starts a
# private MariaDB on its own port (23311 unless NOTA_DB_PORT says otherwise),
# loads the demo store (DEMO_SALES, default a million sales; kept for later
# runs), measures, and stops the server it started.
#   bash bench/sale_lookup/run.sh [runs]       (default 5)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
cd "$ROOT"
BUILD_DIR=${BUILD_DIR:-build}
bash scripts/install-deps.sh
cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
cmake --build "$BUILD_DIR" --target sale_lookup_bench -- -j"$(nproc)"

export NOTA_DB_PORT=${NOTA_DB_PORT:-23311}
if ! bash scripts/db.sh status >/dev/null 2>&1; then
  trap 'bash scripts/db.sh stop >/dev/null 2>&1 || true' EXIT
fi
params=$(bash scripts/db.sh start)
while IFS= read -r line; do export "${line?}"; done <<<"$params"
SALES=${DEMO_SALES:-1000000}
export NOTA_BENCH_DB=bench_sales_$SALES
exists=$(mariadb --no-defaults -h 127.0.0.1 -P "$NOTA_DB_PORT" -u "$NOTA_DB_USER" -p"$NOTA_DB_PASSWORD" -N -B \
  -e "SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = '$NOTA_BENCH_DB'")
[ "$exists" = 1 ] || NOTA_DB_NAME=$NOTA_BENCH_DB DEMO_SALES=$SALES bash scripts/load-demo.sh >/dev/null
"$BUILD_DIR/bench/sale_lookup/sale_lookup_bench" "$@"
