#!/usr/bin/env bash
# Installs what is missing, builds Kestrin and starts its window when a
# display is available; without one, runs kestrin-report on the glycan
# example form and prints the report it writes.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release >/dev/null
# The two programs alone: the tests are built and run by scripts/test.sh.
cmake --build --preset release -j "$(nproc)" --target kestrin kestrin-report

# A folder of its own for the reports, with the example tables of group
# masses and formulas, which Kestrin reads from the folder it starts in.
work=$(mktemp -d)
cp examples/groupmass.txt examples/groupformula.txt "$work/"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "== starting the Kestrin window in $work (example forms: $PWD/examples/*.dat;"
  echo "   Spectrum... opens the spectrum window, try $PWD/examples/native-glycans.mzML)"
  cd "$work"
  exec "$OLDPWD/build/release/bin/kestrin"
fi

echo "== no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so no window;"
echo "   the same calculation from the command line:"
echo "   cd $work && $PWD/build/release/bin/kestrin-report $PWD/examples/glycan.dat"
(cd "$work" && "$OLDPWD/build/release/bin/kestrin-report" "$OLDPWD/examples/glycan.dat")
echo "== $work/Masses.txt"
cat "$work/Masses.txt"
