// Runs' features made by hand, for the study's alignment and tables.
#pragma once

#include <optional>

#include "study/StudyRun.h"

namespace kestrin::testing {

// A composition of up to three groups.
inline Composition Counts(int a, int b, int c = 0) {
  Composition counts{};
  counts[0] = static_cast<std::int16_t>(a);
  counts[1] = static_cast<std::int16_t>(b);
  counts[2] = static_cast<std::int16_t>(c);
  return counts;
}

// A found feature of the composition eluting from apex - halfWidth to
// apex + halfWidth, as the one ion type at `ion` (charge -1-ion).
inline StudyFeature Found(const Composition& counts, std::optional<double> apex, double area,
                          double halfWidth = 0.1, std::size_t ion = 0) {
  StudyFeature feature;
  feature.Counts = counts;
  feature.Formula.Counts[0] = counts[0] + counts[1];  // any formula of its own
  feature.Ions.push_back(
      {ion, -1 - static_cast<int>(ion), {1000.5 + counts[0], 1001.5 + counts[0]}});
  feature.RtApex = apex;
  if (apex) {
    feature.RtStart = *apex - halfWidth;
    feature.RtEnd = *apex + halfWidth;
  }
  feature.Area = area;
  feature.IsotopeScore = 0.875;
  feature.ErrorPpm = -1.25;
  return feature;
}

}  // namespace kestrin::testing
