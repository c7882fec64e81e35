#!/usr/bin/env bash
# The whole-run benchmark. Makes the synthetic LC-MS run (kestrin-make-run
# writes it with ProteoWizard's mzML writer, its spectra 0.01 minutes
# apart), then times whole processes on it, each the
# median of RUNS runs (/usr/bin/time): msconvert reading and rewriting the
# file, and kestrin-report searching it as [M-H]- and [M-2H]2- at 10 ppm
# with each form, without and with --isotopes, on one thread and on every
# core. Prints wall seconds, peak memory and peaks a second, the size of
# each table, and checks that every number of threads writes the same
# table. The forms: glycan-run.dat, and glycan-run-wide.dat, which allows
# five dHex instead of four: a table of about 200 MB (330 MB with isotopes),
# where making the rows weighs more than searching.
#
#   bash bench/run/run-bench.sh [BUILD_DIR] [SPECTRA] [RUNS]
#
# BUILD_DIR defaults to build/release (build kestrin-report and
# kestrin-make-run there first), SPECTRA to 2000, RUNS to 3.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build/release}" && pwd)
spectra=${2:-2000}
runs=${3:-3}
cores=$(nproc)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/bench/kestrin-make-run" benchmark --spectra "$spectra" run.mzML
cp "$here/glycan-run.dat" "$here/glycan-run-wide.dat" "$here/groupformula.txt" .
peaks=$(grep -o 'defaultArrayLength="[0-9]*"' run.mzML | tr -dc '0-9\n' | paste -sd+ | bc)
echo "run: $spectra spectra, $peaks peaks, $(du -m run.mzML | cut -f1) MB of mzML; $cores cores"

# Runs the command RUNS times; prints the median wall time and peak memory.
source "$here/median-run.sh"
measure() {
  local name=$1
  shift
  median_run "$runs" "$@"
  printf '%-44s %8.2f s %7.1f MB %11.0f peaks/s\n' "$name" "$wall" \
    "$(echo "$kilobytes / 1024" | bc -l)" "$(echo "$peaks / $wall" | bc -l)"
}

measure "msconvert, mzML to mzML" msconvert run.mzML --outfile converted.mzML -o .
for form in glycan-run.dat glycan-run-wide.dat; do
  for isotopes in "" --isotopes; do
    for threads in 1 "$cores"; do
      measure "${form%.dat} ${isotopes:-without isotopes}, $threads thread(s)" \
        "$build/bin/kestrin-report" --quiet --threads "$threads" --spectrum run.mzML --ppm 10 \
        --ions "[M-H]-,[M-2H]2-" $isotopes --csv "run-$threads.csv" "$form"
    done
    cmp "run-1.csv" "run-$cores.csv"
    echo "  the table: $(du -m "run-$cores.csv" | cut -f1) MiB, the same on 1 and $cores threads"
  done
done
