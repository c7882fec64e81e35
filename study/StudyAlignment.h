// The study's features: each run's drift corrected against the others,
// and the features of one composition that elute together across runs
// made one.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "core/ElementMasses.h"
#include "study/RetentionCorrection.h"
#include "study/StudyRun.h"

namespace kestrin {

// Apexes of one composition this close (minutes, in the study's time) are
// taken as one feature even when both elutions are narrower: about two
// scans of a fast LC-MS run, what is left of a drift once it is corrected.
inline constexpr double LeastApexTolerance = 0.05;

struct AlignedFeature {
  std::size_t Number = 0;  // 1, 2, 3 ... in the study's order
  Composition Counts{};
  ElementFormula Formula;
  // Every ion type it was found as, in the runs' list order: what filling
  // measures.
  std::vector<StudyIon> Ions;
  // Medians over the runs that found it, in the study's time, minutes;
  // nothing where only runs without times found it.
  std::optional<double> RtApex;
  std::optional<double> RtStart;
  std::optional<double> RtEnd;
  // For each run, the position in its Features of the feature found
  // there, or nothing.
  std::vector<std::optional<std::size_t>> Found;

  bool operator==(const AlignedFeature&) const = default;
};

struct StudyAlignment {
  std::vector<RetentionCorrection> Corrections;  // one a run; the identity without times
  std::vector<AlignedFeature> Features;          // in Number order

  bool operator==(const StudyAlignment&) const = default;
};

// Aligns the runs' features:
// - Shared features are the compositions found exactly once in each of at
//   least two runs with times. Each run's correction is
//   RetentionCorrection::Fit of its shared apexes against their study
//   times, fitted twice: first to those every run with times shares, at
//   the median of their apexes; then to all, at the median of their
//   apexes as the first fit corrects them.
// - The features of one composition, their apexes in the study's time in
//   increasing order, stay one aligned feature while each apex lies
//   within the larger half-width of its own and the previous elution (at
//   least LeastApexTolerance) of the one before; where a run has two
//   there, the one of the larger area is taken.
// - A run without times aligns by composition alone: its feature joins
//   the aligned feature of that composition that the most runs found (the
//   earliest of a tie), or one of its own.
// Aligned features are ordered by RtApex (those without last), then by
// composition, and numbered in that order.
StudyAlignment AlignStudy(const std::vector<StudyRun>& runs);

// The median of the values (the mean of the two middle ones for an even
// count); `values` must not be empty.
double Median(std::vector<double> values);

}  // namespace kestrin
