#!/usr/bin/env bash
# Builds the Debian package from a build tree, installs it with apt into this
# machine, starts the program for its version and help without a display,
# removes and purges it, and checks that a till's data folder was left as it
# was. Needs root (CI runs as root); elsewhere it says so and is skipped.
#   install_remove.sh BUILD_DIR
set -euo pipefail
build=$1
package=quelvo-zereraz

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: installing the package needs root; run the tests as root (as CI does) to check it" >&2
  exit 77
fi

# Another tree's test run installs the same package: one at a time.
exec 9>/tmp/quelvo-package-test.lock
flock 9

if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
  echo "FAILED: $package is already installed on this machine; this test installs and removes it" >&2
  exit 1
fi

work=$(mktemp -d)
installed=0
cleanup() {
  if [ "$installed" = 1 ]; then
    dpkg --purge "$package" >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
apt_get() { env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 -y -q "$@"; }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$work"/out/${package}_*_*.deb)
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# What the package holds, and what it asks for.
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/quelvo-zereraz ./usr/bin/quelvo-host \
            ./usr/share/applications/quelvo-zereraz.desktop \
            ./usr/share/icons/hicolor/scalable/apps/quelvo-zereraz.svg \
            ./usr/share/icons/hicolor/48x48/apps/quelvo-zereraz.png \
            ./usr/share/icons/hicolor/256x256/apps/quelvo-zereraz.png \
            ./usr/share/metainfo/es.quelvo.zereraz.metainfo.xml \
            ./usr/share/man/man1/quelvo-zereraz.1.gz ./usr/share/man/man1/quelvo-host.1.gz \
            ./usr/share/doc/quelvo-zereraz/copyright; do
  grep -q " $path\$" <<<"$contents" || fail "the package lacks $path"
done
depends=$(dpkg-deb -f "$deb" Depends)
grep -q "libqt6widgets6" <<<"$depends" || fail "dependencies not read from the binaries: '$depends'"
dpkg-deb -x "$deb" "$work/files"
appstreamcli validate --no-net "$work/files/usr/share/metainfo/es.quelvo.zereraz.metainfo.xml" >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log" >&2; fail "the AppStream metainfo does not validate"; }
dpkg-deb -e "$deb" "$work/control"
for script in preinst postinst prerm postrm; do
  [ ! -e "$work/control/$script" ] || fail "the package has a $script script"
done

# A till's data folder, with a record that must survive the removal.
home="$work/home"
data="$home/.config/es.quelvo.zereraz"
mkdir -p "$data"
echo "sales not sent yet" >"$data/quelvo-zereraz.db"
echo "log" >"$data/quelvo-zereraz.log"
before=$(cd "$data" && ls -la --time-style=+%s . && sha256sum ./*)

apt_get install "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "apt-get install"; }
installed=1

# Answers with no display at all, and leaves the data folder alone.
version=$(env -i HOME="$home" PATH=/usr/bin:/bin /usr/bin/quelvo-zereraz --version) || fail "--version failed"
[ "$version" = "quelvo-zereraz $(dpkg-deb -f "$deb" Version)" ] || fail "--version said '$version'"
env -i HOME="$home" PATH=/usr/bin:/bin /usr/bin/quelvo-zereraz --help | grep -q -- "--version" || fail "--help"
env -i HOME="$home" PATH=/usr/bin:/bin /usr/bin/quelvo-host --help 2>&1 | grep -q "print_raw" || fail "quelvo-host --help"
echo "installed: $version"

apt_get remove "$package" >"$work/remove.log" 2>&1 || { cat "$work/remove.log" >&2; fail "apt-get remove"; }
# Nothing is left to purge (the package has no configuration files), and
# purging touches nothing more.
dpkg --purge "$package" >>"$work/remove.log" 2>&1 || { cat "$work/remove.log" >&2; fail "dpkg --purge"; }
installed=0
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q " installed$"; then
  fail "$package is still known to dpkg after the removal"
fi
[ ! -e /usr/bin/quelvo-zereraz ] || fail "/usr/bin/quelvo-zereraz is still there after the removal"
[ ! -e /usr/share/applications/quelvo-zereraz.desktop ] || fail "the desktop entry is still there"
after=$(cd "$data" && ls -la --time-style=+%s . && sha256sum ./*)
[ "$before" = "$after" ] || fail "the data folder changed: before
$before
after
$after"
echo "removed; the data folder is as it was"
