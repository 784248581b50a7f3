#!/usr/bin/env bash
# The start-up and grid benchmark in one command: builds it, starts a private
# MariaDB on its own port (23310 unless NOTA_DB_PORT says otherwise) with the
# demo store, writes Admin.ini beside the probe, measures offscreen, and stops
# the server it started.
#   bash bench/app_startup/run.sh [runs] [grid-rows]      (default 15 1000000)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
cd "$ROOT"
# shellcheck source=../../scripts/lib.sh
source scripts/lib.sh
bash scripts/install-deps.sh
bash scripts/build.sh app_startup_bench
BUILD_DIR=${BUILD_DIR:-build}

export NOTA_DB_PORT=${NOTA_DB_PORT:-23310}
nota_use_service db
NOTA_DB_NAME=bench_startup DEMO_SALES=${DEMO_SALES:-3000} bash scripts/load-demo.sh >/dev/null
(umask 077 && cat >"$BUILD_DIR/bench/app_startup/Admin.ini" <<INI
[LOCAL]
PORTA=$NOTA_DB_PORT
SERVIDOR=127.0.0.1
BANCO=bench_startup
[CANCELAMENTO]
DBUSUARIO=$NOTA_DB_USER
DBSENHA=$NOTA_DB_PASSWORD
INI
)
export XDG_RUNTIME_DIR
XDG_RUNTIME_DIR=$(mktemp -d)
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/bench/app_startup/app_startup_bench" "$@"
rm -rf "$XDG_RUNTIME_DIR"
