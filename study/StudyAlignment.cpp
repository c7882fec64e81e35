/*
 * Fits one retention correction per run, then groups the runs' features into aligned features and
 * numbers them. AlignStudy drives it: FitCorrections comes first because grouping, medians and
 * ordering all use study time. Features with a time are chained by apex within their composition;
 * those without one are then attached by composition alone, to the groups the first step has made.
 * A group holds only positions into each run's Features until Describe fills in composition, ions
 * and times, so it has a meaning only together with the same runs in the same order.
 */
#include "study/StudyAlignment.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace kestrin {
namespace {

// One timed feature, by its run and its position in that run's Features. HalfWidth is half the
// corrected span from start to end, and 0 where neither is given.
struct Placed {
  std::size_t Run;
  std::size_t Index;
  double Apex;       // study time
  double HalfWidth;  // study time
};

// The corrections from the compositions each run with times found once.
std::vector<RetentionCorrection> FitCorrections(const std::vector<StudyRun>& runs) {
  // For each composition, the runs that found it once, with the apex in that run's own time. A run
  // adds at most one entry to a list, so a list's size is a number of runs.
  std::map<Composition, std::vector<std::pair<std::size_t, double>>> once;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    if (!runs[r].HasTimes) continue;
    std::map<Composition, std::vector<double>> apexes;
    for (const StudyFeature& feature : runs[r].Features) {
      if (feature.RtApex) apexes[feature.Counts].push_back(*feature.RtApex);
    }
    for (const auto& [counts, times] : apexes) {
      if (times.size() == 1) once[counts].emplace_back(r, times.front());
    }
  }
  // First the compositions every run with times found once: their median
  // apex is a time of the study's that no run's absence pulls. Then every
  // composition found once in two runs or more, its study time the median
  // of its apexes corrected by the first fit, so that the runs that
  // happened to find it do not shift it by their drift.
  const auto timedRuns = static_cast<std::size_t>(
      std::count_if(runs.begin(), runs.end(), [](const StudyRun& run) { return run.HasTimes; }));
  std::vector<RetentionCorrection> first(runs.size());
  {
    std::vector<std::vector<SharedApex>> shared(runs.size());
    for (const auto& [counts, found] : once) {
      // With three timed runs only lists of three pass. For apexes 5.0, 5.2 and 5.3 the study time
      // is 5.2, and the runs receive the pairs {5.0, 5.2}, {5.2, 5.2} and {5.3, 5.2}.
      if (found.size() < 2 || found.size() < timedRuns) continue;
      std::vector<double> times;
      for (const auto& [run, apex] : found) times.push_back(apex);
      const double study = Median(times);
      for (const auto& [run, apex] : found) shared[run].push_back({apex, study});
    }
    for (std::size_t r = 0; r < runs.size(); ++r) {
      first[r] = RetentionCorrection::Fit(std::move(shared[r]));
    }
  }
  std::vector<std::vector<SharedApex>> shared(runs.size());
  for (const auto& [counts, found] : once) {
    if (found.size() < 2) continue;
    std::vector<double> times;
    for (const auto& [run, apex] : found) times.push_back(first[run].ToStudy(apex));
    const double study = Median(times);
    // The pair holds the run's uncorrected apex, so the second fit maps own time straight to study
    // time and replaces the first instead of being applied after it.
    for (const auto& [run, apex] : found) shared[run].push_back({apex, study});
  }
  std::vector<RetentionCorrection> corrections;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    corrections.push_back(RetentionCorrection::Fit(std::move(shared[r])));
  }
  return corrections;
}

// The larger area wins; of equal areas, the first found.
void Keep(AlignedFeature& aligned, const std::vector<StudyRun>& runs, std::size_t run,
          std::size_t index) {
  std::optional<std::size_t>& kept = aligned.Found[run];
  if (!kept || runs[run].Features[index].Area > runs[run].Features[*kept].Area) kept = index;
}

void Describe(AlignedFeature& aligned, const std::vector<StudyRun>& runs,
              const std::vector<RetentionCorrection>& corrections) {
  std::vector<double> apexes, starts, ends;
  bool first = true;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    if (!aligned.Found[r]) continue;
    const StudyFeature& feature = runs[r].Features[*aligned.Found[r]];
    if (first) {
      aligned.Counts = feature.Counts;
      aligned.Formula = feature.Formula;
      first = false;
    }
    for (const StudyIon& ion : feature.Ions) {
      // The ions stay sorted by position, which the binary search needs; for a position already
      // present, the entry of the earlier run is kept.
      const auto at = std::lower_bound(
          aligned.Ions.begin(), aligned.Ions.end(), ion.IonPosition,
          [](const StudyIon& known, std::size_t position) { return known.IonPosition < position; });
      if (at == aligned.Ions.end() || at->IonPosition != ion.IonPosition) {
        aligned.Ions.insert(at, ion);
      }
    }
    if (runs[r].HasTimes && feature.RtApex) {
      apexes.push_back(corrections[r].ToStudy(*feature.RtApex));
      // A missing start or end falls back to the apex, so the three lists stay equally long.
      starts.push_back(corrections[r].ToStudy(feature.RtStart.value_or(*feature.RtApex)));
      ends.push_back(corrections[r].ToStudy(feature.RtEnd.value_or(*feature.RtApex)));
    }
  }
  if (!apexes.empty()) {
    aligned.RtApex = Median(apexes);
    aligned.RtStart = Median(starts);
    aligned.RtEnd = Median(ends);
  }
}

}  // namespace

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // For 1, 2, 3, 4 half is 2 and the result 2 / 2 + 3 / 2 = 2.5. With no values half - 1 would
  // wrap round.
  const std::size_t half = values.size() / 2;
  if (values.size() % 2 == 1) return values[half];
  // Halves first, then the sum: no overflow, and the order is fixed.
  return values[half - 1] / 2 + values[half] / 2;
}

