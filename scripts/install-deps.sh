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
  python3
  clang
  xvfb xdotool imagemagick x11-utils
  cups-daemon cups-client cups-bsd cups
  poppler-utils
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
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "install-deps: done"
