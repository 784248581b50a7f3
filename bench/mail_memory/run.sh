#!/usr/bin/env bash
# The mail memory benchmark in one command: builds nota-mail, then sends the
# same message (a short text and a 20 MB attachment) with it and with
# Python's smtplib to a local sink, and prints the time and memory ratios.
#   bash bench/mail_memory/run.sh [--megabytes N] [--rounds N]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
cd "$ROOT"
bash scripts/build.sh nota-mail
BUILD_DIR=${BUILD_DIR:-build}
python3 bench/mail_memory/mail_memory_bench.py --tool "$BUILD_DIR/tools/nota-mail/nota-mail" "$@"
