// kestrin-progress-bench: the search's cost under each progress pace, on a
// glycan form whose fifth row names no known group, so that its last four
// rows are varied but add nothing to the sum.
//
//   kestrin-progress-bench [Google Benchmark flags]
//
// With maxima of 3 (633,600 visits, 2,554 cadence points) every
// pace can be run; with maxima of 250 (about 1e13 visits and 4e10 cadence
// points) only Paced and None end. The host keeps the status text and, when
// paced, answers from the real clock at the window's 60 repaints a second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "core/CombinationSearch.h"
#include "core/FormState.h"
#include "core/HitList.h"
#include "core/SearchProgress.h"
#include "core/SearchSettings.h"

namespace kestrin::bench {
namespace {

class TimedHost : public SilentProgress {
 public:
  explicit TimedHost(ProgressRepaints pace) : m_pace(pace) {}
  void ShowStatus(const std::string& text) override { m_status = text; }
  void Repaint() override {
    ++Repaints;
    m_last = std::chrono::steady_clock::now();
  }
  ProgressRepaints ProgressPace() const override { return m_pace; }
  bool RepaintDue() override {
    return std::chrono::steady_clock::now() - m_last >= std::chrono::milliseconds(16);
  }
  long Repaints = 0;

 private:
  ProgressRepaints m_pace;
  std::string m_status;
  std::chrono::steady_clock::time_point m_last{};
};

SearchSettings UncountedRowsForm(const char* uncountedMax) {
  FormState state;
  state.LowMass = "1999.99";
  state.HighMass = "2000";
  const char* const masses[] = {"162.0528", "203.0794", "146.0579", "291.0954",
                                "",         "79.9568",  "79.9663",  "42.0106"};
  const char* const maxima[] = {"10", "8", "4", "4"};
  for (int k = 0; k < MaxGroups; ++k) {
    state.Rows[k].Mass = masses[k];
    state.Rows[k].MaxCount = k < 4 ? maxima[k] : uncountedMax;
  }
  return DeriveSearchSettings(state);
}

void SearchUnderPace(benchmark::State& run, const char* uncountedMax, ProgressRepaints pace) {
  const SearchSettings settings = UncountedRowsForm(uncountedMax);
  long repaints = 0;
  for (auto _ : run) {
    TimedHost host(pace);
    HitList hits;
    benchmark::DoNotOptimize(CombinationSearch::Run(settings, hits, host));
    repaints = host.Repaints;
  }
  run.counters["repaints"] = static_cast<double>(repaints);
}

BENCHMARK_CAPTURE(SearchUnderPace, uncounted_max3_every, "3", ProgressRepaints::Every)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchUnderPace, uncounted_max3_paced, "3", ProgressRepaints::Paced)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchUnderPace, uncounted_max3_none, "3", ProgressRepaints::None)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchUnderPace, uncounted_max250_paced, "250", ProgressRepaints::Paced)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchUnderPace, uncounted_max250_none, "250", ProgressRepaints::None)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrin::bench

BENCHMARK_MAIN();
