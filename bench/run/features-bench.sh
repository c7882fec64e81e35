#!/usr/bin/env bash
# The features of the whole-run benchmark's run (kestrin-make-run
# benchmark: 2,000 spectra), timed as whole processes against msconvert
# converting the same file, each the median of RUNS runs of /usr/bin/time:
# kestrin-run-features on one thread and on every core, at 10 ppm as
# [M-H]- and [M-2H]2- with glycan-run.dat and one isotope error. Prints
# wall seconds and peak memory, and what each found, which must not
# depend on the threads.
#
#   bash bench/run/features-bench.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR: build/release unless given (build kestrin-run-features and
# kestrin-make-run there first); RUNS: 5 unless given.
set -euo pipefail
forms=$(cd "$(dirname "$0")" && pwd)
programs=$(cd "${1:-$forms/../../build/release}" && pwd)
repeats=${2:-5}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
"$programs/bench/kestrin-make-run" benchmark run.mzML
cp "$forms/glycan-run.dat" "$forms/groupformula.txt" .

# NAME COMMAND...: the command's median wall seconds and peak megabytes
# over the repeats; what it printed last kept in printed.txt.
timed() {
  local name=$1
  shift
  : > times.txt
  for _ in $(seq "$repeats"); do
    /usr/bin/time -a -o times.txt -f "%e %M" "$@" > printed.txt 2> /dev/null
  done
  local half=$(((repeats + 1) / 2))
  echo "$name: $(cut -d' ' -f1 times.txt | sort -g | sed -n "${half}p") s, $(cut -d' ' -f2 times.txt |
    sort -g | sed -n "${half}p" | awk '{ printf "%.1f", $1 / 1024 }') MB"
}

timed "msconvert, mzML to mzML" msconvert run.mzML --outfile converted.mzML -o .
for threads in 1 "$(nproc)"; do
  timed "features, $threads thread(s)" "$programs/bin/kestrin-run-features" glycan-run.dat \
    groupformula.txt run.mzML "[M-H]-,[M-2H]2-" "$threads" 1
  echo "  $(cat printed.txt)"
  mv printed.txt "found-$threads.txt"
done
cmp found-1.txt "found-$(nproc).txt"
