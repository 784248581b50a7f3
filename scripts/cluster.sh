#!/usr/bin/env bash
# A private three-node MariaDB Galera cluster on loopback, for the cluster tests
# and benchmark: every node its own folder under .run/, its own SQL, group
# communication, IST and SST ports; the first node bootstraps the cluster and
# the other two join it through a full state transfer.
#
#   scripts/cluster.sh start|stop|status
#
# NOTA_CLUSTER_PORT (default 23320) is node 1's SQL port; node N uses
# PORT+10*(N-1) for SQL and the three ports after it for group communication,
# IST and SST. NOTA_DB_PASSWORD (default "nota") is root's password.
# start waits until all three nodes are synced and prints, as shell assignments,
# NOTA_CLUSTER_PORTS (the three SQL ports), NOTA_CLUSTER_SERVERS (the list for
# SERVIDOR) and the credentials; stop ends exactly these three servers.
#
# Galera's rsync state transfer drops to an unprivileged user that must write
# the joiner's data folder, so when run as root the nodes run as "nobody" and
# their folders belong to it.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=lib.sh
source "$ROOT/scripts/lib.sh"
BASE_PORT=${NOTA_CLUSTER_PORT:-23320}
DIR=${NOTA_CLUSTER_DIR:-$ROOT/.run/cluster-$BASE_PORT}
PASSWORD=${NOTA_DB_PASSWORD:-nota}
PROVIDER=/usr/lib/galera/libgalera_smm.so
NODES=(1 2 3)

if [ "$(id -u)" -eq 0 ]; then RUN_AS=nobody; else RUN_AS=$(id -un); fi

sql_port() { echo $((BASE_PORT + 10 * ($1 - 1))); }
gcomm_port() { echo $(($(sql_port "$1") + 1)); }
ist_port() { echo $(($(sql_port "$1") + 2)); }
sst_port() { echo $(($(sql_port "$1") + 3)); }
node_dir() { echo "$DIR/node$1"; }
pidfile() { echo "$(node_dir "$1")/mysqld.pid"; }
sock() { echo "$(node_dir "$1")/mysqld.sock"; }
# The joiner's state transfer removes the server's own pid file and socket
# while the server keeps running, so the script keeps each node's PID in a
# folder of its own and talks to the nodes over TCP.
ourpid() { echo "$DIR/pids/node$1"; }

running() {
  local f
  f=$(ourpid "$1")
  [ -f "$f" ] && kill -0 "$(cat "$f")" 2>/dev/null
}

admin() {
  local n=$1
  shift
  mariadb --no-defaults -h127.0.0.1 -P"$(sql_port "$n")" -uroot -p"$PASSWORD" -N -B "$@" 2>/dev/null ||
    mariadb --no-defaults -h127.0.0.1 -P"$(sql_port "$n")" -uroot -N -B "$@"
}

status_of() { admin "$1" -e "SHOW STATUS LIKE '$2'" 2>/dev/null | cut -f2; }

params() {
  local ports=() servers=() n
  for n in "${NODES[@]}"; do
    ports+=("$(sql_port "$n")")
    servers+=("127.0.0.1:$(sql_port "$n")")
  done
  echo "NOTA_CLUSTER_PORTS=${ports[*]}"
  echo "NOTA_CLUSTER_SERVERS=$(IFS=,; echo "${servers[*]}")"
  echo "NOTA_CLUSTER_DIR=$DIR"
  echo "NOTA_DB_HOST=127.0.0.1"
  echo "NOTA_DB_PORT=$(sql_port 1)"
  echo "NOTA_DB_USER=root"
  echo "NOTA_DB_PASSWORD=$PASSWORD"
}

cluster_address() {
  local n list=()
  for n in "${NODES[@]}"; do list+=("127.0.0.1:$(gcomm_port "$n")"); done
  echo "gcomm://$(IFS=,; echo "${list[*]}")"
}

