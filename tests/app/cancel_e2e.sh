#!/usr/bin/env bash
# A cancellation as the operator does it, on the real program under Xvfb
# driven with xdotool: type the sale number and press Enter, click
# "&Cancela Venda" and answer its question "Não" (Enter: the default), which
# must change nothing and send nothing; then again, answered "Sim" (Alt+S),
# answer the success box, wait for the notice to reach a loopback mail sink,
# then check what is stored (stock back, rows gone, the sale "CANCELADO" with
# cancelado 'S'), the delivered notice and the log file.
#
#   cancel_e2e.sh PROGRAM SOURCE_DIR [SCREENSHOT-PREFIX]
# Needs NOTA_DB_HOST/PORT/USER/PASSWORD (scripts/test.sh exports them).
set -euo pipefail
PROGRAM=$1
SRC=$2
SHOT=${3:-}

WORK=$(mktemp -d)
XVFB_PID=
APP_PID=
SINK_PID=
DB=nota_cancel_e2e_$$
sql() {
  mariadb --no-defaults -h "$NOTA_DB_HOST" -P "$NOTA_DB_PORT" -u "$NOTA_DB_USER" -p"$NOTA_DB_PASSWORD" \
    --default-character-set=latin1 -N -B "$@"
}
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
  [ -n "$SINK_PID" ] && kill "$SINK_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && wait "$XVFB_PID" 2>/dev/null || true
  sql -e "DROP DATABASE IF EXISTS $DB" >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "cancel_e2e: $*" >&2; [ -f "$WORK/app.log" ] && cat "$WORK/app.log" >&2; exit 1; }

# shellcheck source=e2e_xvfb.sh
source "$(dirname "$0")/e2e_xvfb.sh"
start_xvfb

# The store: sale 4321 with two items of product 5 (stock 10) and an
# installment, sale 4322 left alone.
sql -e "CREATE DATABASE $DB"
sql "$DB" <"$SRC/schema/retail.sql"
sql "$DB" -e "
  INSERT INTO configuracao (Nome) VALUES ('LOJA E2E');
  INSERT INTO saida (Codigonota, Data, Cliente, Total, Parcela, Descparcela, Tipopagamento) VALUES
    (4321, '2024-05-02', 'CLIENTE E2E', 30, 30, 'A VISTA', 'DINHEIRO'),
    (4322, '2024-05-02', 'OUTRO', 9, 9, 'A VISTA', 'DINHEIRO');
  INSERT INTO itenssaida (Codigonota, Codigoproduto, Produto, Qt, Preco) VALUES
    (4321, 5, 'CAMISA', 1, 10), (4321, 5, 'CAMISA', 2, 10), (4322, 5, 'CAMISA', 1, 9);
  INSERT INTO receber (CodigoNota, Nome, Valor) VALUES ('4321', 'CLIENTE E2E', 30);
  INSERT INTO caixa (CodigoNota, Descricao) VALUES ('4321', 'VENDA');
  INSERT INTO produto (CodigoProduto, Descricao, Quantidade) VALUES (5, 'CAMISA', 10);"

# The mail sink on a free port.
python3 "$SRC/scripts/smtp-sink.py" 0 "$WORK/notices" >"$WORK/sink.log" 2>&1 &
SINK_PID=$!
SMTP_PORT=
for _ in $(seq 50); do
  SMTP_PORT=$(sed -n 's/.*listening on 127.0.0.1:\([0-9]*\).*/\1/p' "$WORK/sink.log")
  [ -n "$SMTP_PORT" ] && break
  sleep 0.1
done
[ -n "$SMTP_PORT" ] || fail "the mail sink did not start: $(cat "$WORK/sink.log")"

cp "$PROGRAM" "$WORK/cancelamento-notas"
cat >"$WORK/Admin.ini" <<INI
[LOCAL]
PORTA=$NOTA_DB_PORT
SERVIDOR=$NOTA_DB_HOST
BANCO=$DB
[GERAL]
EMAIL1=gerente@loja.example
CONTATO1=GERENTE
PORTA=$SMTP_PORT
SSL=0
TLS=0
[CANCELAMENTO]
DBUSUARIO=$NOTA_DB_USER
DBSENHA=$NOTA_DB_PASSWORD
SMTPHOST=127.0.0.1
SMTPREMETENTE=cancelamento@loja.example
INI
mkdir -m 700 "$WORK/runtime"
XDG_RUNTIME_DIR="$WORK/runtime" QT_QPA_PLATFORM=xcb NOTA_LOCALE=pt_BR \
  "$WORK/cancelamento-notas" suite-argument E2E >"$WORK/app.log" 2>&1 &
APP_PID=$!

WIN=
for _ in $(seq 100); do
  WIN=$(xdotool search --name "Nome do Usuario : E2E - " 2>/dev/null | head -n 1 || true)
  [ -n "$WIN" ] && break
  kill -0 "$APP_PID" 2>/dev/null || fail "the program ended before its window came up"
  sleep 0.1
done
[ -n "$WIN" ] || fail "the window did not come up"
sleep 0.5

visible() { xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null | wc -l; }

# Search by number: the digits and Enter.
xdotool mousemove --window "$WIN" 300 43 click 1
xdotool type --delay 30 "4321"
xdotool key Return
sleep 1.5
[ -n "$SHOT" ] && import -window root "$SHOT-search.png"
[ "$(visible)" -le 1 ] || fail "a message box came up after the search"

