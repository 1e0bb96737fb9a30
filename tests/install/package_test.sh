#!/usr/bin/env bash
# Builds the Debian package from a finished build, unpacks it into a
# temporary root and checks what it installs: the program (started from
# there), its desktop entry, metadata, icons and D-Bus activation file, and
# that its dependencies are Debian's runtime packages.
#   package_test.sh BUILD-DIR APP-ID VERSION PREFIX
set -euo pipefail
build=$1 id=$2 version=$3 prefix=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package_test: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(find "$work/out" -maxdepth 1 -name '*.deb' | head -n 1)
[ -n "$deb" ] || fail "no package was made"

depends=$(dpkg-deb -f "$deb" Depends)
for wanted in libqt6widgets6 libqt6dbus6 libicu qt6-qpa-plugins qt6-wayland git; do
  grep -q "$wanted" <<<"$depends" || fail "Depends lacks $wanted: $depends"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
share="$root$prefix/share"
for file in "$root$prefix/bin/orvane" \
            "$share/applications/$id.desktop" \
            "$share/metainfo/$id.metainfo.xml" \
            "$share/dbus-1/services/$id.service" \
            "$share/icons/hicolor/scalable/apps/$id.svg"; do
  [ -f "$file" ] || fail "missing ${file#"$root"}"
done
for size in 16 22 24 32 48 64 128 256 512; do
  png="$share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -f "$png" ] || fail "missing ${png#"$root"}"
  # The PNG header's width and height, big-endian at bytes 16 and 20.
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "$size px icon is $w x $h"
done

# The launcher and the bus start the program where the package put it.
grep -qx "Exec=$prefix/bin/orvane" "$share/applications/$id.desktop" || fail "desktop Exec"
grep -qx "Exec=$prefix/bin/orvane" "$share/dbus-1/services/$id.service" || fail "service Exec"
grep -qx "Name=$id" "$share/dbus-1/services/$id.service" || fail "service Name"
desktop-file-validate "$share/applications/$id.desktop"
appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml" >/dev/null

out=$("$root$prefix/bin/orvane" --version)
[ "$out" = "Orvane $version" ] || fail "--version printed '$out'"
echo "package_test: $(basename "$deb") installs and starts"
