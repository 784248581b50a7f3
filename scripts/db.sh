#!/usr/bin/env bash
# A private MariaDB instance for the tests and the demo: its own data directory,
# loopback only, its own port, table names without regard to case, packets up
# to 64 MB, and root reachable over TCP with a mysql_native_password.
# The server also speaks TLS, with a certificate for 127.0.0.1 signed by a CA
# of its own (both made once, in <dir>/tls/), and has two more accounts for
# the login tests: nota_ed25519 (ed25519) and nota_tls (mysql_native_password,
# REQUIRE SSL), each with the password "<NOTA_DB_PASSWORD>-<plugin>".
#
#   scripts/db.sh start|stop|status
#
# NOTA_DB_PORT (default 23306), NOTA_DB_DIR (default .run/mariadb-<port> in the
# repository), NOTA_DB_PASSWORD (default "nota") override the defaults.
# start prints the connection parameters as shell assignments.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=lib.sh
source "$ROOT/scripts/lib.sh"
PORT=${NOTA_DB_PORT:-23306}
DIR=${NOTA_DB_DIR:-$ROOT/.run/mariadb-$PORT}
PASSWORD=${NOTA_DB_PASSWORD:-nota}
DATA=$DIR/data
SOCK=$DIR/mysqld.sock
PIDFILE=$DIR/mysqld.pid
LOG=$DIR/mysqld.log
TLS=$DIR/tls

running() {
  [ -f "$PIDFILE" ] && kill -0 "$(cat "$PIDFILE")" 2>/dev/null
}

params() {
  echo "NOTA_DB_HOST=127.0.0.1"
  echo "NOTA_DB_PORT=$PORT"
  echo "NOTA_DB_USER=root"
  echo "NOTA_DB_PASSWORD=$PASSWORD"
  echo "NOTA_DB_SOCKET=$SOCK"
  echo "NOTA_DB_CA=$TLS/ca.pem"
}

# The CA and the server's certificate, made once. The certificate names only
# the address 127.0.0.1, so a client that checks names must refuse it when it
# connects to "localhost".
make_tls() {
  [ -f "$TLS/server.pem" ] && return 0
  mkdir -p "$TLS"
  (
    cd "$TLS"
    openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 3650 \
      -subj "/CN=Nota test CA" >/dev/null 2>&1
    openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr \
      -subj "/CN=127.0.0.1" >/dev/null 2>&1
    printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n' >server.ext
    openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem \
      -days 3650 -extfile server.ext >/dev/null 2>&1
    rm -f server.csr server.ext ca.srl
    chmod 600 ca.key server.key
  ) || { echo "db.sh: could not make the TLS certificate" >&2; exit 1; }
}

sql() {
  # Before the first set-up root has no password; afterwards it has one.
  mariadb --no-defaults -S "$SOCK" -uroot "$@" 2>/dev/null ||
    mariadb --no-defaults -S "$SOCK" -uroot -p"$PASSWORD" "$@"
}

start() {
  if running; then
    params
    return 0
  fi
  mkdir -p "$DIR"
  make_tls
  if [ ! -d "$DATA/mysql" ]; then
    mariadb-install-db --no-defaults --user="$(id -un)" --datadir="$DATA" \
      --auth-root-authentication-method=normal --skip-test-db \
      --lower-case-table-names=1 >"$DIR/install.log" 2>&1 ||
      { cat "$DIR/install.log" >&2; echo "db.sh: mariadb-install-db failed" >&2; exit 1; }
  fi
  # A port briefly held by another socket makes the server give up at once;
  # such a start is tried again a few times before it counts as failed.
  local attempt i
  for attempt in 1 2 3 4 5; do
    : >"$LOG"
    /usr/sbin/mariadbd --no-defaults --user="$(id -un)" --datadir="$DATA" \
      --bind-address=127.0.0.1 --port="$PORT" --socket="$SOCK" --pid-file="$PIDFILE" \
      --log-error="$LOG" --lower-case-table-names=1 \
      --character-set-server=latin1 --collation-server=latin1_swedish_ci \
      --max-allowed-packet=64M --skip-name-resolve --max-connections=500 \
      --innodb-flush-log-at-trx-commit=2 --innodb-buffer-pool-size=256M \
      --ssl-ca="$TLS/ca.pem" --ssl-cert="$TLS/server.pem" --ssl-key="$TLS/server.key" \
      >/dev/null 2>&1 &
    local pid=$!
    for i in $(seq 1 120); do
      if mariadb-admin --no-defaults -S "$SOCK" -uroot ping >/dev/null 2>&1 ||
         mariadb-admin --no-defaults -S "$SOCK" -uroot -p"$PASSWORD" ping >/dev/null 2>&1; then
        break
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.5
    done
    running && break
    grep -q "Address already in use" "$LOG" 2>/dev/null || break
    echo "db.sh: port $PORT is busy; trying again" >&2
    sleep 2
  done
  if ! running; then
    echo "db.sh: the server did not start; its log follows" >&2
    tail -n 30 "$LOG" >&2 || true
    exit 1
  fi
  sql <<<"$(nota_root_account_sql "$PASSWORD")"
  # The ed25519 plugin is a library of the server package; installing it
  # twice is an error, so only when it is not there yet.
  if ! sql -N -e "SELECT 1 FROM information_schema.PLUGINS WHERE PLUGIN_NAME='ed25519'" | grep -q 1; then
    sql -e "INSTALL SONAME 'auth_ed25519'"
  fi
  sql <<SQL
CREATE USER IF NOT EXISTS 'nota_ed25519'@'%';
ALTER USER 'nota_ed25519'@'%' IDENTIFIED VIA ed25519 USING PASSWORD('$PASSWORD-ed25519');
GRANT ALL PRIVILEGES ON *.* TO 'nota_ed25519'@'%';
CREATE USER IF NOT EXISTS 'nota_tls'@'%';
ALTER USER 'nota_tls'@'%' IDENTIFIED VIA mysql_native_password USING PASSWORD('$PASSWORD-tls') REQUIRE SSL;
GRANT ALL PRIVILEGES ON *.* TO 'nota_tls'@'%';
FLUSH PRIVILEGES;
SQL
  params
}

stop() {
  running || { rm -f "$PIDFILE"; return 0; }
  local pid
  pid=$(cat "$PIDFILE")
  kill -TERM "$pid"
  local i
  for i in $(seq 1 120); do
    kill -0 "$pid" 2>/dev/null || { echo "db.sh: stopped"; return 0; }
    sleep 0.5
  done
  echo "db.sh: the server did not stop in time; killing it" >&2
  kill -KILL "$pid" 2>/dev/null || true
}

status() {
  if running; then
    echo "running (pid $(cat "$PIDFILE"))"
    params
  else
    echo "stopped"
    return 1
  fi
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  status) status ;;
  *) echo "usage: $0 start|stop|status" >&2; exit 2 ;;
esac
