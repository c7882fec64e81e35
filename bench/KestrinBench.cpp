// kestrin-bench: the fast search against the straightforward one on the
// forms in bench/forms.
//
//   kestrin-bench [--forms=DIR] [--reference-limit=SECONDS] [Google Benchmark flags]
//
// For every form (read into a fresh form, no group-mass table) it times the
// search with Google Benchmark (the best of five repetitions), times the
// straightforward search once, and prints a table: combinations, hits, both
// wall times and their ratio. A straightforward search that would run past
// the limit (default 60 s) is timed on a sample of its visits and its time
// extrapolated from that rate, marked "~". Every form's report, as
// RunCalculation writes it, is compared byte for byte with the
// straightforward search's report, or, where that search is not run to its
// end, with the SHA-256 recorded in forms/digests.txt. Nothing is asserted
// about time; the exit status is 1 when a report differs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/Sha256.h"
#include "calculation/CalculationHost.h"
#include "calculation/ReportWriter.h"
#include "calculation/RunCalculation.h"
#include "core/CombinationSearch.h"
#include "core/FormState.h"
#include "core/HitList.h"
#include "core/NumberConversions.h"
#include "core/SearchSettings.h"
#include "files/FormFile.h"
#include "reference/ReferenceSearch.h"

namespace kestrin::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A host that keeps the status text, as the window and the console do, and
// shows nothing.
class QuietHost : public SilentCalculationHost {
 public:
  void ShowStatus(const std::string& text) override { m_status = text; }
  // Every repaint's text is formed, as for a log, so that the measured
  // search pays for its progress as the recorded tables did.
  ProgressRepaints ProgressPace() const override { return ProgressRepaints::Every; }

 private:
  std::string m_status;
};

// Ends a straightforward search after a number of visits, to time a sample.
class SamplingHost : public QuietHost {
 public:
  struct SampleTaken {};
  explicit SamplingHost(std::uint64_t visits) : m_left(visits) {}
  void ShowStatus(const std::string& text) override {
    QuietHost::ShowStatus(text);
    if (--m_left == 0) throw SampleTaken{};
  }

 private:
  std::uint64_t m_left;
};

struct Form {
  std::string Name;
  FormState State;
  SearchSettings Settings;
  double Visits = 0;  // the combinations the search visits
};

struct Measurement {
  int Hits = 0;
  SearchOutcome Outcome = SearchOutcome::Completed;
  double Visited = 0;  // where the search ended: every combination, or the 500th hit's
  double FastSeconds = 0;
  double ReferenceSeconds = 0;
  bool ReferenceExtrapolated = false;
  std::string ReportCheck;
  bool ReportDiffers = false;
};

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path.string() + ": cannot read the report");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The report as RunCalculation writes it for the form.
std::string FastReport(const Form& form, const fs::path& folder) {
  FormState state = form.State;
  state.OutputFile = (folder / (form.Name + ".fast.txt")).string();
  QuietHost host;
  RunCalculation(state, host);
  return ReadBytes(state.OutputFile);
}

// The report written by the same steps with the straightforward search.
std::string ReferenceReport(const Form& form, Measurement& measurement) {
  HitList hits;
  QuietHost host;
  const Clock::time_point start = Clock::now();
  const SearchOutcome outcome = ReferenceSearch::Run(form.Settings, hits, host);
  measurement.ReferenceSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (outcome == SearchOutcome::Completed) SortHits(hits);
  std::ostringstream report;
  WriteReport(report, form.State, form.Settings, outcome, hits);
  return report.str();
}

// Seconds per visit of the straightforward search over its first visits.
double ReferenceRate(const Form& form, std::uint64_t visits) {
  HitList hits;
  SamplingHost host(visits);
  const Clock::time_point start = Clock::now();
  try {
    ReferenceSearch::Run(form.Settings, hits, host);
  } catch (const SamplingHost::SampleTaken&) {
  }
  return std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(visits);
}

std::map<std::string, std::string> RecordedDigests(const fs::path& folder) {
  std::map<std::string, std::string> digests;
  std::ifstream in(folder / "digests.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    std::string digest;
    if (line.empty() || line[0] == '#' || !(fields >> name >> digest)) continue;
    digests[name] = digest;
  }
  return digests;
}

// The visit of a combination, counted from 1 in the search's order.
double VisitOf(const Form& form, const Hit& hit) {
  double visit = 1;
  double weight = 1;
  for (int k = form.Settings.VariedCount - 1; k >= 0; --k) {
    visit += static_cast<double>(hit.Counts[k]) * weight;
    weight *= static_cast<double>(form.Settings.MaxCounts[k]) + 1;
  }
  return visit;
}

// How many visits the search makes on the form: all of them, or up to the
// 500th hit.
double VisitsMade(const Form& form) {
  HitList hits;
  QuietHost host;
  if (CombinationSearch::Run(form.Settings, hits, host) == SearchOutcome::Completed) {
    return form.Visits;
  }
  return VisitOf(form, hits.Slot(hits.StoredCount()));
}

