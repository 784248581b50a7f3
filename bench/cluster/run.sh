#!/usr/bin/env bash
# The cluster benchmark in one command: builds it, starts a private single
# server (port 23312 unless NOTA_BENCH_DB_PORT says otherwise) and a private
# three-node cluster (node 1 on 23370 unless NOTA_CLUSTER_PORT says
# otherwise), measures, and stops what it started.
#   bash bench/cluster/run.sh [cancellations]       (default 60)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
cd "$ROOT"
BUILD_DIR=${BUILD_DIR:-build}
bash scripts/install-deps.sh
cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
cmake --build "$BUILD_DIR" --target cluster_bench -- -j"$(nproc)"

export NOTA_SINGLE_PORT=${NOTA_BENCH_DB_PORT:-23312}
export NOTA_CLUSTER_PORT=${NOTA_CLUSTER_PORT:-23370}
stop_all() {
  bash scripts/cluster.sh stop >/dev/null 2>&1 || true
  NOTA_DB_PORT=$NOTA_SINGLE_PORT bash scripts/db.sh stop >/dev/null 2>&1 || true
}
trap stop_all EXIT
for script in db cluster; do
  params=$(NOTA_DB_PORT=$NOTA_SINGLE_PORT bash "scripts/$script.sh" start)
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    export "${line?}"
  done <<<"$params"
done
"$BUILD_DIR/bench/cluster/cluster_bench" "$@"
