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
  # Allocation stacks are unwound the slow way: Qt is built without frame
  # pointers, so the quick unwinder stops at the first Qt frame, and the
  # leak suppressions could then only name Qt's general allocation functions
  # (which our own leaks go through too) instead of the Qt internals that
  # keep their memory to the end. Eight frames reach those internals and
  # keep the cost to about twice the quick way in the window tests.
  export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:fast_unwind_on_malloc=0:malloc_context_size=8"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  export LSAN_OPTIONS="suppressions=$ROOT/tests/sanitizer/lsan.supp:print_suppressions=0"
fi

echo "suite: $BUILD_DIR" >&2
# shellcheck disable=SC2086
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" --timeout 600 ${CTEST_ARGS:-}
