#!/usr/bin/env bash
# The mail memory benchmark in one command: builds nota-mail, then sends the
# same message (a short text and a 20 MB attachment) with it and with
# Python's smtplib to a local sink, and prints the time and memory ratios.
#   bash bench/mail_memory/run.sh [--megabytes N] [--rounds N]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
cd "$ROOT"
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
cmake --build "$BUILD_DIR" --target nota-mail -- -j"$(nproc)"
python3 bench/mail_memory/mail_memory_bench.py --tool "$BUILD_DIR/tools/nota-mail/nota-mail" "$@"
