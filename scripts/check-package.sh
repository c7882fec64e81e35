#!/usr/bin/env bash
# CI, as root on a Debian 12 machine: makes the Debian package and checks it
# (lintian without error, the desktop entry, the AppStream metainfo), installs
# it with apt-get, makes reports with the installed programs and examples,
# removes it again and checks that none of its files is left behind.
set -euo pipefail
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive

package=$(bash scripts/package.sh | tail -n 1)
desktop_id=io.github.kestrin.Kestrin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== lintian $package (errors fail)"
lintian --fail-on error --display-info "$package"

echo "== the desktop entry and the AppStream metainfo in the package"
dpkg-deb -x "$package" "$work/contents"
desktop-file-validate "$work/contents/usr/share/applications/$desktop_id.desktop"
appstreamcli validate --no-net "$work/contents/usr/share/metainfo/$desktop_id.metainfo.xml"
# The metainfo again, with the desktop entry it names beside it.
appstreamcli validate-tree --no-net "$work/contents"

echo "== apt-get install"
apt-get install -y --reinstall "$package"
dpkg-query -L kestrin >"$work/files"

echo "== the installed programs"
[ "$(command -v kestrin)" = /usr/bin/kestrin ]
[ "$(command -v kestrin-report)" = /usr/bin/kestrin-report ]
kestrin-report --version
# The window program answers without a display and starts no window.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM kestrin --version
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM kestrin --help >/dev/null
[ -f /usr/share/kestrin/kestrin-help.html ]
man -w kestrin kestrin-report
man kestrin-report 2>/dev/null | grep "EXIT STATUS" >/dev/null

echo "== reports from the installed examples, the same as from the build"
examples=/usr/share/kestrin/examples
diff -r examples "$examples"
for build in installed built; do mkdir "$work/$build"; done
# The spectra file's run loads the installed spectra module.
(cd "$work/installed" &&
  kestrin-report --quiet --table "$examples/groupmass.txt" "$examples/glycan.dat" &&
  kestrin-report --quiet --targets "$examples/glycan-peaks.txt" --ppm 10 --csv peaks.csv \
    "$examples/glycan.dat" &&
  kestrin-report --quiet --spectrum "$examples/serum-glycans.mzML" --ppm 10 --csv spectra.csv \
    "$examples/permethylated-glycans.dat")
built=$PWD/build/release/bin/kestrin-report
(cd "$work/built" &&
  "$built" --quiet --table "$OLDPWD/examples/groupmass.txt" "$OLDPWD/examples/glycan.dat" &&
  "$built" --quiet --targets "$OLDPWD/examples/glycan-peaks.txt" --ppm 10 --csv peaks.csv \
    "$OLDPWD/examples/glycan.dat" &&
  "$built" --quiet --spectrum "$OLDPWD/examples/serum-glycans.mzML" --ppm 10 --csv spectra.csv \
    "$OLDPWD/examples/permethylated-glycans.dat")
diff -r "$work/built" "$work/installed"
cat "$work/installed/Masses.txt"

echo "== apt-get remove"
apt-get remove -y kestrin
if dpkg-query -W -f='${Status}\n' kestrin 2>/dev/null | grep -q " installed$"; then
  echo "check-package: kestrin is still installed" >&2
  exit 1
fi
# Every file of the package is gone; a folder of it may stay only while
# another package owns it or something else lies in it.
left=()
while IFS= read -r path; do
  if [ -d "$path" ] && [ ! -L "$path" ]; then
    [ -n "$(ls -A "$path")" ] || dpkg-query -S "$path" >/dev/null 2>&1 || left+=("$path")
  elif [ -e "$path" ] || [ -L "$path" ]; then
    left+=("$path")
  fi
done <"$work/files"
if [ ${#left[@]} -gt 0 ]; then
  printf 'check-package: left behind after removal: %s\n' "${left[@]}" >&2
  exit 1
fi
echo "== the package installs, works and removes cleanly: $package"
