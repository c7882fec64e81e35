#!/usr/bin/env bash
# The study benchmark. Makes a generated study of 8 runs (kestrin-make-run
# study, four samples a group), then times whole processes, each the
# median of RUNS runs (/usr/bin/time): msconvert converting the 8 runs one
# after another, and kestrin-report --study of the 8 (features with
# isotope scoring, alignment, filling, both tables) on one thread and on
# every core. Prints wall seconds and peak memory, and checks that both
# numbers of threads write the same tables.
#
#   bash bench/run/study-bench.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR defaults to build/release (build kestrin-report and
# kestrin-make-run there first), RUNS to 3.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
examples=$(cd "$here/../../examples" && pwd)
build=$(cd "${1:-$here/../../build/release}" && pwd)
runs=${2:-3}
cores=$(nproc)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/bench/kestrin-make-run" study --samples 4 study > /dev/null
echo "study: 8 runs, $(du -cm study/*.mzML | tail -1 | cut -f1) MB of mzML; $cores cores"

# Runs the command RUNS times; prints the median wall time and peak memory.
source "$here/median-run.sh"
measure() {
  local name=$1
  shift
  median_run "$runs" "$@"
  printf '%-40s %8.2f s %7.1f MB\n' "$name" "$wall" "$(echo "$kilobytes / 1024" | bc -l)"
}

convert_all() {
  mkdir -p converted
  for run in study/*.mzML; do msconvert "$run" -o converted --mzML; done
}

study() {
  "$build/bin/kestrin-report" --study study/SAMPLES.tsv --formulas "$examples/groupformula.txt" \
    --ppm 10 --ions "[M-H]-,[M-2H]2-,[M-3H]3-" --isotope-errors 1 \
    --rules "$examples/n-glycans.rules" --quiet --threads "$1" \
    --study-table "table-$1.csv" --matrix "matrix-$1.csv" "$examples/lc-glycans.dat"
}

# /usr/bin/time runs programs, not the shell's functions: a shell of its
# own runs each.
export -f convert_all study
export build examples
measure "msconvert, the 8 runs one after another" bash -c convert_all
measure "kestrin-report --study, 1 thread" bash -c "study 1"
measure "kestrin-report --study, $cores threads" bash -c "study $cores"
cmp table-1.csv "table-$cores.csv" && cmp matrix-1.csv "matrix-$cores.csv"
echo "the same tables on 1 thread and on $cores"
