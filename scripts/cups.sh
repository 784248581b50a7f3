#!/usr/bin/env bash
# A private CUPS spooler for the print tests: its own configuration, spool,
# cache and logs under .run/cups-<port>/, reachable only through a local
# socket (never the system's spooler, never a network port), stopped again
# by `stop`. It holds two raw queues:
#   nota-raw      the default printer: socket://127.0.0.1:<port>, where a
#                 test listens and saves what arrives, byte for byte
#   nota-rejeita  a printer that refuses jobs
#
#   scripts/cups.sh start|stop|status
#
# NOTA_PRINT_PORT (default NOTA_DB_PORT + 2, else 23308) is the listener's
# port and names the instance. start prints the parameters as assignments.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
PORT=${NOTA_PRINT_PORT:-$(( ${NOTA_DB_PORT:-23306} + 2 ))}
DIR=${NOTA_CUPS_DIR:-$ROOT/.run/cups-$PORT}
SOCK=$DIR/cups.sock
PIDFILE=$DIR/cupsd.pid

running() {
  [ -f "$PIDFILE" ] && kill -0 "$(cat "$PIDFILE")" 2>/dev/null
}

params() {
  echo "CUPS_SERVER=$SOCK"
  echo "NOTA_PRINT_PORT=$PORT"
  echo "NOTA_CUPS_QUEUE=nota-raw"
  echo "NOTA_CUPS_REFUSING_QUEUE=nota-rejeita"
}

write_config() {
  mkdir -p "$DIR/conf/ppd" "$DIR/conf/ssl" "$DIR/spool/tmp" "$DIR/cache" "$DIR/state" "$DIR/log"
  # The backend runs as the spooler's unprivileged user and must reach the
  # spool files through every folder above them.
  chmod 755 "$DIR" "$DIR/.." 2>/dev/null || true
  cat >"$DIR/conf/cupsd.conf" <<CONF
Listen $SOCK
LogLevel warn
MaxLogSize 1m
WebInterface No
Browsing No
BrowseLocalProtocols none
DefaultAuthType None
DefaultEncryption Never
JobRetryInterval 1
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
CONF
  cat >"$DIR/conf/cups-files.conf" <<CONF
ServerRoot $DIR/conf
RequestRoot $DIR/spool
TempDir $DIR/spool/tmp
CacheDir $DIR/cache
StateDir $DIR/state
ErrorLog $DIR/log/error_log
AccessLog $DIR/log/access_log
PageLog $DIR/log/page_log
SystemGroup root
FileDevice No
CONF
}

start() {
  if running; then
    params
    return 0
  fi
  write_config
  rm -f "$SOCK"
  /usr/sbin/cupsd -f -c "$DIR/conf/cupsd.conf" -s "$DIR/conf/cups-files.conf" >"$DIR/log/stdout" 2>&1 &
  echo $! >"$PIDFILE"
  local i
  for i in $(seq 1 100); do
    [ -S "$SOCK" ] && CUPS_SERVER=$SOCK lpstat -r >/dev/null 2>&1 && break
    running || break
    sleep 0.1
  done
  if ! running || [ ! -S "$SOCK" ]; then
    echo "cups.sh: cupsd did not start; its log follows" >&2
    cat "$DIR/log/stdout" "$DIR/log/error_log" 2>/dev/null | tail -n 30 >&2 || true
    exit 1
  fi
  export CUPS_SERVER=$SOCK
  # No model: raw queues, the bytes go to the device untouched.
  lpadmin -p nota-raw -E -v "socket://127.0.0.1:$PORT" -D "Fila de teste (socket)" 2>/dev/null
  lpadmin -d nota-raw
  lpadmin -p nota-rejeita -E -v "socket://127.0.0.1:1" -D "Fila que recusa trabalhos" 2>/dev/null
  cupsreject nota-rejeita
  params
}

stop() {
  if running; then
    local pid
    pid=$(cat "$PIDFILE")
    kill -TERM "$pid"
    for _ in $(seq 1 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
  fi
  rm -f "$PIDFILE" "$SOCK"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  status) if running; then params; else echo "cups.sh: not running" >&2; exit 1; fi ;;
  *) echo "usage: $0 start|stop|status" >&2; exit 2 ;;
esac
