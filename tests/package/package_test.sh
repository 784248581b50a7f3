#!/usr/bin/env bash
# The Debian package as a store's IT meets it, on this machine for real:
# build it, lintian, install it with apt-get, use it as an operator (the
# tools, a manual page, the menu entry, the program's window on the test
# database), upgrade to a rebuilt package keeping a changed Admin.ini, purge
# it and look for anything left behind.
#
# It installs into the running system, so it runs only as root and only when
# asked: CI=true (CI's throwaway machine) or NOTA_PACKAGE_TEST=1. It refuses a
# machine where the package is already installed, since it purges it at the end.
#   tests/package/package_test.sh [BUILD_DIR]
# Needs NOTA_DB_HOST/PORT/USER/PASSWORD (scripts/test.sh exports them).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD_DIR=${1:-build}
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR=$ROOT/$BUILD_DIR ;; esac
PKG=cancelamento-notas
OPT=/opt/$PKG
INI=$OPT/Admin.ini
LOGDIR=/var/log/$PKG
OPUSER=nota-operador

fail() { echo "package_test: $*" >&2; exit 1; }
# What dpkg holds of the package: installed, config-files, half-installed...;
# empty or not-installed when nothing.
package_state() { dpkg-query -W -f='${db:Status-Status}' "$PKG" 2>/dev/null || true; }
step() { echo "package_test: [$SECONDS s] $*"; }

[ "${CI:-}" = "true" ] || [ "${NOTA_PACKAGE_TEST:-}" = "1" ] ||
  fail "installs into this machine: runs only with CI=true or NOTA_PACKAGE_TEST=1"
[ "$(id -u)" -eq 0 ] || fail "needs root (apt-get install, a test user)"
case "$(package_state)" in
  "" | not-installed) ;;
  *) fail "$PKG is already on this machine ($(package_state)); the test would purge it" ;;
esac
getent passwd "$OPUSER" >/dev/null && fail "the user $OPUSER already exists"
: "${NOTA_DB_HOST:?}" "${NOTA_DB_PORT:?}" "${NOTA_DB_USER:?}" "${NOTA_DB_PASSWORD:?}"

WORK=$(mktemp -d)
chmod 755 "$WORK"
DB=nota_pkg_$$
XVFB_PID=
APP_PID=
INSTALLED=0
HAD_GROUP=0
getent group cancelamento >/dev/null && HAD_GROUP=1
export DEBIAN_FRONTEND=noninteractive
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && wait "$XVFB_PID" 2>/dev/null || true
  [ "$INSTALLED" = 1 ] && apt-get purge -y -qq "$PKG" >/dev/null 2>&1 || true
  getent passwd "$OPUSER" >/dev/null && userdel "$OPUSER" 2>/dev/null || true
  [ "$HAD_GROUP" = 0 ] && getent group cancelamento >/dev/null && groupdel cancelamento 2>/dev/null || true
  MYSQL_PWD=$NOTA_DB_PASSWORD mariadb --no-defaults -h "$NOTA_DB_HOST" -P "$NOTA_DB_PORT" -u "$NOTA_DB_USER" \
    -e "DROP DATABASE IF EXISTS $DB" >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# An operator of the register: a plain user with a session of its own.
useradd --no-create-home --shell /usr/sbin/nologin "$OPUSER"
install -d -o "$OPUSER" -m 700 "$WORK/home" "$WORK/run"
install -d -o "$OPUSER" -m 755 "$WORK/out"
as_user() {
  runuser -u "$OPUSER" -- env -i PATH=/usr/bin:/bin HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/run" \
    LANG=C.UTF-8 DISPLAY="${DISPLAY:-}" "$@"
}

# Everything a purge might leave behind is looked for in these folders.
snapshot() {
  find /opt /usr /etc /var/log /var/lib -xdev 2>/dev/null | LC_ALL=C sort
}
snapshot >"$WORK/before.txt"

step "building the package"
OUT_DIR=$WORK/deb BUILD_DIR=$BUILD_DIR bash "$ROOT/scripts/package.sh" >"$WORK/package.log" 2>&1 ||
  fail "scripts/package.sh failed: $(cat "$WORK/package.log")"
DEB=$(ls "$WORK"/deb/${PKG}_*.deb)
VERSION=$(dpkg-deb -f "$DEB" Version)
# Nothing of the build or the tests: only the files the package means to ship.
dpkg-deb -c "$DEB" | awk '{print $6}' | sed 's|^\./||' >"$WORK/contents.txt"
if grep -E '(^|/)(CMakeFiles|tests?|build[^/]*)(/|$)|\.(o|a|cmake|ninja|cpp|h)$|_tests$' "$WORK/contents.txt"; then
  fail "the package carries build or test files (above)"
