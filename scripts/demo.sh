#!/usr/bin/env bash
# Brings the module up as a store would see it: dependencies, build, a private
# MariaDB loaded with the demo schema and data, Admin.ini beside the program,
# and the program started with an operator name.
#   scripts/demo.sh [operator-name]
#   DEMO_SALES=1000000 scripts/demo.sh    a large store, for benchmarks
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
OPERATOR=${1:-Operador Demo}

bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}

export NOTA_DB_PORT=${NOTA_DB_PORT:-23307}
params=$(bash scripts/db.sh start)
while IFS= read -r line; do export "${line?}"; done <<<"$params"
echo "$params"

# The retail schema and the generated demo store.
bash scripts/load-demo.sh

PROGRAM=$(find "$BUILD_DIR" -maxdepth 3 -type f -name cancelamento-notas -perm -u+x 2>/dev/null | head -n 1)
if [ -z "$PROGRAM" ]; then
  echo
  echo "The demo database is up (parameters above). The window program is not part of this build yet;"
  echo "query the database with: $BUILD_DIR/tools/nota-sql/nota-sql -h 127.0.0.1 -P $NOTA_DB_PORT -u root -p$NOTA_DB_PASSWORD -D loja -e 'show tables'"
  echo "Stop it with: NOTA_DB_PORT=$NOTA_DB_PORT scripts/db.sh stop"
  exit 0
fi

cat >"$(dirname "$PROGRAM")/Admin.ini" <<INI
[LOCAL]
PORTA=$NOTA_DB_PORT
SERVIDOR=127.0.0.1
BANCO=loja
[GERAL]
EMAIL1=gerente@loja.example
CONTATO1=Gerente
PORTA=${NOTA_SMTP_PORT:-2525}
SSL=0
TLS=0
INI
trap 'bash scripts/db.sh stop >/dev/null 2>&1 || true' EXIT
NOTA_LOCALE=${NOTA_LOCALE:-pt_BR} "$PROGRAM" "$PROGRAM" "$OPERATOR"
