#!/usr/bin/env bash
# Installs what is missing, checks the formatting, then builds and runs every
# test: in the dev build, under AddressSanitizer and UndefinedBehaviorSanitizer,
# and the fuzz targets briefly. Warnings are errors when CI is set.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

werror=OFF
[ -n "${CI:-}" ] && werror=ON
jobs=$(nproc)

echo "== formatting"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

# dev: the suite; asan: the suite under AddressSanitizer and
# UndefinedBehaviorSanitizer; fuzz: each fuzz target for a few seconds on its
# seed corpus (clang).
for preset in dev asan fuzz; do
  echo "== $preset build and tests (${SECONDS}s in)"
  cmake --preset "$preset" -DKESTRIN_WERROR="$werror"
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset tests (${SECONDS}s in)"
  ctest --preset "$preset" -j "$jobs"
done
echo "== all tests passed (${SECONDS}s)"
