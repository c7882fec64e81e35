// kestrin-peak-bench: kestrin-report's peak-list search, 1,000 peaks at a
// time, over the groups of bench/forms/glycan-4x.dat, peptide-8x10.dat and
// glycan-8x20.dat, beside one peak alone.
//
//   kestrin-peak-bench [Google Benchmark flags]
//
// The peaks are spread evenly over an m/z span, searched at 10 ppm with the
// CSV table written to memory, as `kestrin-report --targets PEAKS --ppm 10
// --csv FILE FORM` does (bench/peaks/even-300-1500.txt holds the 300 to
// 1500 list for timing that whole). Nothing is asserted about time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "annotation/Annotation.h"
#include "annotation/CsvResults.h"
#include "annotation/TargetSource.h"
#include "core/FormState.h"
#include "core/SearchProgress.h"
#include "core/SearchSettings.h"
#include "files/FormFile.h"
#include "files/PeakList.h"

namespace kestrin::bench {
namespace {

// `count` peaks from `from` to `to`; one peak lies halfway.
std::vector<ListedPeak> EvenPeaks(double from, double to, int count) {
  if (count == 1) return {{1, (from + to) / 2, ""}};
  std::vector<ListedPeak> peaks;
  for (int i = 0; i < count; ++i) {
    peaks.push_back({i + 1, from + (to - from) * i / (count - 1), ""});
  }
  return peaks;
}

void SearchPeakList(benchmark::State& run, const char* form, double from, double to, int count) {
  FormState state;
  (void)ReadForm(std::string(KESTRIN_BENCH_FORMS) + "/" + form, state, [](int) {});
  const std::vector<ListedPeak> peaks = EvenPeaks(from, to, count);
  const Tolerance tolerance{.Ppm = 10};
  size_t rows = 0;
  bool stopped = false;
  for (auto _ : run) {
    std::ostringstream out;
    SilentProgress quiet;
    ListedTargets source = PeakListTargets(peaks);
    CsvResults csv("-", out, CountedGroupNames(state, DeriveSearchSettings(state)),
                   LayoutOf(source, IonColumns::None, IsotopeColumns::None));
    stopped = Annotate({state, DeriveSearchSettings(state), tolerance, {}}, source, {&csv},
                       quiet) == AnnotationOutcome::SomeAtCapacity;
    csv.Commit();
    const std::string table = out.str();
    rows = static_cast<size_t>(std::count(table.begin(), table.end(), '\n')) - 1;
    benchmark::DoNotOptimize(rows);
  }
  run.counters["csv_rows"] = static_cast<double>(rows);
  run.counters["any_stopped"] = stopped ? 1 : 0;
  run.SetLabel(std::string(form) + ", " + std::to_string(count) + " peaks " +
               std::to_string(static_cast<int>(from)) + "-" + std::to_string(static_cast<int>(to)) +
               " at 10 ppm");
}

BENCHMARK_CAPTURE(SearchPeakList, glycan_4x, "glycan-4x.dat", 500, 3000, 1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchPeakList, peptide_8x10, "peptide-8x10.dat", 300, 1500, 1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchPeakList, peptide_8x10_one_peak, "peptide-8x10.dat", 300, 1500, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchPeakList, glycan_8x20, "glycan-8x20.dat", 300, 1500, 1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchPeakList, glycan_8x20_one_peak, "glycan-8x20.dat", 300, 1500, 1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrin::bench

BENCHMARK_MAIN();