stored() {
  sql "$DB" -e "SELECT CONCAT_WS('/', (SELECT Quantidade FROM produto WHERE CodigoProduto = 5),
    (SELECT COUNT(*) FROM itenssaida WHERE Codigonota = 4321), (SELECT COUNT(*) FROM receber),
    (SELECT COUNT(*) FROM caixa), (SELECT CONCAT(tipopagamento, IFNULL(cancelado, '-')) FROM saida WHERE Codigonota = 4321),
    (SELECT CONCAT(tipopagamento, IFNULL(cancelado, '-')) FROM saida WHERE Codigonota = 4322),
    (SELECT COUNT(*) FROM itenssaida WHERE Codigonota = 4322))"
}
# Waits for a box to come up (a second window of the program), or for it to go.
box_up() {
  for _ in $(seq 100); do [ "$(visible)" -gt 1 ] && break; sleep 0.1; done
  [ "$(visible)" -gt 1 ] || fail "$1"
  sleep 0.3
}
box_gone() {
  for _ in $(seq 50); do [ "$(visible)" -le 1 ] && break; sleep 0.1; done
  [ "$(visible)" -le 1 ] || fail "$1"
}
BEFORE=$(stored)
[ "$BEFORE" = "10/2/1/1/DINHEIRO-/DINHEIRO-/1" ] || fail "the store before: $BEFORE"

# "&Cancela Venda" asks first, naming the sale; Enter answers the default,
# "Não", and nothing changes.
xdotool mousemove --window "$WIN" 56 604 click 1
box_up "no question after Cancela Venda"
[ -n "$SHOT" ] && import -window root "$SHOT-question.png"
xdotool key Return
box_gone "the question did not close"
sleep 1
[ "$(stored)" = "$BEFORE" ] || fail "answered Não, yet stored: $(stored)"
[ -z "$(ls "$WORK"/notices 2>/dev/null)" ] || fail "answered Não, yet a notice went out"

# Again, answered "Sim" (Alt+S), then the success message answered with Enter.
xdotool mousemove --window "$WIN" 56 604 click 1
box_up "no question after Cancela Venda"
# Under load the box may not have the keyboard yet: Alt+S again until the
# sale is stored as cancelled (Não is never pressed, so no retry can undo).
for _ in 1 2 3; do
  xdotool key alt+s
  for _ in $(seq 30); do
    [ "$(sql "$DB" -e "SELECT tipopagamento FROM saida WHERE Codigonota = 4321")" = CANCELADO ] && break 2
    sleep 0.1
  done
done
box_up "no success message after Sim"
[ -n "$SHOT" ] && import -window root "$SHOT-message.png"
# The box takes the keyboard focus when it comes up: Enter presses OK.
xdotool key Return
box_gone "the message box did not close"

# The notice reaches the sink and the status handler marks the sale.
for _ in $(seq 150); do
  [ "$(sql "$DB" -e "SELECT IFNULL(cancelado, '-') FROM saida WHERE Codigonota = 4321")" = S ] && break
  sleep 0.2
done
sleep 0.5
[ -n "$SHOT" ] && import -window root "$SHOT-cancelled.png"

STORED=$(stored)
[ "$STORED" = "13/0/0/0/CANCELADOS/DINHEIRO-/1" ] || fail "stored after the cancellation: $STORED"

NOTICE=$(ls "$WORK"/notices/notice-*.eml 2>/dev/null | head -n 1)
[ -n "$NOTICE" ] || fail "no notice reached the sink: $(cat "$WORK/sink.log")"
[ "$(ls "$WORK"/notices | wc -l)" -eq 1 ] || fail "more than one notice was sent"
python3 - "$NOTICE" <<'PY' || fail "the delivered notice is not the one expected"
import sys
from email import policy
from email.parser import BytesParser
m = BytesParser(policy=policy.default).parse(open(sys.argv[1], "rb"))
assert m["subject"] == "Cancelamento de Notas", m["subject"]
assert [a.addr_spec for a in m["to"].addresses] == ["gerente@loja.example"], m["to"]
text = m.get_body(("plain",)).get_content()
html = m.get_body(("html",)).get_content()
for line in ("NºDocumento ...........................: 4321", "Nome do Cliente .......................: CLIENTE E2E",
             "Valor Total Nota R$ .............,.....: 30,00", "Nome do Usuario .......................: E2E"):
    assert line in text, (line, text)
assert "<td>4321</td>" in html.replace("\r\n", ""), html
PY

LOG=$(ls "$WORK"/logs/cancelamento-*.log 2>/dev/null | head -n 1)
[ -n "$LOG" ] || fail "no log file beside the program"
grep -q "Email enviado com sucesso - Cancelamento de Notas - venda 4321" "$LOG" || fail "the log file lacks the delivery: $(cat "$LOG")"

# "Cancelar" closes the window and ends the program.
xdotool mousemove --window "$WIN" 271 604 click 1
for _ in $(seq 100); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$APP_PID" 2>/dev/null && fail "the program still runs after Cancelar"
set +e
wait "$APP_PID"
rc=$?
set -e
APP_PID=
[ "$rc" -eq 0 ] || fail "exit code $rc"
echo "cancel_e2e: sale 4321 found with Enter, left alone on Não, cancelled on Sim, notified and marked; closed with exit code 0"
