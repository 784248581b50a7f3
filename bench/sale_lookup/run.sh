#!/usr/bin/env bash
# The search and cancellation benchmark in one command: builds it, starts a
# private MariaDB on its own port (23311 unless NOTA_DB_PORT says otherwise),
# loads the demo store (DEMO_SALES, default a million sales; kept for later
# runs), measures, and stops the server it started.
#   bash bench/sale_lookup/run.sh [runs]       (default 5)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
cd "$ROOT"
# shellcheck source=../../scripts/lib.sh
source scripts/lib.sh
bash scripts/install-deps.sh
bash scripts/build.sh sale_lookup_bench
BUILD_DIR=${BUILD_DIR:-build}

export NOTA_DB_PORT=${NOTA_DB_PORT:-23311}
nota_use_service db
SALES=${DEMO_SALES:-1000000}
export NOTA_BENCH_DB=bench_sales_$SALES
exists=$(mariadb --no-defaults -h 127.0.0.1 -P "$NOTA_DB_PORT" -u "$NOTA_DB_USER" -p"$NOTA_DB_PASSWORD" -N -B \
  -e "SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = '$NOTA_BENCH_DB'")
[ "$exists" = 1 ] || NOTA_DB_NAME=$NOTA_BENCH_DB DEMO_SALES=$SALES bash scripts/load-demo.sh >/dev/null
"$BUILD_DIR/bench/sale_lookup/sale_lookup_bench" "$@"
