#!/usr/bin/env bash
# The cluster benchmark in one command: builds it, starts a private single
# server (port 23312 unless NOTA_BENCH_DB_PORT says otherwise) and a private
# three-node cluster (node 1 on 23370 unless NOTA_CLUSTER_PORT says
# otherwise), measures, and stops what it started.
#   bash bench/cluster/run.sh [cancellations]       (default 60)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
cd "$ROOT"
# shellcheck source=../../scripts/lib.sh
source scripts/lib.sh
bash scripts/install-deps.sh
bash scripts/build.sh cluster_bench
BUILD_DIR=${BUILD_DIR:-build}

export NOTA_SINGLE_PORT=${NOTA_BENCH_DB_PORT:-23312}
export NOTA_CLUSTER_PORT=${NOTA_CLUSTER_PORT:-23370}
# The single server first; the cluster's parameters then take its place in
# NOTA_DB_*, and the benchmark reaches the single server by NOTA_SINGLE_PORT.
export NOTA_DB_PORT=$NOTA_SINGLE_PORT
nota_start_service db
nota_start_service cluster
"$BUILD_DIR/bench/cluster/cluster_bench" "$@"
