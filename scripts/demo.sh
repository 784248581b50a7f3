#!/usr/bin/env bash
# Brings the module up as a store would see it: dependencies, build, a private
# MariaDB loaded with the demo schema and data, Admin.ini beside the program,
# and the program started with an operator name.
#   scripts/demo.sh [operator-name]
#   DEMO_SALES=1000000 scripts/demo.sh    a large store, for benchmarks
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
# shellcheck source=lib.sh
source scripts/lib.sh
OPERATOR=${1:-MARIA}

bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}

export NOTA_DB_PORT=${NOTA_DB_PORT:-23307}
nota_start_service db
echo "$NOTA_SERVICE_PARAMS"

# The retail schema and the generated demo store.
bash scripts/load-demo.sh

PROGRAM=$(find "$BUILD_DIR" -maxdepth 3 -type f -name cancelamento-notas -perm -u+x 2>/dev/null | head -n 1)
if [ -z "$PROGRAM" ]; then
  echo "The program was not built: $BUILD_DIR has no cancelamento-notas" >&2
  exit 1
fi

# The mail sink: every notice of the demo ends up as a file in .run/notices.
SMTP_PORT=${NOTA_SMTP_PORT:-23308}
NOTICES="$ROOT/.run/notices"
python3 scripts/smtp-sink.py "$SMTP_PORT" "$NOTICES" &
nota_at_exit "kill $! 2>/dev/null"

# The settings beside the program, readable by its owner only (it holds
# the database password).
INI="$(dirname "$PROGRAM")/Admin.ini"
rm -f "$INI"
(umask 077 && cat >"$INI" <<INI
[LOCAL]
PORTA=$NOTA_DB_PORT
SERVIDOR=127.0.0.1
BANCO=loja
[GERAL]
EMAIL1=gerente@loja.example
CONTATO1=Gerente
PORTA=$SMTP_PORT
SSL=0
TLS=0
[CANCELAMENTO]
DBUSUARIO=$NOTA_DB_USER
DBSENHA=$NOTA_DB_PASSWORD
SMTPHOST=127.0.0.1
SMTPREMETENTE=cancelamento@loja.example
INI
)
echo "Admin.ini: $INI"
echo "Notices sent by the demo are saved in $NOTICES"
# The suite passes its own argument first and the operator second.
status=0
NOTA_LOCALE=${NOTA_LOCALE:-pt_BR} "$PROGRAM" "$PROGRAM" "$OPERATOR" || status=$?
echo "Notices of this run: $NOTICES"
exit $status
