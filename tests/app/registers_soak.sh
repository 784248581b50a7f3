#!/usr/bin/env bash
# A store with two registers, as a user would run it: the real program under
# Xvfb, driven with xdotool, cancels a series of sales one after another
# while another process keeps selling the same products (some of its sales
# hold a product row for a moment, as a register still ringing up does).
# At the end every product's stock must equal the arithmetic of what was
# sold and returned, and every cancelled sale must have no rows left.
#
#   registers_soak.sh PROGRAM SOURCE_DIR [SALES]     (SALES default 20)
# Needs NOTA_DB_HOST/PORT/USER/PASSWORD (scripts/test.sh exports them).
set -euo pipefail
PROGRAM=$1
SRC=$2
SALES=${3:-20}

WORK=$(mktemp -d)
XVFB_PID=
APP_PID=
SINK_PID=
SELLER_PID=
DB=nota_soak_$$
FIRST=5001
sql() {
  mariadb --no-defaults -h "$NOTA_DB_HOST" -P "$NOTA_DB_PORT" -u "$NOTA_DB_USER" -p"$NOTA_DB_PASSWORD" \
    --default-character-set=latin1 -N -B "$@"
}
cleanup() {
  touch "$WORK/stop"
  [ -n "$SELLER_PID" ] && kill "$SELLER_PID" 2>/dev/null || true
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
  [ -n "$SINK_PID" ] && kill "$SINK_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && wait "$XVFB_PID" 2>/dev/null || true
  sql -e "DROP DATABASE IF EXISTS $DB" >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "registers_soak: $*" >&2; [ -f "$WORK/app.log" ] && cat "$WORK/app.log" >&2; exit 1; }

# shellcheck source=e2e_xvfb.sh
source "$(dirname "$0")/e2e_xvfb.sh"
start_xvfb