StudyAlignment AlignStudy(const std::vector<StudyRun>& runs) {
  StudyAlignment alignment;
  alignment.Corrections = FitCorrections(runs);
  const std::vector<RetentionCorrection>& corrections = alignment.Corrections;

  std::map<Composition, std::vector<Placed>> timed;
  std::map<Composition, std::vector<std::pair<std::size_t, std::size_t>>> untimed;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const std::vector<StudyFeature>& features = runs[r].Features;
    for (std::size_t i = 0; i < features.size(); ++i) {
      const StudyFeature& feature = features[i];
      // A feature without an apex counts as untimed even in a run that has times.
      if (!runs[r].HasTimes || !feature.RtApex) {
        untimed[feature.Counts].emplace_back(r, i);
        continue;
      }
      const double start = corrections[r].ToStudy(feature.RtStart.value_or(*feature.RtApex));
      const double end = corrections[r].ToStudy(feature.RtEnd.value_or(*feature.RtApex));
      timed[feature.Counts].push_back(
          {r, i, corrections[r].ToStudy(*feature.RtApex), (end - start) / 2});
    }
  }

  std::map<Composition, std::vector<AlignedFeature>> byComposition;
  for (auto& [counts, placed] : timed) {
    // Run and Index settle equal apexes, so the grouping does not depend on how std::sort leaves
    // equal elements.
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
      return std::tie(a.Apex, a.Run, a.Index) < std::tie(b.Apex, b.Run, b.Index);
    });
    std::vector<AlignedFeature>& aligned = byComposition[counts];
    for (std::size_t k = 0; k < placed.size(); ++k) {
      // Each apex is compared with the one just before it, not with the first of its group, so a
      // group can span more than the tolerance. With half-widths of 0.03, apexes 5.00, 5.04 and
      // 5.08 form one group, and 5.20 starts another because 0.12 exceeds 0.05.
      const bool joins =
          k > 0 && placed[k].Apex - placed[k - 1].Apex <=
                       std::max({LeastApexTolerance, placed[k].HalfWidth, placed[k - 1].HalfWidth});
      if (!joins) aligned.emplace_back().Found.assign(runs.size(), std::nullopt);
      Keep(aligned.back(), runs, placed[k].Run, placed[k].Index);
    }
  }
  for (const auto& [counts, found] : untimed) {
    std::vector<AlignedFeature>& aligned = byComposition[counts];
    // The aligned feature most runs found; the earliest (first made) of a tie.
    AlignedFeature* joined = nullptr;
    std::size_t most = 0;
    for (AlignedFeature& candidate : aligned) {
      const auto runsFound = static_cast<std::size_t>(
          std::count_if(candidate.Found.begin(), candidate.Found.end(),
                        [](const std::optional<std::size_t>& f) { return f.has_value(); }));
      if (runsFound > most) {
        most = runsFound;
        joined = &candidate;
      }
    }
    // Every feature made from timed ones has a run in Found, so this is reached only where the
    // composition has no timed feature; its untimed features then share one new aligned feature.
    if (joined == nullptr) {
      joined = &aligned.emplace_back();
      joined->Found.assign(runs.size(), std::nullopt);
    }
    for (const auto& [run, index] : found) Keep(*joined, runs, run, index);
  }

  for (auto& [counts, aligned] : byComposition) {
    for (AlignedFeature& feature : aligned) {
      Describe(feature, runs, corrections);
      alignment.Features.push_back(std::move(feature));
    }
  }
  // Compositions came in increasing order, and a composition's features
  // by apex: a stable sort by apex leaves ties in composition order.
  std::stable_sort(alignment.Features.begin(), alignment.Features.end(),
                   [](const AlignedFeature& a, const AlignedFeature& b) {
                     if (a.RtApex.has_value() != b.RtApex.has_value()) return a.RtApex.has_value();
                     return a.RtApex && *a.RtApex < *b.RtApex;
                   });
  for (std::size_t k = 0; k < alignment.Features.size(); ++k) {
    alignment.Features[k].Number = k + 1;
  }
  return alignment;
}

}  // namespace kestrin
