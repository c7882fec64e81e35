#!/usr/bin/env bash
# Installs the Debian 12 packages Kestrin's build, tests, window and Debian
# package need, asking apt only for those that are missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  qt6-base-dev qt6-svg-dev libqcustomplot-dev
  libpwiz-dev libpwiz-tools zlib1g-dev
  libisospec++-dev
  libboost-dev libboost-filesystem-dev libboost-iostreams-dev libboost-thread-dev
  fonts-liberation2 fonts-liberation
  clang-format clang libclang-rt-14-dev
  xdg-utils
  locales
  help2man dpkg-dev file lintian desktop-file-utils appstream man-db
  # bench/run/run-bench.sh times whole processes and works out rates with them.
  time bc
  # workflows/ runs a study's steps with it.
  snakemake
)

# The tests read and write numbers under a decimal-comma C locale too.
test_locale=de_DE.UTF-8

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
has_locale() { locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; }
[ ${#missing[@]} -eq 0 ] && has_locale && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || {
    echo "install-deps: run as root to install: ${missing[*]} (and the locale $test_locale)" >&2
    exit 1
  }
  sudo=(sudo)
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}" >&2
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
if ! has_locale; then
  echo "install-deps: generating the locale $test_locale" >&2
  "${sudo[@]}" sed -i "s/^# *\($test_locale UTF-8\)/\1/" /etc/locale.gen
  grep -q "^$test_locale UTF-8" /etc/locale.gen ||
    echo "$test_locale UTF-8" | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
  "${sudo[@]}" locale-gen
fi