fi

step "lintian"
chmod 644 "$DEB"
as_user lintian --fail-on error "$DEB" || fail "lintian reports errors"

step "apt-get install $DEB"
apt-get install -y -qq "$DEB" >"$WORK/apt.log" 2>&1 || fail "apt-get install failed: $(cat "$WORK/apt.log")"
INSTALLED=1
[ "$(stat -c '%U:%G %a' "$INI")" = "root:cancelamento 640" ] ||
  fail "Admin.ini is $(stat -c '%U:%G %a' "$INI"), not root:cancelamento 640"
[ "$(stat -c '%U:%G %a' "$LOGDIR")" = "root:cancelamento 2775" ] ||
  fail "the log folder is $(stat -c '%U:%G %a' "$LOGDIR"), not root:cancelamento 2775"
# The settings hold passwords: a user outside the group cannot read them.
if runuser -u nobody -- cat "$INI" >/dev/null 2>&1; then fail "nobody can read Admin.ini"; fi
usermod -a -G cancelamento "$OPUSER"

step "the tools, the manual and the menu entry as $OPUSER"
RELEASE=${VERSION%%+*}
[ "$(as_user nota-sql --version)" = "nota-sql $RELEASE" ] ||
  fail "nota-sql --version says '$(as_user nota-sql --version)', the package is $VERSION"
for tool in nota-mail nota-print nota-reprint; do
  [ "$(as_user "$tool" --version)" = "$tool $RELEASE" ] || fail "$tool --version: $(as_user "$tool" --version)"
done
for page in nota-print nota-sql nota-mail nota-reprint cancelamento-notas; do
  [ "$(as_user man -w "$page")" = "/usr/share/man/man1/$page.1.gz" ] || fail "man -w $page: $(as_user man -w "$page")"
done
as_user desktop-file-validate /usr/share/applications/$PKG.desktop || fail "the desktop entry does not validate"
grep -qx "Exec=$PKG" /usr/share/applications/$PKG.desktop || fail "the menu entry does not start $PKG"

step "Admin.ini set up as the README says, the program under Xvfb"
NOTA_DB_NAME=$DB DEMO_SALES=50 bash "$ROOT/scripts/load-demo.sh" >/dev/null
# Edited in place, as an editor would: the keys are there, commented out.
sed -e "s|^;SERVIDOR=.*|SERVIDOR=$NOTA_DB_HOST|" -e "s|^;PORTA=3306$|PORTA=$NOTA_DB_PORT|" \
  -e "s|^;BANCO=.*|BANCO=$DB|" -e "s|^;DBUSUARIO=.*|DBUSUARIO=$NOTA_DB_USER|" \
  -e "s|^;DBSENHA=.*|DBSENHA=$NOTA_DB_PASSWORD|" "$INI" >"$WORK/Admin.ini"
for key in SERVIDOR PORTA BANCO DBUSUARIO DBSENHA; do
  grep -q "^$key=" "$WORK/Admin.ini" || fail "the installed Admin.ini has no commented $key to set"
done
cat "$WORK/Admin.ini" >"$INI"
SQL=(MYSQL_PWD="$NOTA_DB_PASSWORD" nota-sql -h "$NOTA_DB_HOST" -P "$NOTA_DB_PORT" -u "$NOTA_DB_USER" -D "$DB" -e)
STORE=$(as_user "${SQL[@]}" "SELECT Nome FROM configuracao" | sed -n 2p)
[ -n "$STORE" ] || fail "the test store has no name"

# shellcheck source=../app/e2e_xvfb.sh
source "$ROOT/tests/app/e2e_xvfb.sh"
start_xvfb
# What the menu entry runs: the operator is the logged-in user.
as_user NOTA_LOCALE=pt_BR $PKG >"$WORK/app.log" 2>&1 &
APP_PID=$!
WIN=
for _ in $(seq 150); do
  WIN=$(xdotool search --name "Nome do Usuario : $OPUSER - " 2>/dev/null | head -n 1 || true)
  [ -n "$WIN" ] && break
  kill -0 "$APP_PID" 2>/dev/null || fail "the program ended before its window came up: $(cat "$WORK/app.log")"
  sleep 0.1
