# Sourced by the scripts that start a private service for a run (the test
# run, the demo, the cluster tests, the benchmarks): one way to start a
# service script (scripts/<name>.sh start|stop|status), take the NAME=value
# parameters its start prints into the environment, and stop it again when
# the run ends, however it ends. Sourcing it only defines functions.

NOTA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Commands run when the script exits, the last registered first.
nota_exit_commands=()
nota_run_exit_commands() {
  local i
  for ((i = ${#nota_exit_commands[@]} - 1; i >= 0; i--)); do
    eval "${nota_exit_commands[i]}" || true
  done
}
# nota_at_exit COMMAND: runs COMMAND (a shell string) when the script exits.
nota_at_exit() {
  nota_exit_commands+=("$1")
  trap nota_run_exit_commands EXIT
}

# nota_export_params "NAME=value lines": exports each, skipping blank lines.
nota_export_params() {
  local line
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    export "${line?}"
  done <<<"$1"
}

# nota_start_service NAME: starts scripts/NAME.sh, exports the parameters it
# prints (also kept in NOTA_SERVICE_PARAMS) and stops it when the script exits.
# The stop is registered before the start, so a start that fails half-way is
# still cleaned up; once started, the stop sees the parameters the service
# printed, so a later service that exports, say, another NOTA_DB_PORT does not
# make it stop the wrong server.
nota_service_params=()
nota_start_service() {
  local name=$1 slot=${#nota_service_params[@]}
  nota_service_params+=("")
  nota_at_exit "nota_stop_service $slot $name"
  NOTA_SERVICE_PARAMS=$(bash "$NOTA_ROOT/scripts/$name.sh" start) || {
    echo "$name.sh did not start" >&2
    return 1
  }
  nota_service_params[slot]=$NOTA_SERVICE_PARAMS
  nota_export_params "$NOTA_SERVICE_PARAMS"
}
nota_stop_service() {
  (
    nota_export_params "${nota_service_params[$1]}"
    bash "$NOTA_ROOT/scripts/$2.sh" stop >/dev/null 2>&1
  )
}

# nota_use_service NAME: the same for a run that may share a service already
# running (a benchmark beside a demo, say): that one is used and left running;
# only a service this run started is stopped at the end.
nota_use_service() {
  local name=$1
  if bash "$NOTA_ROOT/scripts/$name.sh" status >/dev/null 2>&1; then
    NOTA_SERVICE_PARAMS=$(bash "$NOTA_ROOT/scripts/$name.sh" start) || return 1
    nota_export_params "$NOTA_SERVICE_PARAMS"
    echo "using the $name service already running" >&2
  else
    nota_start_service "$name"
  fi
}

# The private servers' root account: a mysql_native_password login with
# PASSWORD from localhost, 127.0.0.1 and anywhere, and no anonymous or
# host-named root that install-db leaves behind. Printed as SQL for the
# caller's client.
nota_root_account_sql() {
  local password=$1
  cat <<SQL
DELETE FROM mysql.global_priv WHERE User='' OR (User='root' AND Host NOT IN ('localhost','127.0.0.1','%'));
FLUSH PRIVILEGES;
CREATE USER IF NOT EXISTS 'root'@'127.0.0.1';
CREATE USER IF NOT EXISTS 'root'@'%';
ALTER USER 'root'@'localhost' IDENTIFIED VIA mysql_native_password USING PASSWORD('$password');
ALTER USER 'root'@'127.0.0.1' IDENTIFIED VIA mysql_native_password USING PASSWORD('$password');
ALTER USER 'root'@'%' IDENTIFIED VIA mysql_native_password USING PASSWORD('$password');
GRANT ALL PRIVILEGES ON *.* TO 'root'@'127.0.0.1' WITH GRANT OPTION;
GRANT ALL PRIVILEGES ON *.* TO 'root'@'%' WITH GRANT OPTION;
FLUSH PRIVILEGES;
SQL
}
