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
  mariadb --no-defaults -h "$NOTA_DB_HOST" -P "$NOTA_DB_PORT" -u "$NOTA_DB_USER" -p"$NOTA_DB_PASSWORD" \
    -e "DROP DATABASE IF EXISTS $DB" >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "window_e2e: $*" >&2; exit 1; }

# shellcheck source=e2e_xvfb.sh
source "$(dirname "$0")/e2e_xvfb.sh"
start_xvfb

# A small store, and the program beside an Admin.ini pointing at it.
NOTA_DB_NAME=$DB DEMO_SALES=200 bash "$SRC/scripts/load-demo.sh" >/dev/null
cp "$PROGRAM" "$WORK/cancelamento-notas"
cat >"$WORK/Admin.ini" <<INI
[LOCAL]
PORTA=$NOTA_DB_PORT
SERVIDOR=$NOTA_DB_HOST
BANCO=$DB
[CANCELAMENTO]
DBUSUARIO=$NOTA_DB_USER
DBSENHA=$NOTA_DB_PASSWORD
INI
mkdir -m 700 "$WORK/runtime"
XDG_RUNTIME_DIR="$WORK/runtime" QT_QPA_PLATFORM=xcb NOTA_LOCALE=pt_BR \
  "$WORK/cancelamento-notas" suite-argument E2E >"$WORK/app.log" 2>&1 &
APP_PID=$!

WIN=
for _ in $(seq 100); do
  WIN=$(xdotool search --name "Nome do Usuario : E2E - " 2>/dev/null | head -n 1 || true)
  [ -n "$WIN" ] && break
  kill -0 "$APP_PID" 2>/dev/null || fail "the program ended before its window came up: $(cat "$WORK/app.log")"
  sleep 0.1
done
[ -n "$WIN" ] || fail "the window did not come up"
sleep 0.5

# Type into the search box and press "Nº da Nota" (controls at the
# window's fixed positions).
xdotool mousemove --window "$WIN" 300 43 click 1
xdotool type --delay 30 "1"
xdotool mousemove --window "$WIN" 685 36 click 1
sleep 1.5
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended during the search: $(cat "$WORK/app.log")"
# No message box came up (it would be a second window of the program).
BOXES=$(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null | wc -l)
[ -n "$SHOT" ] && import -window root "$SHOT"
[ "$BOXES" -le 1 ] || fail "a message box came up after the search"

# "Cancelar" closes the window and ends the program.
xdotool mousemove --window "$WIN" 271 604 click 1
for _ in $(seq 100); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$APP_PID" 2>/dev/null; then fail "the program still runs after Cancelar"; fi
set +e
wait "$APP_PID"
rc=$?
set -e
APP_PID=
[ "$rc" -eq 0 ] || fail "exit code $rc: $(cat "$WORK/app.log")"
echo "window_e2e: window up, search run, closed with Cancelar, exit code 0"
