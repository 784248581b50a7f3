#!/usr/bin/env bash
# The services the test suite talks to, started once for a whole test run
# (every build directory's suite uses the same ones) and stopped again.
# Each service is a script of its own, scripts/<name>.sh start|stop, whose
# start waits until the service answers and prints its parameters as
# NAME=value lines; a new service is one more name in SERVICES.
#
#   scripts/services.sh start   starts them in order, printing every parameter
#   scripts/services.sh stop    stops them in reverse order, whatever state they are in
#
# A service's start sees the parameters of those started before it.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=lib.sh
source "$ROOT/scripts/lib.sh"

# The private MariaDB, then the private print spooler (its port follows the
# database's), then the private Exim the mail tests deliver to.
SERVICES=(db cups mta)

case "${1:-}" in
  start)
    for s in "${SERVICES[@]}"; do
      params=$(bash "$ROOT/scripts/$s.sh" start)
      nota_export_params "$params"
      grep -v '^$' <<<"$params" || true
    done
    ;;
  stop)
    rc=0
    for ((i = ${#SERVICES[@]} - 1; i >= 0; i--)); do
      bash "$ROOT/scripts/${SERVICES[i]}.sh" stop >/dev/null 2>&1 || rc=1
    done
    exit $rc
    ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
