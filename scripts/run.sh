#!/usr/bin/env bash
# Installs what is missing, builds Kestrin and runs it on the glycan example
# form, printing the report it writes.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"

work=$(mktemp -d)
cp examples/groupmass.txt "$work/"
(cd "$work" && "$OLDPWD/build/release/cli/kestrin-report" "$OLDPWD/examples/glycan.dat")
echo "== $work/Masses.txt"
cat "$work/Masses.txt"