# Five products with 1000 in stock; sales FIRST.. each sell two of them
# (one unit of one, two of another), with an installment and a cash-book
# entry.
sql -e "CREATE DATABASE $DB"
sql "$DB" <"$SRC/schema/retail.sql"
{
  echo "INSERT INTO configuracao (Nome) VALUES ('LOJA SOAK');"
  echo "INSERT INTO produto (CodigoProduto, Descricao, Quantidade) VALUES
    (1, 'CAMISA', 1000), (2, 'MEIA', 1000), (3, 'BONE', 1000), (4, 'CALCA', 1000), (5, 'CINTO', 1000);"
  for i in $(seq 0 $((SALES - 1))); do
    n=$((FIRST + i))
    a=$((i % 5 + 1))
    b=$(((i + 2) % 5 + 1))
    echo "INSERT INTO saida (Codigonota, Data, Cliente, Total, Parcela, Descparcela, Tipopagamento)
      VALUES ($n, '2024-05-02', 'CLIENTE $n', 30, 30, 'A VISTA', 'DINHEIRO');
    INSERT INTO itenssaida (Codigonota, Codigoproduto, Produto, Qt, Preco) VALUES ($n, $a, 'P$a', 1, 10),
      ($n, $b, 'P$b', 2, 10);
    INSERT INTO receber (CodigoNota, Nome, Valor) VALUES ('$n', 'CLIENTE $n', 30);
    INSERT INTO caixa (CodigoNota, Descricao) VALUES ('$n', 'VENDA $n');"
  done
} | sql "$DB"
# What the cancellations will give back, product by product.
declare -A RETURNED
while read -r p q; do RETURNED[$p]=$q; done < <(sql "$DB" -e "SELECT Codigoproduto, SUM(Qt) FROM itenssaida
  GROUP BY Codigoproduto")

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

# The other register: one client session selling one unit at a time until
# told to stop; every third sale holds its product row for a moment before
# it commits. Its sales are numbered from 90001, out of the operator's way.
(
  k=0
  while [ ! -e "$WORK/stop" ]; do
    k=$((k + 1))
    p=$((k % 5 + 1))
    n=$((90000 + k))
    hold=0.02
    [ $((k % 3)) -eq 0 ] && hold=0.4
    echo "START TRANSACTION;
      UPDATE produto SET Quantidade = Quantidade - 1 WHERE CodigoProduto = $p;
      DO SLEEP($hold);
      INSERT INTO saida (Codigonota, Cliente, Tipopagamento) VALUES ($n, 'BALCAO', 'DINHEIRO');
      INSERT INTO itenssaida (Codigonota, Codigoproduto, Qt, Preco) VALUES ($n, $p, 1, 10);
      COMMIT;"
  done
) | sql "$DB" >"$WORK/seller.log" 2>&1 &
SELLER_PID=$!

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
  "$WORK/cancelamento-notas" suite-argument SOAK >"$WORK/app.log" 2>&1 &
APP_PID=$!

WIN=
for _ in $(seq 100); do
  WIN=$(xdotool search --name "Nome do Usuario : SOAK - " 2>/dev/null | head -n 1 || true)
  [ -n "$WIN" ] && break
  kill -0 "$APP_PID" 2>/dev/null || fail "the program ended before its window came up"
  sleep 0.1
done
[ -n "$WIN" ] || fail "the window did not come up"
sleep 0.5

visible() { xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null | wc -l; }

for i in $(seq 0 $((SALES - 1))); do
  n=$((FIRST + i))
  # Search by number: the box's text replaced by the sale's number.
  xdotool mousemove --window "$WIN" 300 43 click 1
  xdotool key ctrl+a
  xdotool type --delay 20 "$n"
  xdotool mousemove --window "$WIN" 685 36 click 1
  sleep 0.6
  [ "$(visible)" -le 1 ] || fail "a message box came up after the search for $n"
  # "&Cancela Venda" asks first (default "Não"): answered "Sim" with Alt+S,
  # again while the box may not have the keyboard yet, until the sale is
  # stored as cancelled (Não is never pressed, so no retry can undo).
  xdotool mousemove --window "$WIN" 56 604 click 1
  for _ in $(seq 150); do [ "$(visible)" -gt 1 ] && break; sleep 0.1; done
  [ "$(visible)" -gt 1 ] || fail "no question after Cancela Venda for $n"
  sleep 0.3
  for _ in 1 2 3; do
    xdotool key alt+s
    for _ in $(seq 50); do
      [ "$(sql "$DB" -e "SELECT tipopagamento FROM saida WHERE Codigonota = $n")" = CANCELADO ] && break 2
      sleep 0.1
    done
  done
  # The success message answered with Enter.
  for _ in $(seq 150); do [ "$(visible)" -gt 1 ] && break; sleep 0.1; done
  [ "$(visible)" -gt 1 ] || fail "no message box after cancelling $n"
  sleep 0.2
  xdotool key Return
  for _ in $(seq 50); do [ "$(visible)" -le 1 ] && break; sleep 0.1; done
  [ "$(visible)" -le 1 ] || fail "the message box after cancelling $n did not close"
  [ "$(sql "$DB" -e "SELECT tipopagamento FROM saida WHERE Codigonota = $n")" = CANCELADO ] ||
    fail "sale $n was not cancelled"
done

touch "$WORK/stop"
wait "$SELLER_PID" || fail "the other register failed: $(cat "$WORK/seller.log")"
SELLER_PID=
SOLD=$(sql "$DB" -e "SELECT COUNT(*) FROM itenssaida WHERE Codigonota > 90000")
[ "$SOLD" -gt "$SALES" ] || fail "the other register sold only $SOLD units: it did not overlap the cancellations"

# Stock: 1000 - sold + returned, product by product.
for p in 1 2 3 4 5; do
  stock=$(sql "$DB" -e "SELECT Quantidade FROM produto WHERE CodigoProduto = $p")
  sold=$(sql "$DB" -e "SELECT COUNT(*) FROM itenssaida WHERE Codigonota > 90000 AND Codigoproduto = $p")
  expected=$((1000 - sold + ${RETURNED[$p]%.*}))
  [ "$stock" = "$expected" ] || fail "product $p: stock $stock, but 1000 - $sold sold + ${RETURNED[$p]} returned = $expected"
done
LEFT=$(sql "$DB" -e "SELECT CONCAT_WS('/',
  (SELECT COUNT(*) FROM itenssaida WHERE Codigonota BETWEEN $FIRST AND $((FIRST + SALES - 1))),
  (SELECT COUNT(*) FROM receber), (SELECT COUNT(*) FROM caixa),
  (SELECT COUNT(*) FROM saida WHERE Codigonota BETWEEN $FIRST AND $((FIRST + SALES - 1))
     AND tipopagamento = 'CANCELADO'))")
[ "$LEFT" = "0/0/0/$SALES" ] || fail "rows left of the cancelled sales (items/installments/cash/cancelled): $LEFT"

xdotool mousemove --window "$WIN" 271 604 click 1
for _ in $(seq 150); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$APP_PID" 2>/dev/null && fail "the program still runs after Cancelar"
set +e
wait "$APP_PID"
rc=$?
set -e
APP_PID=
[ "$rc" -eq 0 ] || fail "exit code $rc"
echo "registers_soak: $SALES sales cancelled while the other register sold $SOLD units; stock and rows exact"
