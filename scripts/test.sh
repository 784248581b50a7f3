#!/usr/bin/env bash
# The whole test run: dependencies, build, a private MariaDB and print
# spooler, CTest, and both stopped again whatever happened. Exits with the tests' result.
#   SANITIZE=1 scripts/test.sh      AddressSanitizer + UBSan build in build-asan/
#   CTEST_ARGS="-R db_" scripts/test.sh   pass extra arguments to ctest
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"

bash scripts/install-deps.sh
bash scripts/build.sh
if [ "${SANITIZE:-0}" = "1" ]; then BUILD_DIR=${BUILD_DIR:-build-asan}; else BUILD_DIR=${BUILD_DIR:-build}; fi

export NOTA_DB_PORT=${NOTA_DB_PORT:-23306}
trap 'bash scripts/db.sh stop >/dev/null 2>&1 || true; bash scripts/cups.sh stop >/dev/null 2>&1 || true' EXIT
params=$(bash scripts/db.sh start)
while IFS= read -r line; do export "${line?}"; done <<<"$params"
# A private print spooler with a raw queue whose printer is a test's listener.
params=$(bash scripts/cups.sh start)
while IFS= read -r line; do export "${line?}"; done <<<"$params"

export QT_QPA_PLATFORM=offscreen
set +e
# shellcheck disable=SC2086
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" --timeout 600 ${CTEST_ARGS:-}
rc=$?

# The Debian package, installed into this machine, used, upgraded and purged:
# only on CI's throwaway machine (it runs as root there), from the Release build.
if [ "${CI:-}" = "true" ] && [ "${SANITIZE:-0}" != "1" ]; then
  bash tests/package/package_test.sh "$BUILD_DIR" || rc=1
fi
set -e
exit $rc
