#!/usr/bin/env bash
# Drops and recreates the demo database, creates the retail tables from
# schema/*.sql and fills them with the generated demo store.
#
#   scripts/load-demo.sh
#
# NOTA_DB_HOST, NOTA_DB_PORT, NOTA_DB_USER, NOTA_DB_PASSWORD name the server
# (defaults: the demo server of scripts/db.sh on 127.0.0.1:23307, root/nota).
# NOTA_DB_NAME is the database (default loja): it is dropped first.
# DEMO_SALES is the number of sales (default 3000; 1000000 for benchmarks),
# DEMO_SEED the generator's seed (default 1).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)

HOST=${NOTA_DB_HOST:-127.0.0.1}
PORT=${NOTA_DB_PORT:-23307}
USER_NAME=${NOTA_DB_USER:-root}
DB=${NOTA_DB_NAME:-loja}
SALES=${DEMO_SALES:-3000}
SEED=${DEMO_SEED:-1}

# The name goes into statements unquoted by the shell; allow a plain identifier only.
if ! [[ $DB =~ ^[A-Za-z_][A-Za-z0-9_]*$ ]]; then
  echo "load-demo.sh: NOTA_DB_NAME must be a plain identifier, got '$DB'" >&2
  exit 2
fi
if ! [[ $SALES =~ ^[0-9]+$ && $SEED =~ ^[0-9]+$ ]] || [ "$SALES" -lt 1 ]; then
  echo "load-demo.sh: DEMO_SALES must be a positive number and DEMO_SEED a number" >&2
  exit 2
fi

# The password travels in the environment, not on the command line.
export MYSQL_PWD=${NOTA_DB_PASSWORD:-nota}
client() {
  mariadb --no-defaults --default-character-set=latin1 --max-allowed-packet=64M \
    -h "$HOST" -P "$PORT" -u "$USER_NAME" "$@"
}

client -e "DROP DATABASE IF EXISTS \`$DB\`; CREATE DATABASE \`$DB\` CHARACTER SET latin1 COLLATE latin1_swedish_ci"
for f in "$ROOT"/schema/*.sql; do
  client "$DB" <"$f"
done

start=$SECONDS
python3 "$ROOT/scripts/gen-demo-data.py" --sales "$SALES" --seed "$SEED" | client "$DB"

client -N "$DB" -e "SELECT CONCAT('$DB: ', (SELECT COUNT(*) FROM saida), ' sales, ',
  (SELECT COUNT(*) FROM itenssaida), ' items, ', (SELECT COUNT(*) FROM receber), ' installments, ',
  (SELECT COUNT(*) FROM caixa), ' cash-book entries, ', (SELECT COUNT(*) FROM produto), ' products, ',
  (SELECT COUNT(*) FROM cliente), ' customers')"
echo "loaded in $((SECONDS - start)) s"
