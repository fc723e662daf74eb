#!/usr/bin/env bash
# Builds the Debian package of a build tree as `cpack -G DEB` does, checks what
# it holds and how it starts, and runs lintian on it, which must report no error.
#
#   package_test.sh CPACK BUILD_DIR
set -euo pipefail
cpack=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "package_test: $*" >&2
  exit 1
}

if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  fail "cpack failed"
fi
debs=("$work"/tavimo_*.deb)
[ -f "${debs[0]}" ] || fail "cpack wrote no tavimo_*.deb"
deb=${debs[0]}
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# What a user needs besides the programs: manual pages, the Debian documents,
# the icons and the desktop entry.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"
for f in /usr/bin/tavimo /usr/bin/tavimo-encode /usr/bin/tavimo-labels /usr/bin/tavimo-setup \
  /usr/share/man/man1/tavimo.1.gz /usr/share/man/man1/tavimo-encode.1.gz \
  /usr/share/man/man1/tavimo-labels.1.gz /usr/share/man/man1/tavimo-setup.1.gz \
  /usr/share/doc/tavimo/copyright /usr/share/doc/tavimo/changelog.gz \
  /usr/share/applications/tavimo.desktop \
  /usr/share/icons/hicolor/scalable/apps/tavimo.svg \
  /usr/share/icons/hicolor/16x16/apps/tavimo.png \
  /usr/share/icons/hicolor/48x48/apps/tavimo.png \
  /usr/share/icons/hicolor/256x256/apps/tavimo.png \
  /usr/share/tavimo/tavimotips.ini /usr/share/tavimo/help/tavimo.htm \
  /usr/share/tavimo/help/didoviz.adu; do
  grep -qxF "$f" "$work/files" || fail "the package lacks $f"
done

# The extended description follows the summary line.
description=$(dpkg-deb -f "$deb" Description)
[ "$(wc -l <<<"$description")" -gt 3 ] || fail "no extended description: $description"

dpkg-deb -x "$deb" "$work/root"
entry="$work/root/usr/share/applications/tavimo.desktop"
grep -qxF 'Exec=/usr/bin/tavimo' "$entry" || fail "Exec is not the full path: $(grep ^Exec "$entry")"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry"
fi
for size in 16 22 24 32 48 64 128 256; do
  png="$work/root/usr/share/icons/hicolor/${size}x${size}/apps/tavimo.png"
  file -b "$png" | grep -q "PNG image data, $size x $size" || fail "bad icon $png: $(file -b "$png")"
done

# lintian prints every tag it finds; an error fails the test.
lintian --fail-on error --display-info "$deb"
echo "lintian: no errors"
