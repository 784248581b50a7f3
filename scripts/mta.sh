#!/usr/bin/env bash
# A private Exim mail server for the tests: its own configuration, spool, logs
# and Maildir under .run/, loopback ports only, no systemd, never the system's
# mail server. It speaks as a store's relay would:
#
#   NOTA_MTA_PORT      (default 24425)  STARTTLS offered, login required to relay
#   NOTA_MTA_TLS_PORT  (default 24465)  TLS from the first byte, login required
#   NOTA_MTA_OPEN_PORT (default 24426)  takes mail without a login
#
# The login is fixed: user "avisos@loja.test", password in NOTA_MTA_PASSWORD
# (default "senha-de-teste"), PLAIN or LOGIN. Every recipient is delivered to
# the one Maildir .run/exim-<port>/Maildir/ (its Envelope-to line names the
# recipients) except the local part "recusado", which is refused with 550. The certificate is made here
# (names mail.nota.test, mail2.nota.test, localhost and 127.0.0.1).
#
#   scripts/mta.sh start|stop|status
#
# start prints the parameters as shell assignments; stop ends exactly the
# server it started.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
PORT=${NOTA_MTA_PORT:-24425}
TLS_PORT=${NOTA_MTA_TLS_PORT:-24465}
OPEN_PORT=${NOTA_MTA_OPEN_PORT:-24426}
USER_NAME=avisos@loja.test
PASSWORD=${NOTA_MTA_PASSWORD:-senha-de-teste}
DIR=${NOTA_MTA_DIR:-$ROOT/.run/exim-$PORT}
CONF=$DIR/exim.conf
PIDFILE=$DIR/exim.pid
EXIM=${EXIM:-/usr/sbin/exim4}

running() {
  [ -f "$PIDFILE" ] && kill -0 "$(cat "$PIDFILE")" 2>/dev/null
}

params() {
  echo "NOTA_MTA_HOST=127.0.0.1"
  echo "NOTA_MTA_PORT=$PORT"
  echo "NOTA_MTA_TLS_PORT=$TLS_PORT"
  echo "NOTA_MTA_OPEN_PORT=$OPEN_PORT"
  echo "NOTA_MTA_USER=$USER_NAME"
  echo "NOTA_MTA_PASSWORD=$PASSWORD"
  echo "NOTA_MTA_DIR=$DIR"
  echo "NOTA_MTA_CA=$DIR/cert.pem"
}

# Exim refuses to deliver as root; as root it delivers as its own system
# user, otherwise as whoever runs it (it drops privileges for a private
# configuration anyway).
delivery_user() {
  if [ "$(id -u)" -eq 0 ] && id Debian-exim >/dev/null 2>&1; then echo Debian-exim; else id -un; fi
}

