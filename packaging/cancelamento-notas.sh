#!/bin/sh
# Starts Cancelamento de Notas from the menu or a terminal. The program takes
# the operator's name from its second argument, as the suite passes it; here
# the operator is the name given, or else the logged-in user.
#   cancelamento-notas [OPERADOR]
set -e
operador=${1:-$(id -un)}
exec /opt/cancelamento-notas/cancelamento-notas cancelamento-notas "$operador"
