#!/usr/bin/env bash
# The whole test run: dependencies, the builds, the services the tests need
# (started once, scripts/services.sh), the suite on each build directory
# (scripts/suite.sh), and the services stopped again whatever happened.
# Exits non-zero when any build's suite failed.
#
#   scripts/test.sh                     the plain build in build/
#   SANITIZE=1 scripts/test.sh          the AddressSanitizer + UBSan build in build-asan/
#   NOTA_BUILDS="plain sanitize" scripts/test.sh   both, one after the other (CI)
#   CTEST_ARGS="-R db_" scripts/test.sh pass extra arguments to ctest
#   NOTA_CLUSTER_TESTS=1 scripts/test.sh  also the cluster tests (always under CI)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
# shellcheck source=lib.sh
source scripts/lib.sh

if [ -z "${NOTA_BUILDS:-}" ]; then
  if [ "${SANITIZE:-0}" = "1" ]; then NOTA_BUILDS=sanitize; else NOTA_BUILDS=plain; fi
fi
read -r -a builds <<<"$NOTA_BUILDS"
# BUILD_DIR names the directory when there is one build; with several each
# has its usual one.
build_dir() {
  if [ ${#builds[@]} -eq 1 ] && [ -n "${BUILD_DIR:-}" ]; then echo "$BUILD_DIR"; return; fi
  case "$1" in
    plain) echo build ;;
    sanitize) echo build-asan ;;
    *) echo "test.sh: unknown build '$1' (plain or sanitize)" >&2; exit 2 ;;
  esac
}
for b in "${builds[@]}"; do build_dir "$b" >/dev/null; done

bash scripts/install-deps.sh

# Every build first: a compile error shows before any service is started.
for b in "${builds[@]}"; do
  start=$SECONDS
  if [ "$b" = sanitize ]; then san=1; else san=0; fi
  SANITIZE=$san BUILD_DIR=$(build_dir "$b") bash scripts/build.sh
  echo "test.sh: $b build took $((SECONDS - start)) s" >&2
done

export NOTA_DB_PORT=${NOTA_DB_PORT:-23306}
nota_start_service services

rc=0
for b in "${builds[@]}"; do
  start=$SECONDS
  bash scripts/suite.sh "$(build_dir "$b")" || rc=1
  echo "test.sh: $b suite took $((SECONDS - start)) s" >&2
done

# The store chain on a private three-node cluster (its own ports, started and
# stopped by the script): under CI, or when asked for with NOTA_CLUSTER_TESTS=1.
if [ "${CI:-}" = "true" ] || [ "${NOTA_CLUSTER_TESTS:-0}" = "1" ]; then
  start=$SECONDS
  bash scripts/cluster_tests.sh "$(build_dir "${builds[0]}")" || rc=1
  echo "test.sh: cluster tests took $((SECONDS - start)) s" >&2
fi

# The Debian package, installed into this machine, used, upgraded and purged:
# only on CI's throwaway machine (it runs as root there), from the Release build.
for b in "${builds[@]}"; do
  if [ "$b" = plain ] && [ "${CI:-}" = "true" ]; then
    start=$SECONDS
    bash tests/package/package_test.sh "$(build_dir plain)" || rc=1
    echo "test.sh: package test took $((SECONDS - start)) s" >&2
  fi
done
exit $rc