write_config() {
  local user group
  user=$(delivery_user)
  group=$(id -gn "$user")
  cat >"$CONF" <<EOF
# Written by scripts/mta.sh; rewritten at every start.
primary_hostname = mail.nota.test
qualify_domain = loja.test
exim_user = $user
exim_group = $group
spool_directory = $DIR/spool
log_file_path = $DIR/log/%slog
pid_file_path = $PIDFILE
local_interfaces = <; 127.0.0.1.$PORT ; 127.0.0.1.$TLS_PORT ; 127.0.0.1.$OPEN_PORT
daemon_smtp_ports = $PORT : $TLS_PORT : $OPEN_PORT
tls_on_connect_ports = $TLS_PORT
tls_advertise_hosts = *
tls_certificate = $DIR/cert.pem
tls_privatekey = $DIR/key.pem
auth_advertise_hosts = *
host_lookup =
keep_environment =
rfc1413_hosts =
queue_only = false
message_size_limit = 20M
log_selector = +incoming_port +smtp_connection +smtp_protocol_error +smtp_syntax_error +tls_cipher +tls_sni +received_recipients
acl_smtp_rcpt = check_rcpt
acl_smtp_data = check_data

begin acl

check_rcpt:
  deny    local_parts = recusado
          message = mailbox unavailable
  accept  condition = \${if eq{\$received_port}{$OPEN_PORT}}
  accept  authenticated = *
  deny    message = authentication required

check_data:
  # What a strict relay grumbles about, written to the log for the tests.
  warn    condition = \${if def:h_Message-ID: {no}{yes}}
          log_message = warning: no Message-ID header
  warn    !verify = header_syntax
          log_message = warning: header syntax: \$acl_verify_message
  accept

begin routers

everyone:
  driver = accept
  transport = maildir

begin transports

maildir:
  driver = appendfile
  directory = $DIR/Maildir
  maildir_format
  create_directory
  delivery_date_add
  envelope_to_add
  return_path_add
  user = $user
  group = $group
  mode = 0644

begin authenticators

plain:
  driver = plaintext
  public_name = PLAIN
  server_prompts = :
  server_condition = \${if and{{eq{\$auth2}{$USER_NAME}}{eq{\$auth3}{$PASSWORD}}}}
  server_set_id = \$auth2

login:
  driver = plaintext
  public_name = LOGIN
  server_prompts = Username:: : Password::
  server_condition = \${if and{{eq{\$auth1}{$USER_NAME}}{eq{\$auth2}{$PASSWORD}}}}
  server_set_id = \$auth1
EOF
}

make_certificate() {
  [ -f "$DIR/cert.pem" ] && [ -f "$DIR/key.pem" ] && return 0
  openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=mail.nota.test" \
    -addext "subjectAltName=DNS:mail.nota.test,DNS:mail2.nota.test,DNS:localhost,IP:127.0.0.1" \
    -keyout "$DIR/key.pem" -out "$DIR/cert.pem" >/dev/null 2>&1
}

start() {
  if running; then
    params
    return 0
  fi
  [ -x "$EXIM" ] || { echo "mta.sh: $EXIM not found (scripts/install-deps.sh installs exim4-daemon-heavy)" >&2; exit 1; }
  # Each run starts with an empty mailbox and queue.
  rm -rf "$DIR/Maildir" "$DIR/spool"
  mkdir -p "$DIR/spool" "$DIR/log" "$DIR/Maildir"
  make_certificate
  write_config
  local user
  user=$(delivery_user)
  chmod 755 "$DIR"
  chmod 644 "$DIR/cert.pem"
  chown "$user" "$DIR/key.pem" "$DIR/spool" "$DIR/log" "$DIR/Maildir" 2>/dev/null || true
  chmod 600 "$DIR/key.pem"
  : >"$DIR/log/mainlog"
  : >"$DIR/log/paniclog"
  chown "$user" "$DIR/log/mainlog" "$DIR/log/paniclog" 2>/dev/null || true
  "$EXIM" -C "$CONF" -bd -q1h >"$DIR/start.log" 2>&1 || true
  local i
  for i in $(seq 1 50); do
    running && break
    sleep 0.2
  done
  if ! running; then
    echo "mta.sh: Exim did not start; its logs follow" >&2
    cat "$DIR/start.log" "$DIR/log/paniclog" "$DIR/log/mainlog" >&2 2>/dev/null || true
    exit 1
  fi
  # The daemon writes its pid before it listens: wait for the ports.
  for i in $(seq 1 50); do
    (exec 3<>/dev/tcp/127.0.0.1/"$PORT") 2>/dev/null && break
    sleep 0.2
  done
  params
}

stop() {
  running || return 0
  local pid i
  pid=$(cat "$PIDFILE")
  kill -TERM "$pid"
  for i in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$PIDFILE"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  status) if running; then echo "running (pid $(cat "$PIDFILE"))"; params; else echo "stopped"; exit 1; fi ;;
  *) echo "usage: $0 start|stop|status" >&2; exit 1 ;;
esac