start_node() {
  local n=$1 bootstrap=$2 d
  d=$(node_dir "$n")
  mkdir -p "$d/data" "$d/tmp"
  if [ "$n" = 1 ] && [ ! -d "$d/data/mysql" ]; then
    mariadb-install-db --no-defaults --user="$RUN_AS" --datadir="$d/data" \
      --auth-root-authentication-method=normal --skip-test-db \
      --lower-case-table-names=1 >"$d/install.log" 2>&1 ||
      { cat "$d/install.log" >&2; echo "cluster.sh: mariadb-install-db failed" >&2; exit 1; }
  fi
  [ "$RUN_AS" = "$(id -un)" ] || chown -R "$RUN_AS" "$DIR"
  local extra=()
  [ "$bootstrap" = 1 ] && extra+=(--wsrep-new-cluster)
  # A node that was the last to stop is the one that may bootstrap again.
  [ "$bootstrap" = 1 ] && [ -f "$d/data/grastate.dat" ] &&
    sed -i 's/^safe_to_bootstrap: 0/safe_to_bootstrap: 1/' "$d/data/grastate.dat"
  : >"$d/mysqld.log"
  [ "$RUN_AS" = "$(id -un)" ] || chown "$RUN_AS" "$d/mysqld.log"
  /usr/sbin/mariadbd --no-defaults --user="$RUN_AS" --datadir="$d/data" --tmpdir="$d/tmp" \
    --bind-address=127.0.0.1 --port="$(sql_port "$n")" --socket="$(sock "$n")" \
    --pid-file="$(pidfile "$n")" --log-error="$d/mysqld.log" \
    --lower-case-table-names=1 --character-set-server=latin1 --collation-server=latin1_swedish_ci \
    --max-allowed-packet=64M --skip-name-resolve --max-connections=300 \
    --innodb-flush-log-at-trx-commit=2 --innodb-buffer-pool-size=128M \
    --binlog-format=ROW --default-storage-engine=InnoDB --innodb-autoinc-lock-mode=2 \
    --wsrep-on=ON --wsrep-provider="$PROVIDER" --wsrep-cluster-name=nota-loja \
    --wsrep-cluster-address="$(cluster_address)" --wsrep-node-name="node$n" \
    --wsrep-node-address="127.0.0.1:$(gcomm_port "$n")" \
    --wsrep-provider-options="gmcast.listen_addr=tcp://127.0.0.1:$(gcomm_port "$n");ist.recv_addr=127.0.0.1:$(ist_port "$n");gcache.size=64M" \
    --wsrep-sst-receive-address="127.0.0.1:$(sst_port "$n")" \
    --wsrep-sst-method=rsync --wsrep-slave-threads=2 \
    "${extra[@]}" >/dev/null 2>&1 &
  mkdir -p "$DIR/pids"
  echo $! >"$(ourpid "$n")"
}

wait_synced() {
  local n=$1 i state
  for i in $(seq 1 240); do
    if running "$n"; then
      state=$(status_of "$n" wsrep_local_state_comment || true)
      [ "$state" = "Synced" ] && return 0
    elif [ "$i" -gt 10 ]; then
      break
    fi
    sleep 0.5
  done
  echo "cluster.sh: node $n did not reach Synced; its log follows" >&2
  tail -n 40 "$(node_dir "$n")/mysqld.log" >&2 || true
  return 1
}

secure_root() {
  admin 1 <<<"$(nota_root_account_sql "$PASSWORD")"
}

start() {
  local n any=0
  for n in "${NODES[@]}"; do running "$n" && any=1; done
  if [ "$any" = 0 ]; then
    start_node 1 1
    wait_synced 1 || { stop >/dev/null 2>&1; exit 1; }
    secure_root
  fi
  for n in "${NODES[@]}"; do
    running "$n" && continue
    start_node "$n" 0
    wait_synced "$n" || { stop >/dev/null 2>&1; exit 1; }
  done
  local size
  size=$(status_of 1 wsrep_cluster_size)
  if [ "$size" != 3 ]; then
    echo "cluster.sh: the cluster has $size nodes, not 3" >&2
    exit 1
  fi
  params
}

stop_node() {
  local n=$1 f pid i
  f=$(ourpid "$n")
  running "$n" || { rm -f "$f"; return 0; }
  pid=$(cat "$f")
  kill -TERM "$pid"
  for i in $(seq 1 120); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.5
  done
  echo "cluster.sh: node $n did not stop in time; killing it" >&2
  kill -KILL "$pid" 2>/dev/null || true
}

stop() {
  # Joiners first, the bootstrap node last, so its state says it may bootstrap again.
  local n
  for n in 3 2 1; do stop_node "$n"; done
  echo "cluster.sh: stopped"
}

status() {
  local n up=0
  for n in "${NODES[@]}"; do
    if running "$n"; then
      up=$((up + 1))
      echo "node$n: running (pid $(cat "$(ourpid "$n")"), port $(sql_port "$n"), $(status_of "$n" wsrep_local_state_comment), cluster size $(status_of "$n" wsrep_cluster_size))"
    else
      echo "node$n: stopped (port $(sql_port "$n"))"
    fi
  done
  [ "$up" -gt 0 ] && params
  [ "$up" = 3 ]
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  status) status ;;
  *) echo "usage: $0 start|stop|status" >&2; exit 2 ;;
esac
