// One molecule's signal in one run: a composition, its ion types and charge
// states merged, over one elution.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/ElementMasses.h"
#include "core/FormState.h"
#include "core/Peak.h"

namespace kestrin {

// One spectrum of a run as features read it: its peaks in increasing m/z.
struct RunSpectrum {
  std::size_t Position = 0;  // in the source, 1-based
  // Minutes from the run's start; nothing for a file without times.
  std::optional<double> RetentionMinutes;
  std::vector<Peak> Peaks;
};

// The spectra a feature search reads, in the source's order: the selected
// ones (MS1, as SpectrumSelection takes them).
struct RunSpectra {
  std::vector<RunSpectrum> Spectra;
};

// One ion type's share of a feature.
struct FeatureIon {
  std::size_t IonPosition = 0;  // in the run's list of ion types
  int Charge = 0;               // signed, as the ion type's
  // Its isotope peaks' m/z, theoretical (without the run's error), from
  // the monoisotopic one to the last of at least 2 % of the tallest: the
  // positions whose intensities are summed, those from the feature's
  // IsotopeError on (and of at least that share).
  std::vector<double> IsotopeMz;
  // Over the feature's spectra, in order: the ion's summed intensity at
  // its isotope positions in that spectrum (its extracted-ion
  // chromatogram).
  std::vector<double> Trace;
};

struct Feature {
  // The composition: each row's count, as a Hit holds them.
  std::array<std::int16_t, MaxGroups> Counts{};
  // The neutral molecule's formula.
  ElementFormula Formula;
  // Its ion types, in the run's list order.
  std::vector<FeatureIon> Ions;
  // Indices into RunSpectra::Spectra of the spectra from its start to its
  // end: what each FeatureIon::Trace runs over.
  std::size_t FirstSpectrum = 0;
  std::size_t LastSpectrum = 0;
  // Minutes; nothing for a run without times.
  std::optional<double> RtApex;
  std::optional<double> RtStart;
  std::optional<double> RtEnd;
  std::size_t Scans = 0;  // spectra holding its signal
  // Intensity × minutes (trapezoids); the height for one spectrum; over
  // spectra one apart for a run of several without times.
  double Area = 0;
  double Height = 0;  // its largest summed intensity in one spectrum
  // The envelope summed over its spectra and ion types, by position from
  // the monoisotopic peak, observed and predicted (each ion's prediction
  // weighted by its intensity at the positions compared), both over the
  // prediction's tallest, so that they draw on one scale; what
  // isotope_score compares from the IsotopeError-th position on.
  std::vector<double> ObservedEnvelope;
  std::vector<double> PredictedEnvelope;
  double IsotopeScore = 0;  // 0 to 1
  double ErrorPpm = 0;      // observed − theoretical, of the theoretical m/z
  int IsotopeError = 0;     // the summed envelope's first k peaks missing
  int Rank = 1;             // within its signal
  int SameFormula = 0;      // the other features of its signal of its formula
  std::size_t Signal = 0;   // the features of one signal share this number
};

// The run's systematic m/z error, estimated from its confident features.
struct RunMassError {
  double Ppm = 0;
  std::size_t Features = 0;  // how many it is the median of
};

struct RunFeatures {
  std::vector<Feature> Features;  // ordered by apex, ties by composition
  std::optional<RunMassError> MassError;
};

}  // namespace kestrin
