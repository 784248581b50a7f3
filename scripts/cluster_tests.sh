#!/usr/bin/env bash
# The store-chain tests against a private three-node cluster: starts it
# (scripts/cluster.sh, about 35 s), runs the cluster tests of BUILD_DIR with
# its parameters, and stops it again whatever happened. Outside this script
# those tests skip themselves.
#
#   scripts/cluster_tests.sh [BUILD_DIR]     (default build/)
#
# NOTA_CLUSTER_PORT picks node 1's port (default 23320; nodes 2 and 3 and the
# cluster's own ports follow it, see scripts/cluster.sh).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=lib.sh
source "$ROOT/scripts/lib.sh"
BUILD_DIR=${1:-build}
export NOTA_CLUSTER_PORT=${NOTA_CLUSTER_PORT:-23320}

nota_start_service cluster
# The cluster has no TLS of its own: an authority exported for the single
# server does not apply here.
unset NOTA_DB_CA

export QT_QPA_PLATFORM=offscreen
# One at a time: one of them kills a node and brings it back.
ctest --test-dir "$BUILD_DIR" --output-on-failure -j1 --timeout 300 -R '^ClusterTest\.'
