#!/usr/bin/env bash
# Installs what is missing, builds the release preset and makes Kestrin's
# Debian package with CPack; the last line printed is the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"

output=$(cd build/release && cpack)
echo "$output" >&2
package=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' <<<"$output")
[ -f "$package" ] || { echo "package: cpack reported no .deb" >&2; exit 1; }
echo "$package"
