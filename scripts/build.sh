#!/usr/bin/env bash
# Configures and builds into $BUILD_DIR (default build/, build-asan/ with SANITIZE=1).
# Warnings are errors under CI.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
if [ "${SANITIZE:-0}" = "1" ]; then
  BUILD_DIR=${BUILD_DIR:-build-asan}
  SAN=ON
else
  BUILD_DIR=${BUILD_DIR:-build}
  SAN=OFF
fi
WERROR=OFF
[ "${CI:-}" = "true" ] && WERROR=ON
cmake -S . -B "$BUILD_DIR" -G Ninja -DNOTA_WERROR=$WERROR -DNOTA_SANITIZE=$SAN >/dev/null
cmake --build "$BUILD_DIR" -- -j"$(nproc)"
