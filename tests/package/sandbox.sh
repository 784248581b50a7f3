#!/usr/bin/env bash
# Runs package_test.sh on a development machine without touching it: in a
# mount namespace of its own, the whole root file system is seen through an
# overlay whose writes land in memory, so the install, the test user and the
# purge vanish when the test ends. Needs root; the database named by
# NOTA_DB_* runs outside (the network is shared). Only out/ of the
# repository is written for real.
#   tests/package/sandbox.sh [BUILD_DIR]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "sandbox: needs root" >&2; exit 1; }
BASE=$(mktemp -d)
trap 'rmdir "$BASE" 2>/dev/null || true' EXIT
export ROOT BASE
export NOTA_PACKAGE_TEST=1
unshare --mount --propagation private bash -euo pipefail -c '
  mount -t tmpfs -o size=4g sandbox "$BASE"
  mkdir "$BASE/upper" "$BASE/work" "$BASE/root"
  mount -t overlay overlay -o lowerdir=/,upperdir="$BASE/upper",workdir="$BASE/work" "$BASE/root"
  for fs in proc sys dev; do mount --rbind "/$fs" "$BASE/root/$fs"; done
  # out/ stays the real one, for what a run should leave (PACKAGE_TEST_SHOT).
  mkdir -p "$ROOT/out"
  mount --bind "$ROOT/out" "$BASE/root$ROOT/out"
  exec chroot "$BASE/root" bash "$ROOT/tests/package/package_test.sh" "$@"
' sandbox "$@"
