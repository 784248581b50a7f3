#!/usr/bin/env bash
# Installs, from Debian packages, everything the build, the tests and the demo need.
# Idempotent: when every package is present it prints nothing and touches nothing.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libgl-dev
  libssl-dev openssl
  libcups2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  mariadb-server mariadb-client libmariadb-dev
  fonts-liberation fonts-dejavu-core fonts-dejavu-extra
  python3 ccache
  clang
  qt6-translations-l10n
  xvfb xdotool imagemagick x11-utils
  cups-daemon cups-client cups-bsd cups
  poppler-utils
  exim4-daemon-heavy
  dpkg-dev lintian desktop-file-utils man-db
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# The mail server is only for the tests, which run a private copy of it
# (scripts/mta.sh). Its package would start the system's daemon on port 25
# where nothing forbids services to start: forbid it for this install, and
# stop one that got going anyway.
policy=/usr/sbin/policy-rc.d
own_policy=0
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
  $SUDO chmod 755 "$policy"
  own_policy=1
fi
set +e
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
rc=$?
set -e
[ "$own_policy" = 1 ] && $SUDO rm -f "$policy"
[ $rc -eq 0 ] || exit $rc
if [ -x /etc/init.d/exim4 ] && pgrep -x exim4 >/dev/null 2>&1 && [ -f /run/exim4/exim.pid ]; then
  $SUDO /etc/init.d/exim4 stop >/dev/null 2>&1 || true
fi
echo "install-deps: done"
