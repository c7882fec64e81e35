// Filling: an aligned feature a run's own search did not find, measured
// in that run where the others found it.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "features/Feature.h"
#include "study/StudyAlignment.h"
#include "study/StudyRun.h"

namespace kestrin {

// One aligned feature to measure in a run, over its elution in the run's
// own time (minutes; nothing for the whole run).
struct FillTarget {
  std::size_t Number = 0;
  Feature Wanted;
  std::optional<double> RtStart;
  std::optional<double> RtEnd;
};

// What a fill measured: the aligned feature's number and its values there.
struct StudyFill {
  std::size_t Number = 0;
  StudyFeature Measured;

  bool operator==(const StudyFill&) const = default;
};

// The aligned features run `run` did not find, in Number order, each over
// its aligned elution (median start to median end) taken back to the
// run's own time by its correction; over the whole run for a run without
// times or an aligned feature without one.
std::vector<FillTarget> FillTargets(const StudyAlignment& alignment, std::size_t run,
                                    bool runHasTimes);

}  // namespace kestrin
