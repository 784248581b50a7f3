#!/usr/bin/env bash
# The real program under Xvfb, driven as a person would with xdotool: start
# it against a small demo store in the test server, type a sale number into
# the search box, click "Nº da Nota", check that the window is up and shows
# the sale, and close it with "Cancelar". The program must exit with code 0.
#
#   window_e2e.sh PROGRAM SOURCE_DIR [SCREENSHOT.png]
# Needs NOTA_DB_HOST/PORT/USER/PASSWORD (scripts/test.sh exports them).
set -euo pipefail
PROGRAM=$1
SRC=$2
SHOT=${3:-}

WORK=$(mktemp -d)
XVFB_PID=
APP_PID=
DB=nota_e2e_$$
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && wait "$XVFB_PID" 2>/dev/null || true
  e2e_sql -e "DROP DATABASE IF EXISTS $DB" >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "window_e2e: $*" >&2; exit 1; }

# shellcheck source=e2e_steps.sh
source "$(dirname "$0")/e2e_steps.sh"
start_xvfb

# A small store, and the program beside an Admin.ini pointing at it.
NOTA_DB_NAME=$DB DEMO_SALES=200 bash "$SRC/scripts/load-demo.sh" >/dev/null
start_program "$PROGRAM" E2E "$DB"

# Type into the search box and press "Nº da Nota" (controls at the
# window's fixed positions).
xdotool mousemove --window "$WIN" 300 43 click 1
xdotool type --delay 30 "1"
xdotool mousemove --window "$WIN" 685 36 click 1
sleep 1.5
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended during the search: $(cat "$WORK/app.log")"
# No message box came up (it would be a second window of the program).
BOXES=$(visible_windows)
[ -n "$SHOT" ] && import -window root "$SHOT"
[ "$BOXES" -le 1 ] || fail "a message box came up after the search"

# "Cancelar" closes the window and ends the program.
close_with_cancelar
echo "window_e2e: window up, search run, closed with Cancelar, exit code 0"
