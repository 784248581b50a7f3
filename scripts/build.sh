#!/usr/bin/env bash
# Configures and builds into $BUILD_DIR (default build/, build-asan/ with SANITIZE=1):
# everything, or only the TARGETs named (a benchmark builds just its own).
#   scripts/build.sh [TARGET...]
# Under CI (CI=true) the build is Release with warnings as errors, as a
# packaged build would be; otherwise RelWithDebInfo unless BUILD_TYPE says.
# The sanitizer build leaves the benchmarks out: it exists to run the suite,
# and a benchmark under the sanitizers measures nothing.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
BENCH=ON
if [ "${SANITIZE:-0}" = "1" ]; then
  BUILD_DIR=${BUILD_DIR:-build-asan}
  SAN=ON
  BENCH=OFF
else
  BUILD_DIR=${BUILD_DIR:-build}
  SAN=OFF
fi
WERROR=OFF
TYPE=${BUILD_TYPE:-RelWithDebInfo}
if [ "${CI:-}" = "true" ]; then
  WERROR=ON
  TYPE=${BUILD_TYPE:-Release}
fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$TYPE" -DNOTA_WERROR=$WERROR -DNOTA_SANITIZE=$SAN \
  -DNOTA_BENCH=$BENCH >/dev/null
targets=()
[ $# -eq 0 ] || targets=(--target "$@")
cmake --build "$BUILD_DIR" "${targets[@]}" -- -j"$(nproc)"
