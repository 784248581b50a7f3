#!/usr/bin/env bash
# Runs the whole test suite of one build directory against services that are
# already running (scripts/services.sh start, its parameters exported).
#
#   scripts/suite.sh BUILD_DIR
#
# A sanitizer build (configured with NOTA_SANITIZE) runs with the sanitizers'
# options: any report ends the process that made it with an error, leaks
# included, and leaks inside the third-party libraries listed in
# tests/sanitizer/lsan.supp are not reported. Child processes the tests start
# (the program itself, the tools) inherit the same options.
# CTEST_ARGS passes extra arguments to ctest (CTEST_ARGS="-R db_").
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${1:?usage: suite.sh BUILD_DIR}

export QT_QPA_PLATFORM=offscreen
if grep -q '^NOTA_SANITIZE:BOOL=ON$' "$BUILD_DIR/CMakeCache.txt"; then
  export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  export LSAN_OPTIONS="suppressions=$ROOT/tests/sanitizer/lsan.supp:print_suppressions=0"
fi

echo "suite: $BUILD_DIR" >&2
# shellcheck disable=SC2086
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" --timeout 600 ${CTEST_ARGS:-}
