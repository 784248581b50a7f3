#!/usr/bin/env bash
# Builds the Debian package cancelamento-notas_VERSION_ARCH.deb from the
# build: the program, its tools and nothing else of the build or the tests.
# Only the five programs are built, so an up-to-date build costs nothing.
#   scripts/package.sh                       into out/
#   BUILD_DIR=build-release OUT_DIR=out scripts/package.sh
#   PACKAGE_VERSION=1.0.0+1 scripts/package.sh   a rebuild of the same release
# Without a configured BUILD_DIR it configures one as CI builds: Release,
# warnings as errors.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
BUILD_DIR=${BUILD_DIR:-build}
OUT_DIR=${OUT_DIR:-out}
PKG=cancelamento-notas
PROGRAMS=(cancelamento-notas nota-sql nota-mail nota-print nota-reprint)
TOOLS=(nota-sql nota-mail nota-print nota-reprint)

if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNOTA_WERROR=ON >/dev/null
fi
cmake --build "$BUILD_DIR" --target "${PROGRAMS[@]}" -- -j"$(nproc)"

RELEASE=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD_DIR/CMakeCache.txt")
[ -n "$RELEASE" ] || { echo "package: no project version in $BUILD_DIR/CMakeCache.txt" >&2; exit 1; }
VERSION=${PACKAGE_VERSION:-$RELEASE}
case "$VERSION" in
  "$RELEASE" | "$RELEASE"+*) ;;
  *) echo "package: PACKAGE_VERSION $VERSION is not a rebuild of release $RELEASE" >&2; exit 1 ;;
esac
# The changelog's newest entry is the release; a rebuild gets an entry of its own.
TOP=$(sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p' packaging/changelog)
if [ "$TOP" != "$RELEASE" ]; then
  echo "package: packaging/changelog starts at $TOP, the project is at $RELEASE" >&2
  exit 1
fi
ARCH=$(dpkg --print-architecture)

STAGE=$(mktemp -d)
trap 'rm -rf "$STAGE"' EXIT
D=$STAGE/root
OPT=$D/opt/$PKG
DOC=$D/usr/share/doc/$PKG
install -d -m 755 "$OPT" "$D/usr/bin" "$D/usr/share/man/man1" "$D/usr/share/applications" \
  "$D/usr/share/icons/hicolor/scalable/apps" "$DOC/examples" "$D/usr/share/lintian/overrides" \
  "$D/var/log/$PKG" "$D/DEBIAN"

for p in "${PROGRAMS[@]}"; do
  src=$(find "$BUILD_DIR" -type f -name "$p" -perm -u+x -not -path '*/CMakeFiles/*' | head -n 1)
  [ -n "$src" ] || { echo "package: $p was not built in $BUILD_DIR" >&2; exit 1; }
  install -m 755 "$src" "$OPT/$p"
  # As Debian's own packages do: no symbols, no build notes.
  strip --strip-unneeded --remove-section=.comment --remove-section=.note "$OPT/$p"
done
# The settings beside the program; readable by the group cancelamento once
# installed (postinst), never by everybody.
install -m 640 packaging/Admin.ini "$OPT/Admin.ini"
install -m 644 packaging/Admin.ini "$DOC/examples/Admin.ini"
install -m 755 packaging/cancelamento-notas.sh "$D/usr/bin/cancelamento-notas"
# The tools resolve their own folder through the link, so nota-reprint
# finds the installed Admin.ini by itself.
for t in "${TOOLS[@]}"; do ln -s "/opt/$PKG/$t" "$D/usr/bin/$t"; done

for page in packaging/man/*.1; do
  gzip -9n <"$page" >"$D/usr/share/man/man1/$(basename "$page").gz"
  chmod 644 "$D/usr/share/man/man1/$(basename "$page").gz"
done
install -m 644 packaging/cancelamento-notas.desktop "$D/usr/share/applications/"
install -m 644 packaging/cancelamento-notas.svg "$D/usr/share/icons/hicolor/scalable/apps/"
install -m 644 packaging/copyright "$DOC/copyright"
install -m 644 packaging/lintian-overrides "$D/usr/share/lintian/overrides/$PKG"
{
  if [ "$VERSION" != "$RELEASE" ]; then
    printf '%s (%s) stable; urgency=medium\n\n  * Rebuild of release %s.\n\n -- %s  %s\n\n' \
      "$PKG" "$VERSION" "$RELEASE" "Cancelamento de Notas <suporte@loja.example>" "$(date -R)"
  fi
  cat packaging/changelog
} | gzip -9n >"$DOC/changelog.gz"
chmod 644 "$DOC/changelog.gz"

# Library dependencies from the binaries, as Debian's own tooling computes them.
mkdir -p "$STAGE/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$PKG" "$PKG" >"$STAGE/debian/control"
SHLIBS=$(cd "$STAGE" && dpkg-shlibdeps -O "${PROGRAMS[@]/#/root/opt/$PKG/}" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')
[ -n "$SHLIBS" ] || { echo "package: dpkg-shlibdeps found no libraries" >&2; exit 1; }

SIZE=$(du -sk --exclude=DEBIAN "$D" | cut -f1)
sed -e "s/@VERSION@/$VERSION/" -e "s/@ARCH@/$ARCH/" -e "s/@SIZE@/$SIZE/" -e "s/@SHLIBS@/$SHLIBS/" \
  packaging/control.in >"$D/DEBIAN/control"
echo "/opt/$PKG/Admin.ini" >"$D/DEBIAN/conffiles"
install -m 755 packaging/postinst packaging/postrm "$D/DEBIAN/"
(cd "$D" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | LC_ALL=C sort -z | xargs -0 md5sum) \
  >"$D/DEBIAN/md5sums"
chmod 644 "$D/DEBIAN/control" "$D/DEBIAN/conffiles" "$D/DEBIAN/md5sums"

mkdir -p "$OUT_DIR"
DEB="$OUT_DIR/${PKG}_${VERSION}_${ARCH}.deb"
dpkg-deb --root-owner-group -Zxz --build "$D" "$DEB" >/dev/null
echo "$DEB"
