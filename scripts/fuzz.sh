#!/usr/bin/env bash
# Builds the fuzz targets and runs each for the given number of seconds
# (default 60), keeping what they learn in build/fuzz/tests/fuzz/corpus.
# An input that crashes a target is left as crash-* in build/fuzz/findings:
# add it to tests/fuzz/corpus/<target>/ together with the fix.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

bash scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

findings=build/fuzz/findings
mkdir -p "$findings"
# ProteoWizard, under the spectrum-file target, is not built with the
# sanitizers: its one known leak is suppressed by name, as in the tests.
export LSAN_OPTIONS=suppressions=$PWD/tests/spectra/pwiz-leaks.supp:print_suppressions=0
# Every target: each has its seed corpus under tests/fuzz/corpus.
for seeds in tests/fuzz/corpus/*/; do
  target=$(basename "$seeds")
  echo "== $target, $seconds s"
  work=build/fuzz/tests/fuzz/corpus/$target
  mkdir -p "$work"
  "build/fuzz/tests/fuzz/kestrin_fuzz_$target" -max_total_time="$seconds" -timeout=20 \
    -rss_limit_mb=1024 -artifact_prefix="$findings/$target-" -print_final_stats=1 \
    "$work" "tests/fuzz/corpus/$target"
done
