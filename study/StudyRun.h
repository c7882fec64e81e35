// What a study keeps of each run: its rank-1 features' values, never its
// spectra, so that the memory a study needs does not grow with its runs'
// sizes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ElementMasses.h"
#include "core/FormState.h"

namespace kestrin {

struct Feature;

using Composition = std::array<std::int16_t, MaxGroups>;

// One ion type of a feature: what filling measures again in another run.
struct StudyIon {
  std::size_t IonPosition = 0;  // in the run's list of ion types
  int Charge = 0;
  std::vector<double> IsotopeMz;  // theoretical, from the monoisotopic peak

  bool operator==(const StudyIon&) const = default;
};

// A feature's values as the study's tables and its filling use them.
struct StudyFeature {
  Composition Counts{};
  ElementFormula Formula;
  std::vector<StudyIon> Ions;  // in the run's list order
  // Minutes in the run's own time; nothing for a run without times.
  std::optional<double> RtApex;
  std::optional<double> RtStart;
  std::optional<double> RtEnd;
  double Area = 0;
  // Nothing for a filled feature whose envelope held no peak to score.
  std::optional<double> IsotopeScore;
  std::optional<double> ErrorPpm;

  bool operator==(const StudyFeature&) const = default;
};

// One run's rank-1 features, in the order the search wrote them.
struct StudyRun {
  bool HasTimes = false;
  // What was taken off its m/z before the search (its recalibration), in
  // ppm: the same is taken off where it is filled.
  double MassOffsetPpm = 0;
  std::vector<StudyFeature> Features;

  bool operator==(const StudyRun&) const = default;
};

// The study's values of a feature the search found or measured. Its score
// and error are nothing when its summed envelope is empty.
StudyFeature StudyFeatureOf(const Feature& feature);

// The feature to measure in another run: its composition, formula and ion
// types, nothing else.
Feature WantedFeature(const Composition& counts, const ElementFormula& formula,
                      const std::vector<StudyIon>& ions);

}  // namespace kestrin