void MeasureReference(const Form& form, const fs::path& folder, double limitSeconds,
                      const std::map<std::string, std::string>& digests, Measurement& measurement) {
  const std::string fast = FastReport(form, folder);
  const std::string digest = Sha256Hex(fast).substr(0, 16);
  measurement.Visited = VisitsMade(form);
  const double sampleVisits = std::min(measurement.Visited, 2e6);
  const double rate = ReferenceRate(form, static_cast<std::uint64_t>(sampleVisits));
  if (measurement.Visited * rate <= limitSeconds) {
    const std::string reference = ReferenceReport(form, measurement);
    measurement.ReportDiffers = fast != reference;
    measurement.ReportCheck =
        (measurement.ReportDiffers ? "DIFFERS from reference (" : "identical to reference (") +
        digest + ")";
    return;
  }
  // A longer sample, of about five seconds, for the rate.
  const double visits = std::min(measurement.Visited, std::max(sampleVisits, 5 / rate));
  measurement.ReferenceSeconds =
      measurement.Visited * ReferenceRate(form, static_cast<std::uint64_t>(visits));
  measurement.ReferenceExtrapolated = true;
  const auto recorded = digests.find(form.Name + ".dat");
  if (recorded == digests.end()) {
    measurement.ReportDiffers = true;
    measurement.ReportCheck = "no recorded digest (" + digest + ")";
  } else {
    measurement.ReportDiffers = recorded->second != digest;
    measurement.ReportCheck =
        (measurement.ReportDiffers ? "DIFFERS from recorded digest (" : "recorded digest (") +
        digest + ")";
  }
}

// Keeps the best time of each fast-search benchmark over its repetitions.
class BestTimeReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      auto [entry, added] = Best.try_emplace(run.run_name.function_name, seconds);
      if (!added) entry->second = std::min(entry->second, seconds);
    }
  }
  std::map<std::string, double> Best;
};

std::string Seconds(double seconds) {
  char text[32];
  if (seconds < 1e-3) {
    std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
  } else if (seconds < 1) {
    std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
  } else {
    std::snprintf(text, sizeof text, "%.1f s", seconds);
  }
  return text;
}

std::string Count(double count) {
  char text[32];
  std::snprintf(text, sizeof text, count < 1e7 ? "%.0f" : "%.3g", count);
  return text;
}

std::vector<Form> ReadForms(const fs::path& folder) {
  std::vector<fs::path> paths;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".dat") paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<Form> forms;
  for (const fs::path& path : paths) {
    Form form;
    form.Name = path.stem().string();
    (void)ReadForm(path.string(), form.State, [](int) {});
    form.Settings = DeriveSearchSettings(form.State);
    form.Visits = 1;
    for (int k = 0; k < form.Settings.VariedCount; ++k) {
      form.Visits *= static_cast<double>(form.Settings.MaxCounts[k]) + 1;
    }
    forms.push_back(std::move(form));
  }
  return forms;
}

int Main(int argc, char** argv) {
  fs::path formsFolder = KESTRIN_BENCH_FORMS;
  double limitSeconds = 60;
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("--forms=", 0) == 0) {
      formsFolder = argument.substr(8);
    } else if (argument.rfind("--reference-limit=", 0) == 0) {
      limitSeconds = std::stod(argument.substr(18));
    } else {
      rest.push_back(argv[i]);
    }
  }
  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());

  std::vector<Form> forms = ReadForms(formsFolder);
  std::map<std::string, Measurement> measurements;
  for (const Form& form : forms) {
    benchmark::RegisterBenchmark(form.Name.c_str(),
                                 [&form, &measurements](benchmark::State& state) {
                                   Measurement& measurement = measurements[form.Name];
                                   for (auto _ : state) {
                                     HitList hits;
                                     QuietHost host;
                                     measurement.Outcome =
                                         CombinationSearch::Run(form.Settings, hits, host);
                                     measurement.Hits = hits.StoredCount();
                                     benchmark::DoNotOptimize(hits);
                                   }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(false);
  }
  BestTimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // A folder of this run's own, so that runs side by side keep their reports.
  const fs::path folder =
      fs::temp_directory_path() / ("kestrin-bench-" + std::to_string(std::random_device{}()));
  fs::create_directories(folder);
  const std::map<std::string, std::string> digests = RecordedDigests(formsFolder);
  bool anyDiffers = false;
  std::cout << "\n| form | combinations | visited | hits | outcome | fast | reference | ratio | "
               "report (sha256) |\n"
            << "|---|---:|---:|---:|---|---:|---:|---:|---|\n";
  for (const Form& form : forms) {
    Measurement& measurement = measurements[form.Name];
    const auto best = reporter.Best.find(form.Name);
    if (best == reporter.Best.end()) continue;  // filtered out
    measurement.FastSeconds = best->second;
    MeasureReference(form, folder, limitSeconds, digests, measurement);
    anyDiffers = anyDiffers || measurement.ReportDiffers;
    const char* mark = measurement.ReferenceExtrapolated ? "~" : "";
    std::cout << "| " << form.Name << ".dat | " << Count(form.Settings.TotalCombinations) << " | "
              << Count(measurement.Visited) << " | " << measurement.Hits << " | "
              << (measurement.Outcome == SearchOutcome::Completed ? "Completed"
                                                                  : "StoppedAtCapacity")
              << " | " << Seconds(measurement.FastSeconds) << " | " << mark
              << Seconds(measurement.ReferenceSeconds) << " | " << mark
              << Count(std::round(measurement.ReferenceSeconds / measurement.FastSeconds)) << "x | "
              << measurement.ReportCheck << " |" << std::endl;
  }
  std::cout << "\n~: the straightforward search was timed on a sample of its visits and its "
               "time extrapolated.\n";
  fs::remove_all(folder);
  return anyDiffers ? 1 : 0;
}

}  // namespace
}  // namespace kestrin::bench

int main(int argc, char** argv) {
  try {
    return kestrin::bench::Main(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "kestrin-bench: " << error.what() << '\n';
    return 2;
  }
}
