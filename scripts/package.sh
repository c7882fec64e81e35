#!/usr/bin/env bash
# Installs what is missing, builds the release preset and makes Kestrin's
# Debian package with CPack; the last line printed is the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
# Libraries in Debian's multiarch folder, as debhelper configures CMake
# packages: the spectra module goes to /usr/lib/<triplet>/kestrin/, where
# CPack does not take it for a library of the linker's and adds no ldconfig
# calls (which lintian warns of) as it would in /usr/lib/kestrin/.
cmake --preset release -DCMAKE_INSTALL_LIBDIR="lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)" >/dev/null
cmake --build --preset release -j "$(nproc)"

output=$(cd build/release && cpack)
echo "$output" >&2
package=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' <<<"$output")
[ -f "$package" ] || { echo "package: cpack reported no .deb" >&2; exit 1; }
echo "$package"