done
[ -n "$WIN" ] || fail "the window did not come up: $(cat "$WORK/app.log")"
sleep 1
CAPTION=$(xdotool getwindowname "$WIN")
EXPECTED="Atualizado 09-01-2025 / 19:30  - Nome do Usuario : $OPUSER - $STORE - $DB - $NOTA_DB_HOST"
[ "$CAPTION" = "$EXPECTED" ] || fail "caption '$CAPTION', expected '$EXPECTED'"
# A connection error would have come up as a message box beside the window.
PROGRAM_PID=$(xdotool getwindowpid "$WIN")
BOXES=$(xdotool search --onlyvisible --pid "$PROGRAM_PID" 2>/dev/null | wc -l)
[ "$BOXES" -le 1 ] || fail "a message box came up beside the window: $(cat "$WORK/app.log")"
[ -n "${PACKAGE_TEST_SHOT:-}" ] && import -window root "$PACKAGE_TEST_SHOT"
# "Cancelar" closes the window and ends the program with 0.
xdotool mousemove --window "$WIN" 271 604 click 1
for _ in $(seq 100); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
set +e
wait "$APP_PID"
rc=$?
set -e
APP_PID=
[ "$rc" -eq 0 ] || fail "the program ended with $rc: $(cat "$WORK/app.log")"

# nota-reprint finds the installed Admin.ini with no --config.
SALE=$(as_user "${SQL[@]}" "SELECT MAX(Codigonota) FROM saida WHERE Tipopagamento <> 'CANCELADO'" | sed -n 2p)
as_user nota-reprint "$SALE" --receipt "$WORK/out/venda.txt" >"$WORK/reprint.log" 2>&1 ||
  fail "nota-reprint $SALE without --config: $(cat "$WORK/reprint.log")"
grep -q "$SALE" "$WORK/out/venda.txt" || fail "the reprinted receipt does not show sale $SALE"

step "upgrade to a rebuilt package, keeping the changed Admin.ini"
SETTINGS=$(sha256sum <"$INI")
PACKAGE_VERSION="$VERSION+1" OUT_DIR=$WORK/deb2 BUILD_DIR=$BUILD_DIR bash "$ROOT/scripts/package.sh" \
  >"$WORK/package2.log" 2>&1 || fail "the rebuild failed: $(cat "$WORK/package2.log")"
DEB2=$(ls "$WORK"/deb2/${PKG}_*.deb)
# As an unattended upgrade runs: never ask, keep the store's settings.
apt-get install -y -qq -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold "$DEB2" \
  >"$WORK/apt2.log" 2>&1 </dev/null || fail "the upgrade failed: $(cat "$WORK/apt2.log")"
[ "$(dpkg-query -W -f='${Version}' "$PKG")" = "$VERSION+1" ] || fail "the upgrade did not take"
[ "$(sha256sum <"$INI")" = "$SETTINGS" ] || fail "the upgrade changed Admin.ini"
[ "$(stat -c '%U:%G %a' "$INI")" = "root:cancelamento 640" ] || fail "the upgrade changed Admin.ini's owner or mode"
[ "$(as_user nota-sql --version)" = "nota-sql $RELEASE" ] || fail "nota-sql after the upgrade"
as_user "${SQL[@]}" "SELECT 1" >/dev/null || fail "nota-sql cannot reach the database after the upgrade"

step "apt-get purge"
# A day's log, as the program writes it, must go with the purge.
runuser -u "$OPUSER" -- touch "$LOGDIR/cancelamento-teste.log"
apt-get purge -y -qq "$PKG" >"$WORK/purge.log" 2>&1 || fail "apt-get purge failed: $(cat "$WORK/purge.log")"
INSTALLED=0
case "$(package_state)" in
  "" | not-installed) ;;
  *) fail "dpkg still holds $PKG after the purge: $(package_state)" ;;
esac
if dpkg-statoverride --list | grep -q "$PKG"; then fail "statoverrides left: $(dpkg-statoverride --list | grep "$PKG")"; fi
snapshot >"$WORK/after.txt"
# New paths that no package owns are leftovers. The operator group stays, as
# Debian keeps system groups; apt's own logs and caches are not ours.
LEFT=$(LC_ALL=C comm -13 "$WORK/before.txt" "$WORK/after.txt" |
  { grep -v -E '^/etc/(passwd|group|shadow|gshadow|subuid|subgid)-?$|^/var/log/apt/|^/var/lib/(apt|dpkg)/|^/var/log/dpkg\.log|^/var/lib/systemd/deb-systemd' || true; } |
  while IFS= read -r path; do dpkg -S "$path" >/dev/null 2>&1 || echo "$path"; done)
[ -z "$LEFT" ] || fail "the purge left behind: $LEFT"
getent group cancelamento >/dev/null || fail "the purge removed the group cancelamento"
step "done: package $VERSION built, installed, used, upgraded to $VERSION+1 and purged"
