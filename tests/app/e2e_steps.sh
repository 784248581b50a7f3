# Sourced by the end-to-end scripts that drive the program under Xvfb: the
# test server through the mariadb client, the loopback mail sink, the program
# started beside an Admin.ini of its own, its message boxes, and its
# "Cancelar" button. Expects WORK, fail() and the NOTA_DB_* variables from
# the caller, whose cleanup stops APP_PID, SINK_PID and XVFB_PID.

# shellcheck source=e2e_xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_xvfb.sh"

# The test server, in the program's character set, values only.
e2e_sql() {
  mariadb --no-defaults -h "$NOTA_DB_HOST" -P "$NOTA_DB_PORT" -u "$NOTA_DB_USER" -p"$NOTA_DB_PASSWORD" \
    --default-character-set=latin1 -N -B "$@"
}

# The mail sink on a free port: sets SINK_PID and SMTP_PORT; notices land in
# $WORK/notices.
#   start_mail_sink SOURCE_DIR
start_mail_sink() {
  # The log exists before the sink starts: under load the first look at it
  # can come before the background process has opened it.
  : >"$WORK/sink.log"
  python3 "$1/scripts/smtp-sink.py" 0 "$WORK/notices" >"$WORK/sink.log" 2>&1 &
  SINK_PID=$!
  SMTP_PORT=
  for _ in $(seq 50); do
    SMTP_PORT=$(sed -n 's/.*listening on 127.0.0.1:\([0-9]*\).*/\1/p' "$WORK/sink.log")
    [ -n "$SMTP_PORT" ] && return 0
    sleep 0.1
  done
  fail "the mail sink did not start: $(cat "$WORK/sink.log")"
}

# Copies the program into $WORK beside an Admin.ini on database DB (and on
# the mail sink, when SMTP_PORT is set), starts it under Xvfb as OPERATOR
# (APP_PID, output in $WORK/app.log) and waits for its window (WIN).
#   start_program PROGRAM OPERATOR DB
start_program() {
  local program=$1 operator=$2 db=$3
  cp "$program" "$WORK/cancelamento-notas"
  {
    printf '[LOCAL]\nPORTA=%s\nSERVIDOR=%s\nBANCO=%s\n' "$NOTA_DB_PORT" "$NOTA_DB_HOST" "$db"
    if [ -n "${SMTP_PORT:-}" ]; then
      printf '[GERAL]\nEMAIL1=gerente@loja.example\nCONTATO1=GERENTE\nPORTA=%s\nSSL=0\nTLS=0\n' "$SMTP_PORT"
    fi
    printf '[CANCELAMENTO]\nDBUSUARIO=%s\nDBSENHA=%s\n' "$NOTA_DB_USER" "$NOTA_DB_PASSWORD"
    if [ -n "${SMTP_PORT:-}" ]; then
      printf 'SMTPHOST=127.0.0.1\nSMTPREMETENTE=cancelamento@loja.example\n'
    fi
  } >"$WORK/Admin.ini"
  mkdir -m 700 "$WORK/runtime"
  XDG_RUNTIME_DIR="$WORK/runtime" QT_QPA_PLATFORM=xcb NOTA_LOCALE=pt_BR \
    "$WORK/cancelamento-notas" suite-argument "$operator" >"$WORK/app.log" 2>&1 &
  APP_PID=$!
  wait_for_window "$operator"
  sleep 0.5
}

# How many windows of the program are visible: more than one means a
# message box is up.
visible_windows() { xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null | wc -l; }

# Waits for a message box to come up (then lets it take the keyboard), or to go.
#   wait_for_box FAILURE-TEXT     wait_box_gone FAILURE-TEXT
wait_for_box() {
  for _ in $(seq 150); do [ "$(visible_windows)" -gt 1 ] && break; sleep 0.1; done
  [ "$(visible_windows)" -gt 1 ] || fail "$1"
  sleep 0.3
}
wait_box_gone() {
  for _ in $(seq 50); do [ "$(visible_windows)" -le 1 ] && break; sleep 0.1; done
  [ "$(visible_windows)" -le 1 ] || fail "$1"
}

# Answers the question of "&Cancela Venda" with "Sim" (Alt+S). Under load the
# box may not have the keyboard yet, so Alt+S again until sale NUMBER of
# database DB is stored as cancelled (Não is never pressed, so no retry can
# undo anything).
#   answer_sim_until_cancelled DB NUMBER
answer_sim_until_cancelled() {
  for _ in 1 2 3; do
    xdotool key alt+s
    for _ in $(seq 50); do
      [ "$(e2e_sql "$1" -e "SELECT tipopagamento FROM saida WHERE Codigonota = $2")" = CANCELADO ] && return 0
      sleep 0.1
    done
  done
}
